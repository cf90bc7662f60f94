#include "vorkel/marker/component.hpp"

#include "tools/report.hpp"
#include "vorkel/io/bytestream.hpp"

namespace vorkel {

constexpr char kSource[] = "marker/component";

void Component::ParseMarker(ByteStream*) {
  id_ = 0;
  mcu_width_ = mcu_height_ = 1;
  quantizer_ = 0;
}

void Component::WriteMarker(ByteStream* stream) const {
  stream->Put(id_);
  stream->Put(static_cast<uint8_t>(mcu_width_ << 4 | mcu_height_));
  stream->Put(quantizer_);
}

void Component::SetSubsampling(uint8_t max_h, uint8_t max_v) {
  if (mcu_width_ == 0 || mcu_height_ == 0 || max_h % mcu_width_ != 0 || max_v % mcu_height_ != 0) {
    Fail(ErrorUnsupportedFeature, "Component::SetSubsampling",
         "non-integer subsampling factors are not supported by this implementation, sorry");
  }
  sub_x_ = max_h / mcu_width_;
  sub_y_ = max_v / mcu_height_;
}

void Component::SetMCUSize(uint8_t max_h, uint8_t max_v) {
  mcu_width_ = sub_x_ ? max_h / sub_x_ : 0;
  mcu_height_ = sub_y_ ? max_v / sub_y_ : 0;
}

uint32_t Component::CompleteLines(uint32_t row_start, uint32_t height) const {
  const uint32_t lines = sub_y_ * (row_start + 8 * mcu_height_);
  if (lines >= height) return height;
  // Upsampling the last block row needs a line of the next one.
  return lines != 0 && sub_y_ > 1 ? (lines - sub_y_) & ~7u : lines;
}

}  // namespace vorkel
