#pragma once

#include "vorkel/dct/dct.hpp"

namespace vorkel {

// The DCT of lossless coding: with steps of 1 the inverse gives the samples back exactly, less
// their fractional bits. That holds up to 2^16 with int and up to 2^26 with long long.
// Exists for a preshift of 0, 1 or 4 with either type; see IDCT for why long long.
template <int preshift, typename T, bool deadzone, bool optimize>
class LiftingDCT : public QuantizingDCT {
 public:
  explicit LiftingDCT(Environ* env) : QuantizingDCT(env) {}

  void DefineQuant(QuantizationTable* table) override { DefineSteps(*table, 0); }
  void TransformBlock(const int32_t* source, int32_t* target, int32_t dc_offset) override;
  void InverseTransformBlock(int32_t* target, const int32_t* source, int32_t dc_offset) override;
  int PreshiftOf() const override { return preshift; }

  // Halves round away from zero.
  int32_t Quantize(T value, int32_t multiplier, int index);
};

}  // namespace vorkel
