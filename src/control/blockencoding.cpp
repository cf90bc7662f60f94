// The block requester's share in encoding: the transforms and the residual.

#include <algorithm>
#include <array>
#include <bit>

#include "tools/report.hpp"
#include "vorkel/colortrafo/integertrafo.hpp"
#include "vorkel/control/blockbitmaprequester.hpp"
#include "vorkel/control/residualblockhelper.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel {

constexpr char kSource[] = "control/blockbitmaprequester";

void BlockBitmapRequester::EncodeBlockRow(const RectAngle<int32_t>& row) {
  ColorTrafo* trafo = ColorTrafoOf(true, false);
  // Only an IntegerTrafo reads the LDR image as bytes; the others read their own sample type.
  for (uint8_t c = 0; c < depth_ && hasLDRImage() && !dynamic_cast<IntegerTrafo*>(trafo); ++c) {
    if (LDRBitmapOf(c).pixel_type != trafo->PixelTypeOf()) {
      Fail(ErrorInvalidRequest, "BlockBitmapRequester::EncodeRegion",
           "the LDR image has the wrong pixel type");
    }
  }
  // The source goes first, because in a closed loop this is what sends reconstructed blocks back
  // for the residual.
  PullSourceData(row, trafo);
  if (helper_ && subsampled_) AdvanceRRows(trafo);
}

void BlockBitmapRequester::TransformPiece(const Piece& piece, ColorTrafo* trafo) {
  if (!hasLDRImage()) return BitmapRequester::TransformPiece(piece, trafo);
  // views_ serves for the LDR windows until the transformer has read them. ViewSource must
  // therefore come last, as the residual step reads views_ again.
  for (uint8_t c = 0; c < depth_; ++c) ExtractLDRBitmap(&views_.At(c), piece.rect, c);
  trafo->LDRRGB2YCbCr(piece.rect, views_, blocks_);
  ViewSource(piece);
}

void BlockBitmapRequester::StoreBlock(uint8_t component, int32_t bx, int32_t by,
                                      const int32_t* block) {
  ComponentRows& rows = RowsOf(component);
  int32_t* coded = ProvideBlock(rows.quantized, frame_, component, bx, by);
  if (deringers_[component]) {
    deringers_[component]->DeRing(block, coded, LevelOf());
  } else {
    rows.transform->TransformBlock(block, coded, LevelOf());
  }
  // The coefficients are adjusted in place before the reconstruction below, so the residual is
  // measured against what is really stored.
  if (optimize_) frame_->OptimizeDCTBlock(bx, by, component, rows.transform.get(), coded);
  // An open loop takes its base from the blocks before quantization, so no reconstruction is
  // needed.
  if (!helper_ || open_loop_) return;

  rows.transform->InverseTransformBlock(base_[component], coded, LevelOf());
  if (subsampled_) LoopBack(component, bx, by, base_[component]);
}

void BlockBitmapRequester::LoopBack(uint8_t component, int32_t bx, int32_t by,
                                    const int32_t* block) {
  // This region counts blocks, both edges inclusive, so it covers exactly one. The downsamplers
  // are given pixel rectangles instead.
  loop_.up[component]->ExtendBufferedRegion({bx, by, bx, by});
  loop_.up[component]->DefineRegion(bx, by, block);
}

void BlockBitmapRequester::EncodeResidual(const Piece& piece, ColorTrafo* trafo) {
  if (!helper_) return;
  if (!subsampled_) return EncodeUnsampled(piece, trafo);
  // Must run before RGB2RGB, which writes the source samples into the same blocks_ and would
  // destroy the base.
  for (uint8_t c = 0; c < depth_ && open_loop_; ++c) LoopBack(c, piece.bx, piece.by, blocks_[c]);
  trafo->RGB2RGB(piece.rect, views_, blocks_);
  for (uint8_t c = 0; c < depth_; ++c) {
    // The source samples wait here until AdvanceRRows finds the base image of the same lines.
    loop_.down[c]->ExtendBufferedRegion(piece.rect);
    loop_.down[c]->DefineRegion(piece.bx, piece.by, blocks_[c]);
  }
}

