/*
 * Keeps a component's MCU size and subsampling factors, and converts pixel areas and block rows
 * with them. SetSubsampling derives the factors from the MCU size and SetMCUSize does the reverse,
 * each relative to the largest MCU size of the frame.
 */
#include "vorkel/marker/component.hpp"

#include "tools/report.hpp"
#include "vorkel/io/bytestream.hpp"

namespace vorkel {

constexpr char kSource[] = "marker/component";

// Reads nothing from the stream. It resets the ID and MCU size, so the caller must set the ID and
// the subsampling afterwards.
void Component::ParseMarker(ByteStream*) {
  id_ = 0;
  mcu_width_ = mcu_height_ = 1;
  quantizer_ = 0;
}

void Component::WriteMarker(ByteStream* stream) const {
  stream->Put(id_);
  stream->PutNibbles(mcu_width_, mcu_height_);
  stream->Put(quantizer_);
}

void Component::SetSubsampling(uint8_t max_h, uint8_t max_v) {
  if (mcu_width_ == 0 || mcu_height_ == 0 || max_h % mcu_width_ != 0 || max_v % mcu_height_ != 0) {
    Fail(ErrorUnsupportedFeature, "Component::SetSubsampling",
         "non-integer subsampling factors are not supported by this implementation, sorry");
  }
  // With a largest width of 4, an MCU width of 2 gives a factor of 2; a width of 3 has been
  // refused above.
  sub_x_ = max_h / mcu_width_;
  sub_y_ = max_v / mcu_height_;
}

void Component::SetMCUSize(uint8_t max_h, uint8_t max_v) {
  // A factor of 0 gives an MCU size of 0, which SetSubsampling refuses.
  mcu_width_ = sub_x_ ? max_h / sub_x_ : 0;
  mcu_height_ = sub_y_ ? max_v / sub_y_ : 0;
}

RectAngle<int32_t> Component::Subsampled(const RectAngle<int32_t>& pixels) const {
  // The samples in front of a pixel.
  const auto before = [](int64_t pixel, uint8_t factor) {
    // Rounds up. With a factor of 2, pixels 3 to 8 cover samples 2 to 4: 2 samples lie in front of
    // pixel 3, and 5 in front of pixel 9.
    return factor ? (pixel + factor - 1) / factor : 0;
  };
  return {static_cast<int32_t>(before(pixels.min_x, sub_x_)),
          static_cast<int32_t>(before(pixels.min_y, sub_y_)),
          static_cast<int32_t>(before(pixels.max_x + 1L, sub_x_) - 1),
          static_cast<int32_t>(before(pixels.max_y + 1L, sub_y_) - 1)};
}

uint32_t Component::CompleteLines(uint32_t row_start, uint32_t height) const {
  // With sub_y_ 2, mcu_height_ 1 and row_start 8 this is 2 * (8 + 8) = 32. If the image goes on
  // below that, (32 - 2) & ~7 = 24 lines are complete.
  const uint32_t lines = sub_y_ * (row_start + 8 * mcu_height_);
  if (lines >= height) return height;
  // Upsampling the last block row needs a line of the next one.
  return lines != 0 && sub_y_ > 1 ? (lines - sub_y_) & ~7u : lines;
}

}  // namespace vorkel
