#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "vorkel/control/bitmapctrl.hpp"
#include "vorkel/dct/dct.hpp"

namespace vorkel {

// The part of a region that lies within one block.
struct Piece {
  RectAngle<int32_t> rect;
  int32_t bx, by;
};

// Calls visit(the part of the region within a block row), from the top down.
template <typename Visit>
void ForEachBlockRow(const RectAngle<int32_t>& region, Visit visit) {
  if (region.IsEmpty()) return;
  for (int32_t by = region.min_y >> 3; by <= region.max_y >> 3; ++by) {
    visit(region.Intersected({region.min_x, 8 * by, region.max_x, 8 * by + 7}));
  }
}

// Calls visit(piece), row by row.
template <typename Visit>
void ForEachPiece(const RectAngle<int32_t>& region, Visit visit) {
  ForEachBlockRow(region, [&](const RectAngle<int32_t>& row) {
    for (int32_t bx = row.min_x >> 3; bx <= row.max_x >> 3; ++bx) {
      visit(Piece{row.Intersected({8 * bx, row.min_y, 8 * bx + 7, row.max_y}), bx, row.min_y >> 3});
    }
  });
}

// A value for each component, which converts to the array of pointers that a ColorTrafo takes.
template <typename T, typename Pointer>
class PerComponent {
 public:
  PerComponent() {
    for (size_t c = 0; c < values_.size(); ++c) {
      if constexpr (std::is_same_v<T, Block>) {
        pointers_[c] = values_[c].data();
      } else {
        pointers_[c] = &values_[c];
      }
    }
  }
  PerComponent(const PerComponent&) = delete;

  T& At(uint8_t component) { return values_[component]; }
  operator Pointer*() { return pointers_.data(); }

 private:
  std::array<T, BitmapCtrl::kMaxComponents> values_{};
  std::array<Pointer, BitmapCtrl::kMaxComponents> pointers_;
};

using Blocks = PerComponent<Block, int32_t*>;
using Views = PerComponent<ImageBitMap, const ImageBitMap*>;

}  // namespace vorkel
