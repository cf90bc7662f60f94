#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace vorkel {

// Two's complement arithmetic, for values that hostile data can drive out of range.
template <std::signed_integral T>
constexpr T WrapAdd(T a, std::type_identity_t<T> b) {
  return static_cast<T>(std::make_unsigned_t<T>(a) + std::make_unsigned_t<T>(b));
}

template <std::signed_integral T>
constexpr T WrapSub(T a, std::type_identity_t<T> b) {
  return static_cast<T>(std::make_unsigned_t<T>(a) - std::make_unsigned_t<T>(b));
}

template <std::signed_integral T>
constexpr T WrapMul(T a, std::type_identity_t<T> b) {
  return static_cast<T>(std::make_unsigned_t<T>(a) * std::make_unsigned_t<T>(b));
}

// The size of `size` samples after subsampling by `factor`; 0 for a factor of 0.
constexpr uint32_t CeilDiv(uint32_t size, uint32_t factor) {
  return factor == 0 ? 0 : size / factor + (size % factor != 0);
}

// The largest sample of this many bits; beyond 31 bits, the largest that can be held.
constexpr int32_t MaxValueOf(int bits) {
  return bits >= 31 ? INT32_MAX : bits > 0 ? (1 << bits) - 1 : 0;
}

// IEEE 754 bit patterns as boxes store them. Patterns of NaNs decode as infinities, so no NaN
// enters from a stream, and a negative zero encodes as zero. The 64-bit pattern is an unsigned long
// long, which is not the type of uint64_t on the 64-bit targets, for the exported name.
float IEEEDecode(uint32_t bits);
double IEEEDecode(unsigned long long bits);
uint32_t IEEEEncode(float value);
uint64_t IEEEEncode(double value);

}  // namespace vorkel
