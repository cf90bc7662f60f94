/*
 * Turns 8x8 blocks of residual samples into the values stored for them, and back. Each component
 * has a quantizer, built on first use from the tables of the base and residual frames: either a
 * DCT, or, where that is bypassed, a single step size with optional noise shaping. Quantizing
 * first flattens the residual where the base image is busy, then transforms or divides it in
 * place. Dequantizing takes the matching path back, so both directions must see the same tables.
 * Bypassed samples are visited in 2x2 sub-blocks both ways, since noise shaping spreads its error
 * over neighbours that the decoder averages.
 */
#include "vorkel/control/residualblockhelper.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

#include "tools/report.hpp"
#include "vorkel/boxes/mergingspecbox.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/quantization.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "control/residualblockhelper";

constexpr int kMaxComponents = 4;

// The top-left samples of the 2x2 sub-blocks, and the samples of one.
constexpr int kSubBlocks[] = {0, 2, 4, 6, 16, 18, 20, 22, 32, 34, 36, 38, 48, 50, 52, 54};
constexpr int kCorners[] = {0, 1, 8, 9};

// With this many busy sub-blocks, the whole block is taken to be.
constexpr int kBusyBlock = 12;

template <typename Function>
int32_t MeanOf(const int32_t* samples, Function function) {
  // Starting at 2 rounds to the nearest integer: 1, 2, 2, 2 add up to 9 and give 2.
  int32_t sum = 2;
  for (const int i : kCorners) sum = WrapAdd(sum, function(samples[i]));
  return sum >> 2;
}

}  // namespace

ResidualBlockHelper::ResidualBlockHelper(Frame* base, Frame* residual)
    : JKeeper(base->EnvironOf()),
      base_(base),
      residual_(residual),
      max_error_(base->TablesOf()->MaxErrorOf()),
      quantizers_(base->EnvironOf()) {}

// The caller owns the result, and MakeQuantizer puts it into a unique_ptr at once.
DCT* ResidualBlockHelper::FindDCTFor(uint8_t component) const {
  return residual_->TablesOf()->BuildDCT(residual_->ComponentOf(component), base_->DepthOf(),
                                         residual_->HiddenPrecisionOf());
}

QuantizationTable* ResidualBlockHelper::FindQuantizationFor(uint8_t component) const {
  if (component >= residual_->DepthOf()) {
    Fail(ErrorMalformedStream, "ResidualBlockHelper::FindQuantizationFor",
         "Unable to find the specified residual quantization matrix in the legacy codestream.");
  }
  return residual_->TablesOf()->FindQuantizationTable(
      residual_->ComponentOf(component)->QuantizerOf());
}

auto ResidualBlockHelper::MakeQuantizer(uint8_t component) const -> Quantizer {
  const MergingSpecBox* specs = base_->TablesOf()->ResidualSpecsOf();
  if (!specs) return {};
  const int fraction =
      residual_->TablesOf()->FractionalColorBitsOf(base_->DepthOf(), residual_->isDCTBased());
  if (specs->RDCTProcessOf() != DCTType::Bypass) {
    return {std::unique_ptr<DCT>(FindDCTFor(component))};
  }

  // The single fractional bit of the reversible transformation is information, and must be kept.
  const auto step = static_cast<uint16_t>(FindQuantizationFor(component)->DeltasOf()[63]
                                          << (fraction > 1 ? fraction : 0));
  // QuantizeResidual divides by the step. Zero comes from a zero delta, or from a shift that moves
  // all its bits out of the sixteen kept: 4096 << 4 is 65536, which is stored as 0.
  if (step == 0) {
    Fail(ErrorOutOfRange, "ResidualBlockHelper::AllocateBuffers",
         "the step size of the residual is out of range");
  }
  return {nullptr, step, specs->isNoiseShapingEnabled()};
}

void ResidualBlockHelper::AllocateBuffers() {
  if (base_->DepthOf() > kMaxComponents) {
    Fail(ErrorOutOfRange, "ResidualBlockHelper::AllocateBuffers",
         "a residual has at most four components");
  }
  // Quantizers are appended in component order, so that the index is the component. Once all are
  // there, further calls do nothing.
  while (quantizers_.size() < base_->DepthOf()) {
    quantizers_.push_back(MakeQuantizer(static_cast<uint8_t>(quantizers_.size())));
  }
}

auto ResidualBlockHelper::QuantizerOf(uint8_t component) -> const Quantizer& {
  AllocateBuffers();
  if (component >= quantizers_.size()) {
    Fail(ErrorOutOfRange, "ResidualBlockHelper::QuantizerOf", "the residual has no such component");
  }
  return quantizers_[component];
}

