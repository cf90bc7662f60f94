// A network of plane rotations, each made of three steps that change one value by a rounded
// multiple of another. Such a step can be undone exactly, however it rounds.

#include "vorkel/dct/liftingdct.hpp"

#include <algorithm>
#include <utility>

#include "dct/quantize.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

// tan(angle / 2) and sin(angle), with twelve fractional bits.
struct Angle {
  int32_t tangent, sine;
};

// With twelve fractional bits, 1697 is 0.414, the tangent of 22.5 degrees, and 2896 is 0.707, the
// sine of 45.
constexpr Angle kQuarterPi = {1697, 2896};
constexpr Angle kEighthPi = {815, 1567};
constexpr Angle kSixteenthPi = {403, 799};
constexpr Angle kThreeSixteenthsPi = {1243, 2276};

// Turns the values at places a and b by the angle, then flips the sign of b if asked to.
struct Rotation {
  int a, b;
  Angle angle;
  bool negate_b;
};

// Up to rounding, leaves (a + b) / sqrt(2) in a and (a - b) / sqrt(2) in b. The rotation alone
// would give b the opposite sign.
constexpr Rotation Butterfly(int a, int b) { return {a, b, kQuarterPi, true}; }

// clang-format off
constexpr std::array<Rotation, 13> kNetwork = {{
    Butterfly(0, 7), Butterfly(1, 6), Butterfly(2, 5), Butterfly(3, 4),
    Butterfly(0, 3), Butterfly(1, 2), {7, 4, kSixteenthPi, false}, {6, 5, kThreeSixteenthsPi, false},
    Butterfly(7, 6), Butterfly(5, 4),
    {0, 1, kQuarterPi, false}, {3, 2, kEighthPi, false}, {6, 5, kQuarterPi, false},
}};
// clang-format on

// Where the network leaves each frequency, and with which sign.
constexpr int kPlaces[8] = {0, 7, 3, 5, 1, 6, 2, 4};
constexpr int32_t kSigns[8] = {1, 1, 1, -1, -1, 1, -1, 1};

template <typename T>
T Product(int32_t constant, T value) {
  // Adding 2048, half of 4096, rounds to nearest: 1697 times 10 gives 4.
  return WrapAdd(WrapMul(value, constant), 2048) >> 12;
}

template <typename T>
void Rotate(std::array<T, 8>& x, const Rotation& by) {
  T &a = x[by.a], &b = x[by.b];
  // For a quarter pi, 10 and 0 go through b = -7 and a = 7, and the flip makes b 7. Each step
  // changes one value using only the other, which is what lets RotateBack recompute the same
  // product.
  a = WrapAdd(a, Product(by.angle.tangent, b));
  b = WrapSub(b, Product(by.angle.sine, a));
  a = WrapAdd(a, Product(by.angle.tangent, b));
  if (by.negate_b) b = WrapSub(T{0}, b);
}

template <typename T>
void RotateBack(std::array<T, 8>& x, const Rotation& by) {
  T &a = x[by.a], &b = x[by.b];
  // The steps of Rotate in reverse, with opposite signs. From 7 and 7, b becomes -7, a returns to
  // 10, b to 0, and a stays 10. Any other order would see different operands and round
  // differently.
  if (by.negate_b) b = WrapSub(T{0}, b);
  a = WrapSub(a, Product(by.angle.tangent, b));
  b = WrapAdd(b, Product(by.angle.sine, a));
  a = WrapSub(a, Product(by.angle.tangent, b));
}

template <typename T, typename Out>
void Forward(const int32_t* source, Out* target, ptrdiff_t stride, int shift) {
  std::array<T, 8> x;
  // The preshift is taken off here, before the rotations, so the coefficients do not contain it.
  for (int i = 0; i < 8; ++i) x[i] = source[i * stride] >> shift;
  for (const Rotation& rotation : kNetwork) Rotate(x, rotation);
  for (int k = 0; k < 8; ++k) {
    target[k * stride] = static_cast<Out>(WrapMul(x[kPlaces[k]], kSigns[k]));
  }
}

