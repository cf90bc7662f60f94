/*
 * Derives the JPEG LS coding constants from the thresholds and the tolerance, and seeds the Golomb
 * statistics from the range found there.
 */
#include "vorkel/codestream/lscoding.hpp"

#include <bit>

#include "vorkel/marker/thresholds.hpp"

namespace vorkel {
namespace {

// The bits needed for the values 0 to `largest`, but at least `least`.
int32_t BitsFor(int32_t largest, int32_t least) {
  return std::max(static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(largest))), least);
}

}  // namespace

LSParameters::LSParameters(const Thresholds& thresholds, int32_t tolerance)
    : near(tolerance),
      step(2 * near + 1),
      maxval(thresholds.MaxValOf()),
      range((maxval + 2 * near) / step + 1),
      qbpp(BitsFor(range - 1, 1)),
      t1(thresholds.T1Of()),
      t2(thresholds.T2Of()),
      t3(thresholds.T3Of()),
      reset(thresholds.ResetOf()) {
  const int32_t bpp = BitsFor(maxval, 2);
  const int32_t limit = 2 * (bpp + std::max(8, bpp));
  // With maxval 255 and tolerance 2, step is 5, range 259 / 5 + 1 = 52, qbpp 6 and limit 32, which
  // leaves 25.
  escape_prefix = limit - qbpp - 1;
}

GolombStatistics::GolombStatistics(const LSParameters& parameters)
    : a_(std::max(2, (parameters.range + 32) >> 6)) {
  for (int i = 0; i < kDelay; ++i) Enqueue();
}

}  // namespace vorkel
