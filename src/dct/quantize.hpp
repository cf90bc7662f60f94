#pragma once

#include <cstdint>
#include <type_traits>

namespace vorkel {

__extension__ using Int128 = __int128;

// value * multiplier / 2^shift. To the nearest, with `nudge` deciding a tie; or, in a dead zone,
// with magnitudes rounded up only from five eighths.
template <int shift, typename T>
int32_t Quantized(T value, int32_t multiplier, int nudge, bool dead_zone) {
  using Product = std::conditional_t<sizeof(T) == 4, int64_t, Int128>;
  constexpr int64_t kEighth = int64_t{1} << (shift - 3);
  const int64_t offset = !dead_zone  ? 4 * kEighth + nudge
                         : value < 0 ? 5 * kEighth - 1
                                     : 3 * kEighth;
  return static_cast<int32_t>((Product{value} * multiplier + offset) >> shift);
}

// The language has no loop for explicit instantiations.
#define VORKEL_INSTANTIATE_QUANTIZERS(Family, preshift, T) \
  template class Family<preshift, T, false, false>;        \
  template class Family<preshift, T, true, false>;         \
  template class Family<preshift, T, false, true>;         \
  template class Family<preshift, T, true, true>

}  // namespace vorkel