template <typename T>
void Inverse(const int32_t* source, int32_t* target, ptrdiff_t stride, int shift) {
  std::array<T, 8> x;
  for (int k = 0; k < 8; ++k) x[kPlaces[k]] = WrapMul(source[k * stride], kSigns[k]);
  // The network must be run from its end, because later rotations work on the results of earlier
  // ones. Signs and places are undone first, as Forward applied them last.
  for (size_t i = kNetwork.size(); i-- > 0;) RotateBack(x, kNetwork[i]);
  for (int i = 0; i < 8; ++i) target[i * stride] = static_cast<int32_t>(x[i]) << shift;
}

// These two stay out of line, to be shared by all instances.
template <typename T>
[[gnu::noinline]] std::array<T, 64> ForwardBlock(const int32_t* source, int preshift,
                                                 int32_t level) {
  Block columns;
  std::array<T, 64> values;
  // Columns go first and rows second, and InverseBlock must do the opposite. Rounding makes the
  // two orders differ, and the exact inverse would be lost.
  for (int x = 0; x < 8; ++x) Forward<T>(source + x, &columns[x], 8, preshift);
  for (int y = 0; y < 8; ++y) Forward<T>(&columns[8 * y], &values[8 * y], 1, 0);
  values[0] = WrapSub(values[0], level);
  return values;
}

template <typename T>
[[gnu::noinline]] void InverseBlock(Block block, int preshift, int32_t* target) {
  // Undoes the rows in place on its own copy of the block, then the columns, where the preshift is
  // put back.
  for (int y = 0; y < 8; ++y) Inverse<T>(&block[8 * y], &block[8 * y], 1, 0);
  for (int x = 0; x < 8; ++x) Inverse<T>(&block[x], target + x, 8, preshift);
}

}  // namespace

template <int preshift, typename T, bool deadzone, bool optimize>
int32_t LiftingDCT<preshift, T, deadzone, optimize>::Quantize(T value, int32_t multiplier,
                                                              int index) {
  if constexpr (optimize) TransformedBlock[index] = static_cast<int32_t>(value);
  // Thirty bits are all there is to remove, those of the multiplier: unlike in IDCT, the values
  // have neither fractional bits nor a preshift left.
  return Quantized<30>(value, multiplier, -(value < 0), deadzone && index != 0);
}

template <int preshift, typename T, bool deadzone, bool optimize>
void LiftingDCT<preshift, T, deadzone, optimize>::TransformBlock(const int32_t* source,
                                                                 int32_t* target,
                                                                 int32_t dc_offset) {
  // Both passes together make the DC coefficient eight times the mean, so an offset of 128 becomes
  // 1024. The source is read completely before the target is written.
  const auto values = ForwardBlock<T>(source, preshift, dc_offset << 3);
  for (int i = 0; i < 64; ++i) target[i] = Quantize(values[i], Multipliers[i], i);
}

template <int preshift, typename T, bool deadzone, bool optimize>
void LiftingDCT<preshift, T, deadzone, optimize>::InverseTransformBlock(int32_t* target,
                                                                        const int32_t* source,
                                                                        int32_t dc_offset) {
  // The level needs no preshift, since InverseBlock applies that to the finished samples. A
  // missing source gives zeros without the offset.
  if (source) return InverseBlock<T>(Dequantize(source, dc_offset << 3), preshift, target);
  std::fill_n(target, 64, 0);
}

VORKEL_INSTANTIATE_QUANTIZERS(LiftingDCT, 0, int32_t);
VORKEL_INSTANTIATE_QUANTIZERS(LiftingDCT, 1, int32_t);
VORKEL_INSTANTIATE_QUANTIZERS(LiftingDCT, 4, int32_t);
// In 32 bits, a product with 2896 wraps once the value passes about 741000. The 64-bit variants
// leave room for larger samples.
VORKEL_INSTANTIATE_QUANTIZERS(LiftingDCT, 0, long long);
VORKEL_INSTANTIATE_QUANTIZERS(LiftingDCT, 1, long long);
VORKEL_INSTANTIATE_QUANTIZERS(LiftingDCT, 4, long long);

}  // namespace vorkel
