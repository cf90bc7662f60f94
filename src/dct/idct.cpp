// The factorisation of Loeffler, Ligtenberg and Moschytz. Values are unsigned, so that they wrap.

#include "vorkel/dct/idct.hpp"

#include <algorithm>

#include "dct/quantize.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

// Constants are multiples of 1/512: 277 stands for 0.541.
constexpr int kConstantBits = 9;
// Each pass scales by the square root of eight.
constexpr int kValueBits = kConstantBits + 3;

template <typename T>
using Vector = std::array<std::make_unsigned_t<T>, 8>;

template <typename U>
int32_t Descale(U value, int bits) {
  // The value is made signed again before the shift, so that negative numbers keep their sign.
  // With 9 bits, 700 gives 1 and -700 gives -1.
  const int64_t wide = static_cast<std::make_signed_t<U>>(value);
  return static_cast<int32_t>(WrapAdd(wide, int64_t{1} << (bits - 1)) >> bits);
}

// The two rotations below are their own transposes, and so serve both directions.

template <typename U>
std::array<U, 2> RotateEven(U a, U b) {
  // Yields 669a + 277b and 277a - 669b with three multiplications instead of four. The matrix is
  // symmetric, which is why Inverse can use it unchanged.
  const U shared = 277 * (a + b);
  return {shared + 392 * a, shared - 946 * b};
}

template <typename U>
std::array<U, 4> RotateOdd(U a, U b, U c, U d) {
  // Shared products bring sixteen multiplications down to nine. The first output, for instance, is
  // 710a + 602b + 402c + 141d. Inputs and outputs belong to frequencies 1, 3, 5 and 7 in the
  // inverse and forward direction respectively.
  const U ad = 461 * (a + d), bc = 1312 * (b + c), all = 602 * (a + b + c + d);
  const U bd = all - 1004 * (b + d), ac = all - 200 * (a + c);
  return {769 * a - ad + ac, 1573 * b - bc + bd, 1051 * c - bc + ac, 153 * d - ad + bd};
}

// Outputs 0 and 4 carry no constant, and so no fractional bits.
template <typename T>
Vector<T> Forward(const int32_t* x, ptrdiff_t stride) {
  using U = std::make_unsigned_t<T>;
  // Sums of mirrored samples hold the even frequencies, differences the odd ones.
  U sum[4], difference[4];
  for (int i = 0; i < 4; ++i) {
    sum[i] = static_cast<U>(WrapAdd(x[i * stride], x[(7 - i) * stride]));
    difference[i] = static_cast<U>(WrapSub(x[i * stride], x[(7 - i) * stride]));
  }
  const U outer = sum[0] + sum[3], inner = sum[1] + sum[2];
  const auto even = RotateEven<U>(sum[0] - sum[3], sum[1] - sum[2]);
  const auto odd = RotateOdd(difference[0], difference[1], difference[2], difference[3]);
  return {outer + inner, odd[0], even[0], odd[1], outer - inner, odd[2], even[1], odd[3]};
}

template <typename T>
void Inverse(const int32_t* source, int32_t* target, ptrdiff_t stride, int descale) {
  using U = std::make_unsigned_t<T>;
  Vector<T> y;
  // All inputs are copied before any output is written, since InverseBlock runs its rows in place.
  for (int i = 0; i < 8; ++i) y[i] = static_cast<U>(source[i * stride]);
  // Frequencies 0 and 4 meet no constant, so they are shifted to the scale of the rotated values
  // before being added to them.
  const U outer = (y[0] + y[4]) << kConstantBits, inner = (y[0] - y[4]) << kConstantBits;
  const auto rotated = RotateEven(y[2], y[6]);
  const U even[] = {outer + rotated[0], inner + rotated[1], inner - rotated[1], outer - rotated[0]};
  const auto odd = RotateOdd(y[1], y[3], y[5], y[7]);
  for (int i = 0; i < 4; ++i) {
    target[i * stride] = Descale<U>(even[i] + odd[i], descale);
    target[(7 - i) * stride] = Descale<U>(even[i] - odd[i], descale);
  }
}