// Without subsampling the base image of a piece is known at once. The residual blocks of all
// components are there before the transformer runs, and are quantised after it.
void BlockBitmapRequester::EncodeUnsampled(const Piece& piece, ColorTrafo* trafo) {
  // The base is either the colour transformed input itself or, in a closed loop, what StoreBlock
  // reconstructed from the coefficients.
  Blocks& base = open_loop_ ? blocks_ : base_;
  std::array<int32_t*, kMaxComponents> coded{};
  for (uint8_t c = 0; c < depth_; ++c) {
    coded[c] = ProvideBlock(RowsOf(c).residual, ResidualFrameOf(), c, piece.bx, piece.by);
  }
  trafo->RGB2Residual(piece.rect, views_, base, residuals_);
  for (uint8_t c = 0; c < depth_; ++c) {
    // The helper quantizes in place, so the plain residual is copied into the stored block first.
    std::copy_n(residuals_[c], 64, coded[c]);
    helper_->QuantizeResidual(base[c], coded[c], c, piece.bx, piece.by);
  }
}

// Takes the residual of the rows that have come back in all components.
void BlockBitmapRequester::AdvanceRRows(ColorTrafo* trafo) {
  // Starts with an unlimited region, which each component then cuts down to the lines it has.
  RectAngle<int32_t> ready = {0, 0, INT32_MAX, INT32_MAX};
  for (uint8_t c = 0; c < depth_; ++c) {
    RectAngle<int32_t> blocks{};
    loop_.up[c]->GetCollectedBlocks(blocks);
    ready = ready.Intersected({0, 8 * blocks.min_y, INT32_MAX, 8 * blocks.max_y + 7});
  }
  ClipToImage(ready);

  ForEachBlockRow(ready, [&](const RectAngle<int32_t>& row) {
    ForEachPiece(row, [&](const Piece& piece) { EncodeDelayedResidual(piece, trafo); });
    for (uint8_t c = 0; c < depth_; ++c) {
      // The shift turns a line into a block row, 16 into 2. The row may go only after all of its
      // pieces were encoded, as they read from both buffers.
      loop_.up[c]->RemoveBlocks(row.min_y >> 3);
      loop_.down[c]->RemoveBlocks(row.min_y >> 3);
      if (!residual_resamplers_.down[c]) continue;
      // Stored without a base, because these blocks have the resolution of the residual component,
      // while base_ is at full size.
      Drain(
          *residual_resamplers_.down[c],
          [&](int32_t bx, int32_t by, int32_t* block) { StoreResidual(c, bx, by, block, nullptr); },
          [] {});
    }
  });
}

void BlockBitmapRequester::EncodeDelayedResidual(const Piece& piece, ColorTrafo* trafo) {
  // The transformer reads the client's samples from the low bytes of the entries.
  static_assert(std::endian::native == std::endian::little);
  for (uint8_t c = 0; c < depth_; ++c) {
    loop_.up[c]->UpsampleRegion(piece.rect, base_[c]);
    loop_.down[c]->DownsampleRegion(piece.bx, piece.by, blocks_[c]);
    // The parked samples are presented as a bitmap of one block, so the window is 0 to 7 in both
    // directions wherever the piece lies in the image.
    views_.At(c).DefineBitMap(blocks_[c], PixelTypeS32, {0, 0, 7, 7});
  }
  trafo->RGB2Residual(piece.rect, views_, base_, residuals_);
  for (uint8_t c = 0; c < depth_; ++c) {
    // A subsampled residual has to collect in its downsampler before whole blocks result;
    // AdvanceRRows drains them. Others are complete at once and are stored together with their
    // base.
    if (DownsamplerBase* downsampler = residual_resamplers_.down[c].get()) {
      downsampler->SetBufferedRegion(piece.rect);
      downsampler->DefineRegion(piece.bx, piece.by, residuals_[c]);
    } else {
      StoreResidual(c, piece.bx, piece.by, residuals_[c], base_[c]);
    }
  }
}

void BlockBitmapRequester::StoreResidual(uint8_t component, int32_t bx, int32_t by,
                                         const int32_t* block, const int32_t* base) {
  // The row is created if needed, so blocks may arrive in the order in which the downsampler
  // finishes them.
  int32_t* coded = ProvideBlock(RowsOf(component).residual, ResidualFrameOf(), component, bx, by);
  std::copy_n(block, 64, coded);
  helper_->QuantizeResidual(base, coded, component, bx, by);
}

}  // namespace vorkel
