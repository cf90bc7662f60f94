#pragma once

#include "vorkel/dct/dct.hpp"

namespace vorkel {

// The DCT of lossy coding, in fixed point with constants of nine fractional bits.
// Exists for a preshift of 0, 1 or 4 with int, and of 4 with long long. The wide instances are
// named long long, not int64_t, which is long on LP64 targets and would mangle otherwise.
template <int preshift, typename T, bool deadzone, bool optimize>
class IDCT : public QuantizingDCT {
 public:
  explicit IDCT(Environ* env) : QuantizingDCT(env) {}

  void DefineQuant(QuantizationTable* table) override { DefineSteps(*table, preshift); }
  void TransformBlock(const int32_t* source, int32_t* target, int32_t dc_offset) override;
  void InverseTransformBlock(int32_t* target, const int32_t* source, int32_t dc_offset) override;
  int PreshiftOf() const override { return preshift; }

  // `value` has twelve more fractional bits than the samples. Halves round up.
  int32_t Quantize(T value, int32_t multiplier, int index);
};

}  // namespace vorkel
