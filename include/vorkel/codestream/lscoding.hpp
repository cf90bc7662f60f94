#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "vorkel/tools/numerics.hpp"

// The arithmetic that the LUT scan coder takes from JPEG-LS (ITU-T T.87). Both are small values,
// which a loop copies into locals.
namespace vorkel {

class Thresholds;

// The constants of a scan, named as in T.87.
struct LSParameters {
  LSParameters() = default;
  LSParameters(const Thresholds& thresholds, int32_t tolerance);

  // The sample for a prediction and a quantised error, which is taken modulo the range.
  int32_t Reconstruct(int32_t prediction, int32_t error) const {
    int32_t sample = WrapAdd(prediction, WrapMul(error, step));
    if (static_cast<uint32_t>(sample) <= static_cast<uint32_t>(maxval)) [[likely]] {
      return sample;
    }
    if (sample < -near) sample += range * step;
    if (sample > maxval + near) sample -= range * step;
    return std::clamp(sample, 0, maxval);
  }

  int32_t near = 0;
  int32_t step = 1;  // 2 NEAR + 1
  int32_t maxval = 0;
  int32_t range = 1;
  int32_t qbpp = 1;
  int32_t escape_prefix = 0;  // LIMIT - qbpp - 1
  int32_t t1 = 0, t2 = 0, t3 = 0;
  int32_t reset = 0;
};

// The error statistics N and A of one context, and the Golomb parameter k that follows from them.
// A sample is coded with the k of eleven updates ago.
class GolombStatistics {
 public:
  // What ParameterOf answers when no parameter fits.
  static constexpr uint32_t kOutOfBounds = 16;

  GolombStatistics() = default;
  explicit GolombStatistics(const LSParameters& parameters);

  uint32_t ParameterOf() const { return queue_ & ((1 << kBitsPerEntry) - 1); }

  void Update(int32_t error, int32_t reset) {
    Enqueue();
    a_ = static_cast<int32_t>(a_ + std::abs(int64_t{error}));
    Count(reset);
  }

  // Whether k is 0 and stays so for as long as the errors are 0.
  bool isQuiet() const { return queue_ == 0 && a_ <= n_; }

  // As many updates with an error of 0, while isQuiet.
  void UpdateQuietly(uint32_t count, int32_t reset) {
    while (int64_t{n_} + count > reset && count > 0) {
      const int32_t unhalved = std::max(reset - n_, 0);
      n_ += unhalved;
      Count(reset);
      count -= static_cast<uint32_t>(unhalved + 1);
    }
    n_ += static_cast<int32_t>(count);
  }

 private:
  static constexpr int kDelay = 11;
  static constexpr int kBitsPerEntry = 5;

  void Enqueue() {
    // The least k with N << k >= A. A loop would end unpredictably; nothing waits for the division.
    const uint32_t quotient =
        static_cast<uint32_t>(std::max(a_, 1) - 1) / static_cast<uint32_t>(n_);
    const uint64_t k = std::min<uint32_t>(std::bit_width(2 * quotient + 1) - 1, kOutOfBounds);
    queue_ = queue_ >> kBitsPerEntry | k << (kBitsPerEntry * (kDelay - 1));
  }

  void Count(int32_t reset) {
    if (n_ >= reset) {
      a_ >>= 1;
      n_ >>= 1;
    }
    ++n_;
  }

  int32_t n_ = 1;
  int32_t a_ = 0;
  uint64_t queue_ = 0;  // the parameters to come, the next one in the lowest bits
};

}  // namespace vorkel
