#include "vorkel/dct/deringer.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "vorkel/marker/frame.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {

// In steps of a sample: how far beyond a limit samples may always be pushed.
constexpr int64_t kLeastOvershoot = 31;

DeRinger::DeRinger(Frame* frame, DCT* dct)
    : JKeeper(frame->EnvironOf()),
      dct_(dct),
      unit_(1 << dct->PreshiftOf()),
      low_limit_(unit_ - 1),
      high_limit_(WrapMul(MaxValueOf(frame->HiddenPrecisionOf()), unit_)) {}

// The transform is asked for its DC step first, and for its preshift again only when a block is
// de-rung, as a host's own transform may observe.
void DeRinger::DeRing(const int32_t* source, int32_t* target, int32_t dc_offset) {
  const int32_t dc_step = std::max(dct_->BucketSizes()[0], unit_);
  // Copied before the first transform, which may write over the source.
  Block samples, clipped;
  int64_t sum = 0;
  int low = 0, high = 0;
  for (int i = 0; i < 64; ++i) {
    samples[i] = source[i];
    clipped[i] = source[i] <= low_limit_ ? -1 : source[i] >= high_limit_;
    low += clipped[i] < 0;
    high += clipped[i] > 0;
    sum += source[i];
  }
  dct_->TransformBlock(source, target, dc_offset);
  const auto none_or_all = [](int n) { return n == 0 || n == 64; };
  if (none_or_all(low) && none_or_all(high)) return;

  const int64_t most = std::max(2 * int64_t{dc_step}, kLeastOvershoot << dct_->PreshiftOf());
  Overshoot(samples, clipped, sum, most);
  Block smoothed, second;
  Smooth(smoothed.data(), samples.data(), clipped.data());
  Smooth(samples.data(), smoothed.data(), clipped.data());
  Smooth(smoothed.data(), samples.data(), clipped.data());

  dct_->TransformBlock(smoothed.data(), second.data(), dc_offset);
  target[0] = second[0];
  for (int i = 1; i < 64; ++i) {
    const int32_t most_in_class = MaxValueOf(
        static_cast<int>(std::bit_width(static_cast<uint32_t>(std::abs(int64_t{target[i]})))));
    target[i] = std::clamp(second[i], -most_in_class, most_in_class);
  }
}

// Pushes the clipped samples out by as much as the mean of the block lies within their limit, but
// by no more than `most`.
void DeRinger::Overshoot(Block& samples, const Block& clipped, int64_t sum, int64_t most) const {
  const auto high =
      static_cast<int32_t>(high_limit_ + std::min((64 * int64_t{high_limit_} - sum) >> 6, most));
  const auto low =
      static_cast<int32_t>(low_limit_ - std::min((sum - 64 * int64_t{low_limit_}) >> 6, most));
  for (int i = 0; i < 64; ++i) {
    if (clipped[i] != 0) samples[i] = clipped[i] > 0 ? high : low;
  }
}

void DeRinger::Smooth(int32_t* output, const int32_t* input, const int32_t* clipped) const {
  for (int i = 0; i < 64; ++i) {
    const int32_t center = output[i] = input[i];
    if (clipped[i] == 0) continue;
    const int x = i % 8, y = i / 8;
    const int64_t sum = 4 * int64_t{center} + input[i - (x > 0)] + input[i + (x < 7)] +
                        input[y > 0 ? i - 8 : i] + input[y < 7 ? i + 8 : i];
    output[i] = static_cast<int32_t>((sum + 4) >> 3);
    if (center <= low_limit_) {
      output[i] = std::min(output[i], low_limit_);
    } else if (center >= high_limit_) {
      output[i] = std::max(output[i], high_limit_);
    }
  }
}

}  // namespace vorkel
