#pragma once

namespace vorkel {

// A region of an image. All four edges are inclusive.
template <typename T>
struct RectAngle {
  bool IsEmpty() const { return max_x < min_x || max_y < min_y; }
  T WidthOf() const { return max_x - min_x + 1; }
  bool operator==(const RectAngle&) const = default;

  T min_x, min_y, max_x, max_y;
};

}  // namespace vorkel
