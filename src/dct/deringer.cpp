#include "vorkel/dct/deringer.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <numeric>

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

void DeRinger::DeRing(const int32_t* source, int32_t* target, int32_t dc_offset) {
  Block clipped;
  std::transform(source, source + 64, clipped.begin(), [this](int32_t sample) {
    return sample <= low_limit_ ? -1 : sample >= high_limit_;
  });
  if (std::ranges::count(clipped, clipped[0]) == 64) {
    return dct_->TransformBlock(source, target, dc_offset);
  }

  Block samples = Overshoot(source, clipped), smoothed;
  Smooth(smoothed.data(), samples.data(), clipped.data());
  Smooth(samples.data(), smoothed.data(), clipped.data());
  Smooth(smoothed.data(), samples.data(), clipped.data());

  dct_->TransformBlock(source, target, dc_offset);
  dct_->TransformBlock(smoothed.data(), smoothed.data(), dc_offset);
  target[0] = smoothed[0];
  for (int i = 1; i < 64; ++i) {
    const int32_t most = MaxValueOf(
        static_cast<int>(std::bit_width(static_cast<uint32_t>(std::abs(int64_t{target[i]})))));
    target[i] = std::clamp(smoothed[i], -most, most);
  }
}

// Pushes the clipped samples out by as much as the mean of the block lies within their limit.
Block DeRinger::Overshoot(const int32_t* source, const Block& clipped) const {
  const int64_t sum = std::accumulate(source, source + 64, int64_t{0});
  const int64_t most = std::max(2 * int64_t{dct_->BucketSizes()[0]}, kLeastOvershoot * unit_);
  const auto high =
      static_cast<int32_t>(high_limit_ + std::min((64 * int64_t{high_limit_} - sum) >> 6, most));
  const auto low =
      static_cast<int32_t>(low_limit_ - std::min((sum - 64 * int64_t{low_limit_}) >> 6, most));
  Block samples;
  for (int i = 0; i < 64; ++i) {
    samples[i] = clipped[i] > 0 ? high : clipped[i] < 0 ? low : source[i];
  }
  return samples;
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
