// The subsampling filters. Sums are unsigned, so that they wrap.

#include <algorithm>
#include <numeric>

#include "upsampling/factory.hpp"
#include "vorkel/upsampling/downsamplerbase.hpp"

namespace vorkel {
namespace {

using Row = std::array<uint32_t, 8>;

// Adds to each column `weight` times the value of its pixels, which counts for sx samples.
template <int sx, bool interpolate>
void Accumulate(Row& sums, const int32_t* pixels, uint32_t weight) {
  for (uint32_t& sum : sums) {
    uint32_t value = std::accumulate(pixels, pixels + sx, 0u);
    if constexpr (interpolate && sx == 2) {
      value = static_cast<int32_t>(3 * value + pixels[-1] + pixels[2] + 2) >> 2;
    }
    sum += weight * value;
    pixels += sx;
  }
}

void Normalize(const Row& sums, int divisor, int32_t* samples) {
  for (const uint32_t sum : sums) *samples++ = static_cast<int32_t>(sum) / divisor;
}

}  // namespace

// At the bottom the mean is of the lines that there are, and 0 below them.
template <int sx, int sy>
void Downsampler<sx, sy>::DownsampleRegion(int32_t bx, int32_t by, int32_t* block) const {
  auto [above, line, first] = SourceOf(bx, by);
  for (int y = 0; y < 8; ++y) {
    Row sums{};
    int lines = 0;
    for (; lines < sy && line; ++lines, line = line->next) {
      Accumulate<sx, false>(sums, line->data + first, 1);
    }
    Normalize(sums, sx * std::max(lines, 1), block + 8 * y);
  }
}

// At the top and at the bottom the outermost line is repeated.
template <int sx, int sy>
void InterDownsampler<sx, sy>::DownsampleRegion(int32_t bx, int32_t by, int32_t* block) const {
  auto [above, line, first] = SourceOf(bx, by);
  for (int y = 0; y < 8; ++y) {
    Row sums{};
    if constexpr (sy == 2) Accumulate<sx, true>(sums, above->data + first, 1);
    for (int i = 0; i < sy; ++i) {
      Accumulate<sx, true>(sums, line->data + first, sy == 2 ? 3 : 1);
      above = line;
      if (line->next) line = line->next;
    }
    if constexpr (sy == 2) Accumulate<sx, true>(sums, line->data + first, 1);
    Normalize(sums, sx * (sy == 2 ? 8 : sy), block + 8 * y);
  }
}

VORKEL_INSTANTIATE_RESAMPLERS(Downsampler);
VORKEL_INSTANTIATE_RESAMPLERS(InterDownsampler);

}  // namespace vorkel
