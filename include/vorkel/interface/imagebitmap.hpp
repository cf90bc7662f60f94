#pragma once

#include <cstdint>
#include <type_traits>

#include "vorkel/tools/rectangle.hpp"

namespace vorkel {

// The low three bits of a pixel type are the bytes of a sample. Type 0 marks a placeholder, which
// has no sample memory.
inline constexpr uint8_t PixelTypeU8 = 1;
inline constexpr uint8_t PixelTypeU16 = 2;
inline constexpr uint8_t PixelTypeS32 = 68;
inline constexpr uint8_t PixelTypeFloat = 100;

template <typename Sample>
inline constexpr uint8_t kPixelTypeOf = std::is_floating_point_v<Sample> ? PixelTypeFloat
                                        : sizeof(Sample) == 4            ? PixelTypeS32
                                                                         : sizeof(Sample);

// Where the client keeps the samples of one component. Owns nothing. Samples need no alignment,
// and both steps may be negative.
struct ImageBitMap {
  // Becomes the part of the source, which may be this bitmap, inside the rectangle. If no samples
  // lie there, the base and both steps are zero. The part of a placeholder is of unbounded size, so
  // that clipping against it limits nothing.
  void ExtractBitMap(const ImageBitMap* source, const RectAngle<int32_t>& rect);

  // Becomes every sub_x-th sample of every sub_y-th row of the source, from the offset on. Keeps
  // its own user data.
  void SubsampleFrom(const ImageBitMap* source, uint8_t sub_x, uint8_t sub_y, uint8_t offset_x,
                     uint8_t offset_y);

  // Describes, in image coordinates, a buffer that starts with the rectangle's top-left sample.
  // The first form takes the rows to be as wide as the rectangle, and returns that width.
  uint32_t DefineBitMap(void* buffer, uint8_t type, const RectAngle<int32_t>& rect);
  void DefineBitMap(void* buffer, uint8_t type, const RectAngle<int32_t>& rect,
                    uint32_t pixels_per_row);

  // Computed on integers, because the origin of a bitmap may lie outside the client's buffer. A
  // negative offset wraps to its two's complement, so adding it steps back.
  void* AddressOf(int64_t x, int64_t y) const {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(base) +
                                   static_cast<uintptr_t>(x * bytes_per_pixel) +
                                   static_cast<uintptr_t>(y * bytes_per_row));
  }

  uint32_t width = 0;
  uint32_t height = 0;
  int8_t bytes_per_pixel = 0;
  uint8_t pixel_type = 0;
  int32_t bytes_per_row = 0;
  void* base = nullptr;       // of the sample at (0, 0); null without sample memory
  void* user_data = nullptr;  // the client's
};

}  // namespace vorkel