// Both the mean and the mean square distance are rounded. Samples 10, 10, 10, 14 have mean 11,
// squares 1, 1, 1, 9, and variance 3.
int32_t ResidualBlockHelper::SubBlockVariance(const int32_t* samples) {
  const int32_t mean = MeanOf(samples, std::identity());
  return MeanOf(samples, [mean](int32_t sample) {
    return WrapMul(WrapSub(sample, mean), WrapSub(sample, mean));
  });
}

void ResidualBlockHelper::FillSubBlock(int32_t* samples, int32_t value) {
  for (const int i : kCorners) samples[i] = value;
}

void ResidualBlockHelper::FillBlock(int32_t* block, int32_t value) {
  std::fill_n(block, 64, value);
}

// Where the base image varies by more than the error allowed, nobody will see that error.
void ResidualBlockHelper::SuppressWhereBusy(const int32_t* base, int32_t* residual) const {
  int busy = 0;
  for (const int corner : kSubBlocks) {
    // The variance is a square, so the limit is squared as well: with an allowed error of 3 it
    // must exceed 16. Samples set to the level stand for a residual of zero, as QuantizeResidual
    // subtracts the level.
    if (SubBlockVariance(base + corner) <= (max_error_ + 1) * (max_error_ + 1)) continue;
    FillSubBlock(residual + corner, residual_->LevelOf());
    ++busy;
  }
  if (busy >= kBusyBlock) FillBlock(residual, residual_->LevelOf());
}

void ResidualBlockHelper::QuantizeResidual(const int32_t* base, int32_t* residual,
                                           uint8_t component, int32_t bx, int32_t by) {
  const auto& [transform, step, noise_shaping] = QuantizerOf(component);
  const int32_t level = residual_->LevelOf();
  if (base && max_error_ > 0) SuppressWhereBusy(base, residual);
  if (transform) {
    transform->TransformBlock(residual, residual, level);
    if (residual_->TablesOf()->Optimization()) {
      residual_->OptimizeDCTBlock(bx, by, component, transform.get(), residual);
    }
    return;
  }

  // Finishing one sub-block before the next keeps the carried error within the four samples that
  // DequantizeResidual averages, apart from what passes on to the next sub-block.
  int64_t carried = 0;  // what the samples so far have lost
  for (const int corner : kSubBlocks) {
    for (const int i : kCorners) {
      // With step 4 and noise shaping, four samples 3 above the level become 0, 1, 1, 1: the sums
      // are 3, 6, 5, 4 and the remainders 3, 2, 1, 0. Without shaping all four would be 0.
      // Remainders keep the sign of the value, so negative losses are carried too.
      const int64_t value = int64_t{residual[corner + i]} - level + (noise_shaping ? carried : 0);
      const int64_t quantized = value / step;
      if (std::abs(quantized) > level || !std::in_range<int16_t>(quantized)) {
        Fail(ErrorOutOfRange, "ResidualBlockHelper::QuantizeResidual",
             "Error residual is too large, try to increase the base layer quality");
      }
      carried = value % step;
      residual[corner + i] = static_cast<int32_t>(quantized);
    }
  }
}

void ResidualBlockHelper::DequantizeResidual(const int32_t*, int32_t* target, const int32_t* source,
                                             uint8_t component) {
  const Quantizer& quantizer = QuantizerOf(component);
  const int32_t level = residual_->LevelOf();
  // No source gives zeros, not the level, just as the inverse transforms do.
  if (!source) return FillBlock(target, 0);
  if (quantizer.transform) return quantizer.transform->InverseTransformBlock(target, source, level);

  const auto scaled = [&](int32_t sample) { return WrapMul(sample, quantizer.step); };
  for (const int corner : kSubBlocks) {
    const int32_t mean = MeanOf(source + corner, scaled);
    for (const int i : kCorners) {
      const int32_t value = scaled(source[corner + i]);
      // Values less than a step from their mean are taken for shaped noise and replaced by it. At
      // step 4, the values 0, 1, 1, 1 scale to 0, 4, 4, 4, whose rounded mean 3 restores the
      // samples of a flat sub-block. Larger differences are kept as detail.
      const bool is_noise =
          quantizer.noise_shaping && std::abs(int64_t{value} - mean) < quantizer.step;
      target[corner + i] = WrapAdd(level, is_noise ? mean : value);
    }
  }
}

}  // namespace vorkel