// These two stay out of line, to be shared by all instances.
// `level` is what is taken off the sum of all samples.
template <typename T>
[[gnu::noinline]] std::array<T, 64> ForwardBlock(const int32_t* source, int32_t level) {
  Block columns;
  for (int x = 0; x < 8; ++x) {
    const Vector<T> column = Forward<T>(source + x, 8);
    for (int k = 0; k < 8; ++k) {
      // The first pass is rounded back to integers, so that the second starts with no fractional
      // bits. Outputs 0 and 4 have none to remove.
      columns[8 * k + x] =
          k % 4 == 0 ? static_cast<int32_t>(column[k]) : Descale(column[k], kConstantBits);
    }
  }
  std::array<T, 64> values;
  for (int y = 0; y < 8; ++y) {
    Vector<T> row = Forward<T>(&columns[8 * y], 1);
    // The level must go before the shift below, while row[0] is still the plain sum. A flat block
    // of 130 with an offset of 128 and no preshift sums to 8320, less 8192 leaves 128.
    if (y == 0) row[0] -= level;
    for (int k = 0; k < 8; ++k) {
      // Brings outputs 0 and 4 to the same nine fractional bits as the others, so that Quantize
      // can treat all 64 alike.
      values[8 * y + k] = static_cast<T>(k % 4 == 0 ? row[k] << kConstantBits : row[k]);
    }
  }
  return values;
}

template <typename T>
[[gnu::noinline]] void InverseBlock(Block block, int32_t* target) {
  // The block is a copy and serves as scratch space. Rows drop only the constant bits; columns
  // also drop three more, for the factor of eight that both passes build up.
  for (int y = 0; y < 8; ++y) Inverse<T>(&block[8 * y], &block[8 * y], 1, kConstantBits);
  for (int x = 0; x < 8; ++x) Inverse<T>(&block[x], target + x, 8, kValueBits);
}

}  // namespace

template <int preshift, typename T, bool deadzone, bool optimize>
int32_t IDCT<preshift, T, deadzone, optimize>::Quantize(T value, int32_t multiplier, int index) {
  // Keeps the coefficient as it was before quantization, without the fractional bits but with the
  // preshift still in it.
  if constexpr (optimize) TransformedBlock[index] = static_cast<int32_t>(value >> kValueBits);
  // The product has 30 fractional bits from the multiplier, kValueBits from the transform, and the
  // preshift. The DC coefficient never gets a dead zone.
  return Quantized<30 + kValueBits + preshift>(value, multiplier, value > 0,
                                               deadzone && index != 0);
}

template <int preshift, typename T, bool deadzone, bool optimize>
void IDCT<preshift, T, deadzone, optimize>::TransformBlock(const int32_t* source, int32_t* target,
                                                           int32_t dc_offset) {
  // The sum of 64 samples contains the offset 64 times, hence the 6. The source is fully read
  // before the target is written, so both may be the same block, as in QuantizeResidual.
  const auto values = ForwardBlock<T>(source, dc_offset << (6 + preshift));
  for (int i = 0; i < 64; ++i) target[i] = Quantize(values[i], Multipliers[i], i);
}

template <int preshift, typename T, bool deadzone, bool optimize>
void IDCT<preshift, T, deadzone, optimize>::InverseTransformBlock(int32_t* target,
                                                                  const int32_t* source,
                                                                  int32_t dc_offset) {
  // The DC coefficient of a flat block is eight times its sample, hence the 3. Without a source
  // the target becomes zero, and the offset is not added.
  if (source) return InverseBlock<T>(Dequantize(source, dc_offset << (3 + preshift)), target);
  std::fill_n(target, 64, 0);
}

// The template bodies live here, so a further pair of preshift and type needs its own line.
VORKEL_INSTANTIATE_QUANTIZERS(IDCT, 0, int32_t);
VORKEL_INSTANTIATE_QUANTIZERS(IDCT, 1, int32_t);
VORKEL_INSTANTIATE_QUANTIZERS(IDCT, 4, int32_t);
VORKEL_INSTANTIATE_QUANTIZERS(IDCT, 4, long long);

}  // namespace vorkel
