/*
 * Turns subsampling factors known at run time into the matching instance of a resampler template,
 * and provides the macros that instantiate such a template for all factors.
 */
#pragma once

#include <array>
#include <utility>

#include "vorkel/tools/object.hpp"

namespace vorkel {

// Also sizes the filter tables: a larger value needs new entries there and in the instantiation
// macros.
inline constexpr int kMaxFactor = 4;
inline constexpr char kFactoryName[] = "DownsamplerBase::CreateUpsampler";  // of both factories
inline constexpr char kBadFactor[] = "subsampling factors larger than 4x4 are not supported, sorry";
inline constexpr char kOutsideWindow[] = "the block lies outside the buffered lines";

inline bool areFactors(int sx, int sy) {
  return sx >= 1 && sx <= kMaxFactor && sy >= 1 && sy <= kMaxFactor;
}

// A new Family<sx, sy>.
template <typename Base, template <int, int> class Family, int pair = 0>
Base* CreateResampler(Environ* env, int sx, int sy, uint32_t width, uint32_t height) {
  // `pair` counts through the factors: 6 stands for sx = 6 / 4 + 1 = 2 and sy = 6 % 4 + 1 = 3. The
  // last pair is taken without a comparison, so areFactors must hold before the call.
  constexpr int kX = pair / kMaxFactor + 1, kY = pair % kMaxFactor + 1;
  if constexpr (pair + 1 < kMaxFactor * kMaxFactor) {
    if (sx != kX || sy != kY) {
      return CreateResampler<Base, Family, pair + 1>(env, sx, sy, width, height);
    }
  }
  return new (env) Family<kX, kY>(env, width, height);
}

// The language has no loop for explicit instantiations.
#define VORKEL_INSTANTIATE_ROW(Family, sx) \
  template class Family<sx, 1>;            \
  template class Family<sx, 2>;            \
  template class Family<sx, 3>;            \
  template class Family<sx, 4>
#define VORKEL_INSTANTIATE_RESAMPLERS(Family) \
  VORKEL_INSTANTIATE_ROW(Family, 1);          \
  VORKEL_INSTANTIATE_ROW(Family, 2);          \
  VORKEL_INSTANTIATE_ROW(Family, 3);          \
  VORKEL_INSTANTIATE_ROW(Family, 4)

}  // namespace vorkel
