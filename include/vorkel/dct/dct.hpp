#pragma once

#include <array>
#include <cstdint>

#include "vorkel/tools/object.hpp"

namespace vorkel {

class QuantizationTable;

// 8x8 samples or coefficients, row by row.
using Block = std::array<int32_t, 64>;

// An 8x8 block transform together with the quantiser of one component. Nothing is clamped and
// nothing fails; what overflows wraps. Source and target may be the same block.
class DCT : public JKeeper {
 public:
  // The place of each coefficient in zig-zag order.
  static const int32_t ScanOrder[64];

  explicit DCT(Environ* env);
  virtual ~DCT();

  virtual void DefineQuant(QuantizationTable* table) = 0;
  // `dc_offset` is the level of the samples, without their fractional bits.
  virtual void TransformBlock(const int32_t* source, int32_t* target, int32_t dc_offset) = 0;
  // A null source gives zeros, not the level.
  virtual void InverseTransformBlock(int32_t* target, const int32_t* source, int32_t dc_offset) = 0;
  virtual double EstimateCriticalSlope() = 0;
  // The last block's coefficients before quantisation, if the instance records them.
  virtual const int32_t* TransformedBlockOf() const = 0;
  virtual const int32_t* BucketSizes() const = 0;
  // The fractional bits of the samples.
  virtual int PreshiftOf() const = 0;
};

// What both families keep. Their instances take the same arguments: the fractional bits of the
// samples, the type of the arithmetic, whether AC coefficients get a dead zone, and whether they
// are recorded for TransformedBlockOf.
class QuantizingDCT : public DCT {
 public:
  double EstimateCriticalSlope() override { return 0.25; }
  const int32_t* TransformedBlockOf() const override { return TransformedBlock.data(); }
  const int32_t* BucketSizes() const override { return Buckets.data(); }
  const int32_t* MultipliersOf() const { return Multipliers.data(); }

 protected:
  using DCT::DCT;

  void DefineSteps(const QuantizationTable& table, int bucket_shift);
  // The coefficients, with `level` added to the first.
  Block Dequantize(const int32_t* source, int32_t level) const;

  Block Multipliers{};  // 2^30 / step
  Block Buckets{};
  Block TransformedBlock{};
};

}  // namespace vorkel
