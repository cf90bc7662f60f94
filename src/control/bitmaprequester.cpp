/*
 * Creates the resamplers for subsampled components, tells whether enough image lines have arrived
 * for a row of blocks, and selects the colour transformer. Preparing a direction fills the
 * resampler slots and only then marks that direction as usable. The slots outlive a single pass,
 * so starting over rewinds them instead of building them again. Whatever changes the buffered data
 * or the image height also has to invalidate what was read ahead.
 */
#include "vorkel/control/bitmaprequester.hpp"

#include "tools/report.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/colortrafo/colortrafo.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel {

constexpr char kSource[] = "control/bitmaprequester";

BitmapRequester::Resamplers::~Resamplers() {
  for (auto& downsampler : down) downsampler.reset();
  for (auto& upsampler : up) upsampler.reset();
}

void BitmapRequester::Resamplers::ProvideUp(const Component& component, uint32_t width,
                                            uint32_t height, bool centered) {
  auto& slot = up[component.IndexOf()];
  // A filled slot is kept, so preparing again is harmless, but the sizes and the centering of the
  // first call stay in force.
  if (slot) return;
  slot.reset(UpsamplerBase::CreateUpsampler(component.EnvironOf(), component.SubXOf(),
                                            component.SubYOf(), width, height, centered));
}

void BitmapRequester::Resamplers::ProvideDown(const Component& component, uint32_t width,
                                              uint32_t height, bool interpolate) {
  auto& slot = down[component.IndexOf()];
  // As with the upsamplers, the first caller decides. A later call with another interpolation
  // setting has no effect on a filled slot.
  if (slot) return;
  slot.reset(DownsamplerBase::CreateDownsampler(component.EnvironOf(), component.SubXOf(),
                                                component.SubYOf(), width, height, interpolate));
}

void BitmapRequester::Resamplers::PostImageHeight(uint32_t height) {
  // Slots are tested one by one, as components without subsampling usually have none.
  for (uint8_t c = 0; c < kMaxComponents; ++c) {
    if (up[c]) up[c]->PostImageHeight(height);
    if (down[c]) down[c]->PostImageHeight(height);
  }
}

void BitmapRequester::Resamplers::RewindUp() {
  for (const auto& upsampler : up) {
    if (upsampler) upsampler->Rewind();
  }
}

void BitmapRequester::Resamplers::RewindDown() {
  for (const auto& downsampler : down) {
    if (downsampler) downsampler->Rewind();
  }
}

void BitmapRequester::PrepareForEncoding() {
  for (uint8_t c = 0; c < depth_; ++c) {
    const Component& component = *frame_->ComponentOf(c);
    if (!component.isSubsampled()) continue;
    resamplers_.ProvideDown(component, ResampledWidthOf(c), height_,
                            frame_->TablesOf()->isDownsamplingInterpolated());
    subsampled_ = true;
  }
  // Set last, so that a failure while creating a downsampler does not leave the direction marked
  // as ready.
  can_encode_ = true;
}

void BitmapRequester::PrepareForDecoding() {
  for (uint8_t c = 0; c < depth_; ++c) {
    const Component& component = *frame_->ComponentOf(c);
    if (!component.isSubsampled()) continue;
    resamplers_.ProvideUp(component, ResampledWidthOf(c), height_,
                          frame_->TablesOf()->isChromaCentered());
    subsampled_ = true;
  }
  can_decode_ = true;
  read_ahead_valid_ = false;  // a scan is about to change the buffer
}

void BitmapRequester::PostImageHeight(uint32_t height) {
  BitmapCtrl::PostImageHeight(height);
  resamplers_.PostImageHeight(height);
  read_ahead_valid_ = false;
}

void BitmapRequester::RestartEncoding() {
  lines_done_ = 0;
  // Only the downsamplers belong to encoding. The upsamplers are left to the read-ahead state.
  resamplers_.RewindDown();
}

void BitmapRequester::ResetToStartOfImage() {
  RestartEncoding();
  read_ahead_valid_ = false;
}

bool BitmapRequester::hasMCURow(uint8_t component, uint32_t row_start) const {
  const Component& subject = *frame_->ComponentOf(component);
  // Lines are counted in the image, rows in the component. With a vertical subsampling of 2, an
  // MCU height of 1 and row_start 8, 2 * (8 + 8) = 32 lines are needed. A complete image passes
  // regardless, since its last row may be cut short.
  return isImageComplete() ||
         lines_done_ >= subject.SubYOf() * (row_start + 8 * subject.MCUHeightOf());
}

ColorTrafo* BitmapRequester::ColorTrafoOf(bool encoding, bool keep_coded) {
  constexpr const char* kObject = "BitmapRequester::ColorTrafoOf";
  ColorTrafo* trafo = frame_->TablesOf()->ColorTrafoOf(frame_, ResidualFrameOf(), PixelTypeOf(),
                                                       encoding, keep_coded);
  // A type of 0 means that no bitmap has set one, so there is nothing to compare.
  if (PixelTypeOf() != 0 && PixelTypeOf() != trafo->PixelTypeOf()) {
    Fail(ErrorInvalidRequest, kObject, "the pixel type differs from that of the first request");
  }
  // The tables can hand back a transformer that only decodes, so the direction is checked on the
  // result and not assumed from the argument.
  if (encoding && !trafo->canEncode()) {
    Fail(ErrorInvalidRequest, kObject, "the image was first used for decoding");
  }
  return trafo;
}

}  // namespace vorkel
