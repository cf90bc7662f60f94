// The interpolation filters. Their rounding offsets vary from column to column, to keep it
// unbiased.

#include <algorithm>

#include "upsampling/factory.hpp"
#include "vorkel/upsampling/upsamplerbase.hpp"

namespace vorkel {
namespace {

// The weights of a sample and its two neighbours, for the pixel at one phase.
struct Blend {
  // Samples 10 and 20 with weights 1 and 3 give (70 + 2) >> 2 = 18 or (70 + 1) >> 2 = 17, on
  // either side of the exact 17.5. The cast precedes the shift so that negative sums keep their
  // sign.
  int32_t Of(int32_t a, int32_t b, int32_t c, uint32_t offset) const {
    return static_cast<int32_t>(before * a + self * b + after * c + offset) >> shift;
  }

  uint32_t before, self, after;  // unsigned, so that sums wrap
  int shift;
};

// The weights of a blend add up to 1 << shift and the offsets stay below that, so a flat area
// keeps its value. `across` has a row for each phase of factor 3; the other factors use row 0.
struct Filter {
  Blend blends[kMaxFactor];           // by phase
  uint8_t down[kMaxFactor][2];        // offsets by phase, for even and odd columns
  uint8_t across[kMaxFactor - 1][8];  // offsets by the phase of column 0, for each column
};

// Passes the sample through. With shift 0 an offset would be added in full, so the tables hold 0
// wherever this blend applies.
constexpr Blend kSame = {0, 1, 0, 0};

// By factor.
// clang-format off
constexpr Filter kCentered[kMaxFactor] = {
    {{kSame}, {}, {}},
    {{{1, 3, 0, 2}, {0, 3, 1, 2}},
     {{2, 1}, {1, 2}},
     {{2, 1, 2, 1, 2, 1, 2, 1}}},
    {{{1, 3, 0, 2}, kSame, {0, 3, 1, 2}},
     {{2, 1}, {0, 0}, {1, 2}},
     {{2, 0, 1, 2, 0, 1, 2, 0}, {0, 1, 2, 0, 1, 2, 0, 1}, {1, 2, 0, 1, 2, 0, 1, 2}}},
    {{{3, 5, 0, 3}, {1, 7, 0, 3}, {0, 7, 1, 3}, {0, 5, 3, 3}},
     {{4, 3}, {3, 4}, {4, 3}, {4, 3}},
     {{2, 1, 2, 1, 2, 1, 2, 1}}},
};
// Phase 0 falls on a sample, and no blend here gives weight to the sample before.
constexpr Filter kCosited[kMaxFactor] = {
    {{kSame}, {}, {}},
    {{kSame, {0, 1, 1, 1}},
     {{0, 0}, {0, 0}},
     {{0, 0, 0, 1, 0, 0, 0, 1}}},
    {{kSame, {0, 3, 1, 2}, {0, 1, 3, 2}},
     {{0, 0}, {1, 1}, {1, 1}},
     {{0, 1, 2, 0, 2, 1, 0, 2}, {1, 2, 0, 2, 1, 0, 1, 2}, {1, 0, 2, 1, 0, 1, 2, 0}}},
    {{kSame, {0, 3, 1, 2}, {0, 1, 1, 1}, {0, 1, 3, 2}},
     {{0, 0}, {1, 1}, {1, 1}, {1, 1}},
     {{0, 1, 1, 1, 0, 1, 1, 1}}},
};
// clang-format on

template <int N>
void FilterDown(const Filter& filter, uint32_t phase, const Line* above, const Line* current,
                const Line* below, int first, int32_t* block) {
  phase %= N;
  for (int y = 0; y < 8; ++y) {
    const Blend blend = filter.blends[phase];
    for (int x = 0; x < 8; ++x) {
      const int i = first + x;
      block[8 * y + x] =
          blend.Of(above->data[i], current->data[i], below->data[i], filter.down[phase][x & 1]);
    }
    // A line serves N rows: with factor 2 and phase 0, rows 0 and 1 come from the first line, rows
    // 2 and 3 from the next.
    if (++phase < N) continue;
    phase = 0;
    above = std::exchange(current, below);
    // At the bottom `below` stays on the last line, which is thereby repeated.
    if (below->next) below = below->next;
  }
}

template <int N>
void FilterAcross(const Filter& filter, uint32_t phase, int32_t* block) {
  if constexpr (N > 1) {
    // With factor 3, a block at pixel 8 starts in phase 2 of sample 2.
    phase = N == 3 ? phase % N : 0;  // the other factors divide the width of a block
    for (int y = 0; y < 8; ++y) {
      int32_t row[8];
      // The output overwrites the input, whose samples later pixels still need.
      std::copy_n(block + 8 * y, 8, row);
      for (uint32_t x = 0; x < 8; ++x) {
        // row[0] is the left neighbour of the block's first sample, so `around` starts one before
        // the pixel's own sample: pixel 5 at factor 2 blends row[2] to row[4], with row[3] as its
        // own.
        const int32_t* around = row + (phase + x) / N;
        block[8 * y + x] = filter.blends[(phase + x) % N].Of(around[0], around[1], around[2],
                                                             filter.across[phase][x]);
      }
    }
  }
}

}  // namespace

template <int N>
void UpsamplerBase::VerticalFilterCore(int phase, Line* above, Line* current, Line* below,
                                       int first, int32_t* block) {
  FilterDown<N>(kCentered[N - 1], phase, above, current, below, first, block);
}

template <int N>
void UpsamplerBase::HorizontalFilterCore(int phase, int32_t* block) {
  FilterAcross<N>(kCentered[N - 1], phase, block);
}

template <int N>
void UpsamplerBase::VerticalCoFilterCore(int phase, Line*, Line* current, Line* below, int first,
                                         int32_t* block) {
  // `current` also fills the place of the line above, whose weight is 0 throughout kCosited.
  FilterDown<N>(kCosited[N - 1], phase, current, current, below, first, block);
}

template <int N>
void UpsamplerBase::HorizontalCoFilterCore(int phase, int32_t* block) {
  FilterAcross<N>(kCosited[N - 1], phase, block);
}

template <int sx, int sy>
void Upsampler<sx, sy>::UpsampleRegion(const RectAngle<int32_t>& rect, int32_t* block) const {
  const Source from = SourceOf(rect);
  // The vertical pass must come first: it fills the block with subsampled columns from the window,
  // which the horizontal pass then spreads to pixels in place. `rect` names the block by its upper
  // left corner alone, and all 64 values are written.
  VerticalFilterCore<sy>(from.phase_y, from.above, from.current, from.below, from.first, block);
  HorizontalFilterCore<sx>(from.phase_x, block);
}

template <int sx, int sy>
void CositedUpsampler<sx, sy>::UpsampleRegion(const RectAngle<int32_t>& rect,
                                              int32_t* block) const {
  const Source from = SourceOf(rect);
  VerticalCoFilterCore<sy>(from.phase_y, from.above, from.current, from.below, from.first, block);
  HorizontalCoFilterCore<sx>(from.phase_x, block);
}

using Vertical = void(int, Line*, Line*, Line*, int, int32_t*);
using Horizontal = void(int, int32_t*);
// The member templates are defined here, so code elsewhere can link only to the factors
// instantiated here.
template Vertical UpsamplerBase::VerticalFilterCore<1>;
template Vertical UpsamplerBase::VerticalFilterCore<2>;
template Vertical UpsamplerBase::VerticalFilterCore<3>;
template Vertical UpsamplerBase::VerticalFilterCore<4>;
template Horizontal UpsamplerBase::HorizontalFilterCore<1>;
template Horizontal UpsamplerBase::HorizontalFilterCore<2>;
template Horizontal UpsamplerBase::HorizontalFilterCore<3>;
template Horizontal UpsamplerBase::HorizontalFilterCore<4>;
template Vertical UpsamplerBase::VerticalCoFilterCore<1>;
template Vertical UpsamplerBase::VerticalCoFilterCore<2>;
template Vertical UpsamplerBase::VerticalCoFilterCore<3>;
template Vertical UpsamplerBase::VerticalCoFilterCore<4>;
template Horizontal UpsamplerBase::HorizontalCoFilterCore<1>;
template Horizontal UpsamplerBase::HorizontalCoFilterCore<2>;
template Horizontal UpsamplerBase::HorizontalCoFilterCore<3>;
template Horizontal UpsamplerBase::HorizontalCoFilterCore<4>;

VORKEL_INSTANTIATE_RESAMPLERS(Upsampler);
VORKEL_INSTANTIATE_RESAMPLERS(CositedUpsampler);

}  // namespace vorkel
