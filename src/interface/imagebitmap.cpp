/*
 * Computes views into pixel memory by adjusting base address, size and strides, without copying
 * samples. A view can be cut to a rectangle, thinned out by subsampling, or laid over a buffer
 * that holds only part of an image. A view without samples gets a null base.
 */
#include "vorkel/interface/imagebitmap.hpp"

#include <algorithm>

#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

constexpr uint8_t kSampleSizeMask = 7;
constexpr uint32_t kUnbounded = INT32_MAX;

// How many of `size` samples lie from `first` to `last`.
uint32_t Overlap(uint32_t size, int64_t first, int64_t last) {
  // Works in 64 bits so that last + 1 cannot overflow. With size 10, first 4 and last 20 the
  // result is min(10, 21) - 4 = 6; a start beyond the size gives 0.
  return static_cast<uint32_t>(std::max<int64_t>(std::min<int64_t>(size, last + 1) - first, 0));
}

uint32_t SubsampledSize(uint32_t size, uint8_t factor, uint8_t offset) {
  // The test keeps size - offset from wrapping around. Size 10 with factor 2 and offset 1 gives
  // CeilDiv(9, 2) = 5, for samples 1, 3, 5, 7 and 9.
  return offset < size ? CeilDiv(size - offset, factor) : 0;
}

bool hasSamples(const ImageBitMap& bitmap) {
  return bitmap.base && bitmap.pixel_type != 0 && bitmap.width > 0 && bitmap.height > 0;
}

}  // namespace

void ImageBitMap::ExtractBitMap(const ImageBitMap* source, const RectAngle<int32_t>& rect) {
  const int32_t x = std::max(rect.min_x, 0);
  const int32_t y = std::max(rect.min_y, 0);
  *this = *source;
  // Pixel type 0 makes the size unbounded, but the base still ends up null below.
  width = pixel_type == 0 ? kUnbounded : Overlap(width, x, rect.max_x);
  height = pixel_type == 0 ? kUnbounded : Overlap(height, y, rect.max_y);
  if (hasSamples(*this)) {
    base = AddressOf(x, y);
  } else {
    base = nullptr;
    bytes_per_pixel = 0;
    bytes_per_row = 0;
  }
}

void ImageBitMap::SubsampleFrom(const ImageBitMap* source, uint8_t sub_x, uint8_t sub_y,
                                uint8_t offset_x, uint8_t offset_y) {
  // Start at the first kept sample; the larger strides then step over the skipped ones.
  base = source->base ? source->AddressOf(offset_x, offset_y) : nullptr;
  width = SubsampledSize(source->width, sub_x, offset_x);
  height = SubsampledSize(source->height, sub_y, offset_y);
  bytes_per_pixel = static_cast<int8_t>(source->bytes_per_pixel * sub_x);
  bytes_per_row = WrapMul(source->bytes_per_row, sub_y);
  pixel_type = source->pixel_type;
  if (!hasSamples(*this)) base = nullptr;
}

uint32_t ImageBitMap::DefineBitMap(void* buffer, uint8_t type, const RectAngle<int32_t>& rect) {
  // Both bounds are inclusive, so 8 to 15 makes 8 pixels.
  const auto pixels_per_row = static_cast<uint32_t>(int64_t{rect.max_x} - rect.min_x + 1);
  DefineBitMap(buffer, type, rect, pixels_per_row);
  return pixels_per_row;
}

void ImageBitMap::DefineBitMap(void* buffer, uint8_t type, const RectAngle<int32_t>& rect,
                               uint32_t pixels_per_row) {
  // Width and height count from coordinate 0, not from the corner of the rectangle.
  width = static_cast<uint32_t>(rect.max_x) + 1;
  height = static_cast<uint32_t>(rect.max_y) + 1;
  pixel_type = type;
  bytes_per_pixel = static_cast<int8_t>(type & kSampleSizeMask);
  bytes_per_row = WrapMul(static_cast<int32_t>(pixels_per_row), bytes_per_pixel);
  base = buffer;
  // Moves the base back so that image coordinates can be used directly: with min_x 8, column 8
  // lands on the first pixel of the buffer. The strides must be set before this.
  if (base) base = AddressOf(-int64_t{rect.min_x}, -int64_t{rect.min_y});
}

}  // namespace vorkel
