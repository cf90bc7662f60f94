// Setting the requester up, and its share in decoding.

#include "vorkel/control/blockbitmaprequester.hpp"

#include "vorkel/codestream/rectanglerequest.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/control/residualblockhelper.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel {

void BlockBitmapRequester::BuildCommon() {
  // The block buffer and the bitmap side each keep their own state for the components, and both
  // have to exist before a scan or a request touches them.
  BlockBuffer::BuildCommon();
  BitmapRequester::BuildCommon();
  width_ = FrameWidthOf();  // that of the rows, whatever the frame's working width is by now
}

void BlockBitmapRequester::PrepareForDecoding() {
  BuildCommon();
  // This has to precede PrepareResidual, which reads can_decode_ to learn which direction needs
  // residual resamplers.
  BitmapRequester::PrepareForDecoding();
  PrepareResidual();
}

void BlockBitmapRequester::PrepareForEncoding() {
  BuildCommon();
  // A null scan covers all components of the frame and builds their transforms. The deringers
  // below are handed pointers to these, so they cannot be made earlier.
  ResetToStartOfScan(nullptr);
  const Tables& tables = *frame_->TablesOf();
  // PrepareResidual picks the factors of the loop resamplers by this flag, so it must be current
  // before that call.
  open_loop_ = tables.isOpenLoop();
  optimize_ = tables.Optimization();
  for (uint8_t c = 0; c < depth_ && tables.isDeringingEnabled(); ++c) {
    // An existing deringer stays usable, because the transform it was given is not replaced when a
    // scan is reset.
    if (!deringers_[c]) {
      deringers_[c] = MakeOwned<DeRinger>(EnvironOf(), frame_, RowsOf(c).transform.get());
    }
  }
  BitmapRequester::PrepareForEncoding();
  PrepareResidual();
}

void BlockBitmapRequester::SetBlockHelper(ResidualBlockHelper* helper) {
  helper_ = helper;
  // The helper may arrive before or after the preparation. If neither direction is ready yet, no
  // resampler is made here, and the later preparation does the work.
  PrepareResidual();
}

// For the directions that are prepared. Neither can be used if this fails halfway.
void BlockBitmapRequester::PrepareResidual() {
  if (!helper_) return;
  const bool encoding = std::exchange(can_encode_, false),
             decoding = std::exchange(can_decode_, false);
  const Frame& residual = *ResidualFrameOf();
  const bool centered = frame_->TablesOf()->isChromaCentered();
  for (uint8_t c = 0; c < depth_; ++c) {
    const Component& component = *residual.ComponentOf(c);
    if (!component.isSubsampled()) continue;
    subsampled_ = true;
    if (decoding) residual_resamplers_.ProvideUp(component, width_, height_, centered);
    if (encoding) {
      residual_resamplers_.ProvideDown(component, width_, height_,
                                       residual.TablesOf()->isDownsamplingInterpolated());
    }
  }
  // This needs a loop of its own, because subsampled_ is final only after all components were
  // seen. Once one component of the base or residual image is subsampled, all of them take the
  // delayed path and need these resamplers.
  for (uint8_t c = 0; c < depth_ && encoding && subsampled_; ++c) {
    const Component& component = *frame_->ComponentOf(c);
    const Component unsampled(EnvironOf(), c, frame_->PrecisionOf(), 1, 1);
    // Fills only the slots that the base preparation left empty, that is, those of components
    // without subsampling.
    resamplers_.ProvideDown(component, width_, height_, false);
    // In a closed loop, reconstructed blocks come back at the component's resolution and must be
    // upsampled. In an open loop, the full-size blocks are fed in directly, hence the factors of
    // 1.
    loop_.ProvideUp(open_loop_ ? unsampled : component, width_, height_, centered && !open_loop_);
    // With factors of 1 this merely holds the source samples until the base image of the same
    // place is available.
    loop_.ProvideDown(unsampled, width_, height_, false);
  }
  can_encode_ = encoding;
  can_decode_ = decoding;
}

Frame* BlockBitmapRequester::ResidualFrameOf() const {
  return helper_ ? helper_->ResidualFrameOf() : nullptr;
}

void BlockBitmapRequester::PostImageHeight(uint32_t height) {
  BitmapRequester::PostImageHeight(height);
  BlockBuffer::PostImageHeight(height);
  residual_resamplers_.PostImageHeight(height);
  loop_.PostImageHeight(height);
}

void BlockBitmapRequester::ResetToStartOfImage() {
  BitmapRequester::ResetToStartOfImage();
  // Only the encoding side is rewound here; the residual upsamplers follow in ForgetReadAhead.
  residual_resamplers_.RewindDown();
  loop_.RewindUp();
  loop_.RewindDown();
}

bool BlockBitmapRequester::isNextMCULineReady() const {
  for (uint8_t c = 0; c < depth_; ++c) {
    if (!hasMCURow(c, RowsOf(c).row_start)) return false;
  }
  return true;
}

void BlockBitmapRequester::ForgetReadAhead() {
  BitmapRequester::ForgetReadAhead();
  residual_resamplers_.RewindUp();
}

void BlockBitmapRequester::DecodeResidual(uint8_t component, int32_t bx, int32_t by,
                                          int32_t* block) {
  // A row that was not stored gives a null block, which is passed on to the helper as it is.
  helper_->DequantizeResidual(nullptr, block, FindBlock(RowsOf(component).residual, bx, by),
                              component);
}

void BlockBitmapRequester::PullRData(const RectangleRequest* request,
                                     const RectAngle<int32_t>& row) {
  for (uint8_t c = 0; c < depth_ && helper_; ++c) {
    // Components without an upsampler are skipped, because FetchResiduals decodes them block by
    // block when a piece asks for them.
    if (!residual_resamplers_.up[c] || !request->includesComponent(c)) continue;
    Feed(*residual_resamplers_.up[c], row,
         [&](int32_t bx, int32_t by, int32_t* block) { DecodeResidual(c, bx, by, block); });
  }
}

int32_t** BlockBitmapRequester::FetchResiduals(const RectangleRequest* request,
                                               const Piece& piece) {
  if (!helper_) return nullptr;
  for (uint8_t c = 0; c < depth_; ++c) {
    if (!request->includesComponent(c)) {
      // Cleared, so that no residual of an earlier piece is left in a component that was not
      // requested.
      residuals_.At(c).fill(0);
    } else if (residual_resamplers_.up[c] && request->wantsUpsampling()) {
      residual_resamplers_.up[c]->UpsampleRegion(piece.rect, residuals_[c]);
    } else {
      // Either the component has full resolution or the request is in its own grid, so bx and by
      // name the stored block directly.
      DecodeResidual(c, piece.bx, piece.by, residuals_[c]);
    }
  }
  return residuals_;
}

}  // namespace vorkel
