#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "vorkel/colortrafo/colortrafo.hpp"

namespace vorkel {

// What the colour transformers share: the walk over a rectangle, and access to its pixels.

inline constexpr char kDoesNotFit[] =
    "RGB maximum intensity for pixel type does not fit into the type";
inline constexpr char kNoMemory[] = "a bitmap to be encoded has no sample memory";

template <int count>
using Values = std::array<int32_t, count>;

struct Position {
  int index;   // in a block
  int dx, dy;  // from the corner of the rectangle
};

template <typename Visit>
void ForEachPosition(const RectAngle<int32_t>& rect, Visit visit) {
  const int x0 = rect.min_x & 7, y0 = rect.min_y & 7, x1 = rect.max_x & 7, y1 = rect.max_y & 7;
  for (int y = y0; y <= y1; ++y) {
#pragma GCC unroll 1  // eight copies of the pixel steps in each of eighty classes take 200 KB
    for (int x = x0; x <= x1; ++x) visit(Position{8 * y + x, x - x0, y - y0});
  }
}

// Gives the entries that the rectangle does not reach a value.
inline void Prefill(const RectAngle<int32_t>& rect, int32_t** blocks, int count, int32_t value) {
  if (((rect.min_x | rect.min_y) & 7) == 0 && (rect.max_x & rect.max_y & 7) == 7) return;
  for (int k = 0; k < count; ++k) std::fill_n(blocks[k], 64, value);
}

template <int count>
Values<count> Gather(int32_t* const* blocks, Position at) {
  Values<count> values;
  for (int k = 0; k < count; ++k) values[k] = blocks[k][at.index];
  return values;
}

template <size_t count>
void Scatter(const std::array<int32_t, count>& values, int32_t** blocks, Position at) {
  for (size_t k = 0; k < count; ++k) blocks[k][at.index] = values[k];
}

// The client's pixels, in one bitmap for each component.
template <typename Sample, int count>
class Pixels {
 public:
  explicit Pixels(const ImageBitMap* const* bitmaps) {
    for (int k = 0; k < count; ++k) bitmaps_[k] = *bitmaps[k];
  }

  bool haveMemory() const { return std::ranges::all_of(bitmaps_, &ImageBitMap::base); }

  // Of every bitmap: one without memory also carries the type its client gave it.
  bool allHaveOneType() const {
    return std::ranges::all_of(bitmaps_, [&](const ImageBitMap& bitmap) {
      return bitmap.pixel_type == bitmaps_[0].pixel_type;
    });
  }

  // Bitmaps without memory are left out.
  bool haveOneType() const {
    const auto first = std::ranges::find_if(bitmaps_, &ImageBitMap::base);
    return std::all_of(first, bitmaps_.end(), [&](const ImageBitMap& bitmap) {
      return !bitmap.base || bitmap.pixel_type == first->pixel_type;
    });
  }

  Values<count> Load(Position at) const {
    Values<count> values;
    for (int k = 0; k < count; ++k) {
      Sample sample;
      std::memcpy(&sample, bitmaps_[k].AddressOf(at.dx, at.dy), sizeof(sample));
      values[k] = sample;
    }
    return values;
  }

  // Components in ascending order, so the last one wins where bitmaps share their memory; the
  // other way round if `downwards`.
  template <bool downwards = false>
  void Store(const Values<count>& values, Position at) const {
    for (int i = 0; i < count; ++i) {
      const int k = downwards ? count - 1 - i : i;
      const auto sample = static_cast<Sample>(values[k]);
      if (bitmaps_[k].base) {
        std::memcpy(bitmaps_[k].AddressOf(at.dx, at.dy), &sample, sizeof(sample));
      }
    }
  }

 private:
  std::array<ImageBitMap, count> bitmaps_;
};

// Unlike std::clamp, defined for bounds that cross: the upper one wins.
inline int32_t Clip(int32_t value, int32_t least, int32_t most) {
  return std::min(std::max(value, least), most);
}

}  // namespace vorkel
