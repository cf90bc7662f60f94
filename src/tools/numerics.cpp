/*
 * Converts floating-point values from and to their bit patterns, except that a decoded NaN becomes
 * an infinity of the same sign and a zero of either sign encodes as 0.
 */
#include "vorkel/tools/numerics.hpp"

#include <bit>
#include <cmath>
#include <limits>

namespace vorkel {
namespace {

template <typename Float, typename Bits>
Float Decode(Bits bits) {
  static_assert(std::numeric_limits<Float>::is_iec559);
  const auto value = std::bit_cast<Float>(bits);
  return std::isnan(value) ? std::copysign(std::numeric_limits<Float>::infinity(), value) : value;
}

}  // namespace

float IEEEDecode(uint32_t bits) { return Decode<float>(bits); }
double IEEEDecode(unsigned long long bits) { return Decode<double>(bits); }

// -0.0f compares equal to 0 and so gives 0, not 0x80000000.
uint32_t IEEEEncode(float value) { return value == 0 ? 0 : std::bit_cast<uint32_t>(value); }
uint64_t IEEEEncode(double value) { return value == 0 ? 0 : std::bit_cast<uint64_t>(value); }

}  // namespace vorkel
