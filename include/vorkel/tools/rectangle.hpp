#pragma once

#include <algorithm>

namespace vorkel {

// A region of an image. All four edges are inclusive.
template <typename T>
struct RectAngle {
  bool IsEmpty() const { return max_x < min_x || max_y < min_y; }
  T WidthOf() const { return max_x - min_x + 1; }
  RectAngle Intersected(const RectAngle& other) const {
    return {std::max(min_x, other.min_x), std::max(min_y, other.min_y),
            std::min(max_x, other.max_x), std::min(max_y, other.max_y)};
  }
  bool operator==(const RectAngle&) const = default;

  T min_x, min_y, max_x, max_y;
};

}  // namespace vorkel
