/*
 * Holds the scan order of coefficients and prepares the tables that quantizing transforms share:
 * multipliers for dividing by a step, and buckets for multiplying back.
 */
#include "vorkel/dct/dct.hpp"

#include "vorkel/marker/quantization.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {

// clang-format off
const int32_t DCT::ScanOrder[64] = {
     0,  1,  8, 16,  9,  2,  3, 10, 17, 24, 32, 25, 18, 11,  4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,  6,  7, 14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};
// clang-format on

DCT::DCT(Environ* env) : JKeeper(env) {}

DCT::~DCT() = default;

void QuantizingDCT::DefineSteps(const QuantizationTable& table, int bucket_shift) {
  for (size_t i = 0; i < Buckets.size(); ++i) {
    const uint16_t step = table.DeltasOf()[i];
    // Only the buckets include the shift. The multiplier is 2^30 / step: step 16 gives 67108864,
    // but step 3 gives 357913952, not 357913941, due to single precision. A zero step avoids the
    // division.
    Buckets[i] = step << bucket_shift;
    // Divided in single precision: quantised values depend on its rounding.
    Multipliers[i] = step == 0 ? INT32_MAX : static_cast<int32_t>(double{0x1p30f / step} + 0.5);
  }
}

Block QuantizingDCT::Dequantize(const int32_t* source, int32_t level) const {
  Block block;
  for (size_t i = 0; i < block.size(); ++i) block[i] = WrapMul(source[i], Buckets[i]);
  // The level is added after scaling, so callers pass it in units of the DC coefficient.
  block[0] = WrapAdd(block[0], level);
  return block;
}

}  // namespace vorkel
