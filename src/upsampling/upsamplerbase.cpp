/*
 * Keeps a sliding window of subsampled lines for the upsampling filters. SetBufferedImageRegion
 * turns a pixel rectangle into the blocks to supply, DefineRegion stores them with a border copy
 * at both ends of a line, and SourceOf finds the lines and phases for an output block.
 * DefineRegion counts in subsampled blocks, but GetCollectedBlocks and RemoveBlocks count in
 * output blocks.
 */
#include "vorkel/upsampling/upsamplerbase.hpp"

#include <algorithm>

#include "tools/report.hpp"
#include "upsampling/factory.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "upsampling/upsamplerbase";

// The two border copies, and room for a last block that overhangs.
constexpr uint32_t kLineMargin = 2 + 8;

// The subsampled blocks that pixels `first` to `last` need: the filters reach one sample further.
// The last block of `samples`, (samples + 7) / 8 - 1, is (samples - 1) >> 3: -1 for none.
void ToBlocks(int32_t& first, int32_t& last, int factor, int64_t samples) {
  const int reach = factor > 1;
  // Pixels 16 to 31 at factor 2 are samples 8 to 15, which is block 1; with the reach they need
  // blocks 0 to 2.
  first = std::max((first / factor - reach) >> 3, 0);
  last = static_cast<int32_t>(std::min<int64_t>((last / factor + reach) >> 3, (samples - 1) >> 3));
}

}  // namespace

UpsamplerBase* UpsamplerBase::CreateUpsampler(Environ* env, int sx, int sy, uint32_t width,
                                              uint32_t height, bool centered) {
  if (!areFactors(sx, sy)) FailIn(env, ErrorUnsupportedFeature, kFactoryName, kBadFactor);
  return centered ? CreateResampler<UpsamplerBase, Upsampler>(env, sx, sy, width, height)
                  : CreateResampler<UpsamplerBase, CositedUpsampler>(env, sx, sy, width, height);
}

UpsamplerBase::UpsamplerBase(Environ* env, int sx, int sy, uint32_t width, uint32_t height)
    : JKeeper(env),
      sx_(sx),
      sy_(sy),
      width_(CeilDiv(width, sx)),
      window_(env, width_ + kLineMargin) {
  PostImageHeight(height);
}

UpsamplerBase::~UpsamplerBase() = default;

void UpsamplerBase::PostImageHeight(uint32_t height) {
  // Height 0 leaves the bottom open, with room for INT32_MAX pixel lines.
  height_ = CeilDiv(height != 0 ? height : INT32_MAX, sy_);
  if (window_.EndOf() > height_) Rewind();
}

void UpsamplerBase::SetBufferedImageRegion(RectAngle<int32_t>& rect) {
  ToBlocks(rect.min_x, rect.max_x, sx_, width_);
  ToBlocks(rect.min_y, rect.max_y, sy_, height_);
  SetBufferedRegion(rect);
}

void UpsamplerBase::SetBufferedRegion(RectAngle<int32_t>& blocks) {
  const int64_t first = 8 * int64_t{blocks.min_y};
  // The window cannot grow upwards, so an earlier start empties it.
  if (first < window_.FirstOf()) window_.RestartAt(first);
  window_.DropBefore(first);
  // Tells the caller the first block row still to supply: row 3 if lines up to 23 are held. It has
  // to be taken after the drop and before the extension, as both can move the end.
  blocks.min_y = static_cast<int32_t>((window_.EndOf() + 7) >> 3);
  ExtendBufferedRegion(blocks);
}

void UpsamplerBase::ExtendBufferedRegion(const RectAngle<int32_t>& blocks) {
  // Stopping at height_ leaves the last line without a successor, and SourceOf then repeats it.
  window_.ExtendTo(std::min(8 * (int64_t{blocks.max_y} + 1), height_));
}

void UpsamplerBase::DefineRegion(int32_t bx, int32_t by, const int32_t* block) {
  const int64_t x = 8 * int64_t{bx};
  Line* line = window_.LineAt(8 * int64_t{by});
  if (!line || x < 0 || x >= width_) {
    Fail(ErrorOutOfRange, "UpsamplerBase::DefineRegion", kOutsideWindow);
  }
  for (int y = 0; y < 8 && line; ++y, line = line->next) {
    int32_t* samples = line->data + 1;
    std::copy_n(block + 8 * y, 8, samples + x);
    samples[-1] = samples[0];
    // Has to follow the copy, since an overhanging block writes here too: with width_ 10 the last
    // one fills samples 8 to 15.
    samples[width_] = samples[width_ - 1];
  }
}

void UpsamplerBase::RemoveBlocks(uint32_t by) {
  window_.DropBefore(8 * (int64_t{by} + 1) / sy_ - (sy_ > 1));
}

void UpsamplerBase::GetCollectedBlocks(RectAngle<int32_t>& blocks) const {
  const int64_t first = window_.FirstOf(), end = window_.EndOf();
  // The first line only serves as the one above. With factor 3 the next starts up to two pixels
  // before a block row does.
  const int64_t top = sy_ == 1 || first == 0 ? first : (first + 1) * sy_ + (sy_ == 3 ? 2 : 0);
  // Phase 0 gives the line below no weight, so (end - 1) * sy_ + 1 pixel rows are ready, and a
  // block needs eight. With sy_ 2, 8 lines make 15 rows and complete block row 0; 9 lines make 17
  // and complete row 1 too.
  const int64_t bottom = end < height_ ? (end - 1) * sy_ + 1 - 8 : height_ * sy_ - 1;
  blocks = {0, static_cast<int32_t>(top >> 3), static_cast<int32_t>((width_ * sx_ - 1) >> 3),
            static_cast<int32_t>(bottom >> 3)};
}

auto UpsamplerBase::SourceOf(const RectAngle<int32_t>& rect) const -> Source {
  const int32_t x = rect.min_x & ~7, y = rect.min_y & ~7;
  Line* current = window_.LineAt(y / sy_);
  if (!current || x < 0 || y < 0 || x / sx_ >= width_) {
    Fail(ErrorOutOfRange, "UpsamplerBase::UpsampleRegion", kOutsideWindow);
  }
  Line* above = window_.LineAt(y / sy_ - 1);
  // data[0] is the border copy, so for factors above 1 the last value points to the left
  // neighbour: pixel 8 at factor 2 gives index 4, which is sample 3. Factor 1 needs no neighbour
  // and starts on the sample itself.
  return {x % sx_,
          y % sy_,
          above ? above : current,
          current,
          current->next ? current->next : current,
          x / sx_ + (sx_ == 1)};
}

}  // namespace vorkel
