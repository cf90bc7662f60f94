/*
 * Collects full-size lines in a sliding window for the subsampling filters. The caller extends the
 * window, fills it block by block with DefineRegion, learns from GetCollectedBlocks which output
 * blocks are ready, and after filtering lets go of the lines with RemoveBlocks. reach_ is the one
 * extra line above and below a block that is kept for the interpolating filters.
 */
#include "vorkel/upsampling/downsamplerbase.hpp"

#include <algorithm>

#include "tools/report.hpp"
#include "upsampling/factory.hpp"

namespace vorkel {

constexpr char kSource[] = "upsampling/downsamplerbase";

DownsamplerBase* DownsamplerBase::CreateDownsampler(Environ* env, int sx, int sy, uint32_t width,
                                                    uint32_t height, bool interpolate) {
  if (!areFactors(sx, sy)) FailIn(env, ErrorUnsupportedFeature, kFactoryName, kBadFactor);
  return interpolate
             ? CreateResampler<DownsamplerBase, InterDownsampler>(env, sx, sy, width, height)
             : CreateResampler<DownsamplerBase, Downsampler>(env, sx, sy, width, height);
}

// A line has a border sample in front and room behind the width for the mirror of 8 * sx samples.
DownsamplerBase::DownsamplerBase(Environ* env, int sx, int sy, uint32_t width, uint32_t height,
                                 bool interpolate)
    : JKeeper(env),
      sx_(sx),
      sy_(sy),
      reach_(interpolate),
      width_(width),
      window_(env, size_t{width} + 8 * sx + 2) {
  PostImageHeight(height);
}

DownsamplerBase::~DownsamplerBase() = default;

void DownsamplerBase::SetBufferedRegion(const RectAngle<int32_t>& rect) {
  ExtendBufferedRegion(rect);
}

void DownsamplerBase::ExtendBufferedRegion(const RectAngle<int32_t>& rect) {
  window_.ExtendTo(int64_t{rect.max_y} + 1);
}

void DownsamplerBase::DefineRegion(int32_t bx, int32_t by, const int32_t* block) {
  const int64_t x = 8 * int64_t{bx};
  Line* line = window_.LineAt(8 * int64_t{by});
  if (!line || x < 0 || x >= width_) {
    Fail(ErrorOutOfRange, "DownsamplerBase::DefineRegion", kOutsideWindow);
  }
  for (int y = 0; y < 8 && line; ++y, line = line->next) {
    int32_t* samples = line->data + 1;
    std::copy_n(block + 8 * y, 8, samples + x);
    // The mirror lies behind the last sample, but on the first.
    for (int i = 0; x + 8 >= width_ && i < 8 * sx_; ++i) {
      // With width 10, samples 10, 11 and 12 repeat 9, 8 and 7. Sample 7 belongs to the block on
      // the left, which must therefore be defined first.
      samples[width_ + i] = samples[std::max<int64_t>(width_ - 1 - i, 0)];
    }
    // Has to follow the mirror: at width 1, samples[1] is itself a mirror copy.
    if (x == 0) samples[-1] = samples[1];
  }
}

void DownsamplerBase::RemoveBlocks(uint32_t by) {
  window_.DropBefore((int64_t{by} + 1) * 8 * sy_ - reach_);
}

// The last block column, (ceil(W / sx) + 7) / 8 - 1, is ceil(W / 8 sx) - 1; the last block row of
// the image, (ceil(H / sy) + 7) / 8 - 1, is ((H - 1) / sy) >> 3.
void DownsamplerBase::GetCollectedBlocks(RectAngle<int32_t>& blocks) const {
  const int64_t first = window_.FirstOf(), end = window_.EndOf();
  const int64_t top = first == 0 ? 0 : (first + reach_) / sy_ + 7;
  const int64_t bottom = end >= height_ ? (height_ - 1) / sy_ : (end - reach_) / sy_ - 8;
  blocks = {0, static_cast<int32_t>(top >> 3),
            static_cast<int32_t>((width_ + 8 * sx_ - 1) / (8 * sx_) - 1),
            static_cast<int32_t>(bottom >> 3)};
}

auto DownsamplerBase::SourceOf(int32_t bx, int32_t by) const -> Source {
  const int64_t x = int64_t{bx} * 8 * sx_, y = int64_t{by} * 8 * sy_;
  if (x < 0 || x >= width_ || y < window_.FirstOf() || y + reach_ > window_.EndOf()) {
    Fail(ErrorOutOfRange, "DownsamplerBase::DownsampleRegion", kOutsideWindow);
  }
  const Line *above = window_.LineAt(y - 1), *line = window_.LineAt(y);
  return {above ? above : line, line, 1 + x};
}

}  // namespace vorkel
