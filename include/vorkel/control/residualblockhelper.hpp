#pragma once

#include <array>
#include <memory>

#include "vorkel/dct/dct.hpp"

namespace vorkel {

class Frame;

// Quantises the residual blocks of JPEG XT: through a transform or sample by sample, as the merging
// specification says. A residual sample at half its range is no correction.
class ResidualBlockHelper : public JKeeper {
 public:
  ResidualBlockHelper(Frame* base, Frame* residual);

  Frame* ResidualFrameOf() const { return residual_; }

  // In place. `base` is the same block of the reconstructed base image, or null.
  void QuantizeResidual(const int32_t* base, int32_t* residual, uint8_t component, int32_t bx,
                        int32_t by);
  // A null source gives zeros.
  void DequantizeResidual(const int32_t*, int32_t* target, const int32_t* source,
                          uint8_t component);

  // Sets the quantisers up, once; the tables must be complete by then.
  void AllocateBuffers();
  // For the caller to own.
  DCT* FindDCTFor(uint8_t component) const;
  QuantizationTable* FindQuantizationFor(uint8_t component) const;

  // These take the top-left sample of 2x2 within a block.
  static int32_t SubBlockVariance(const int32_t* samples);
  static void FillSubBlock(int32_t* samples, int32_t value);
  static void FillBlock(int32_t* block, int32_t value);

 private:
  struct Quantizer {
    std::unique_ptr<DCT> transform;  // or else:
    uint16_t step = 1;
    bool noise_shaping = false;
  };

  Quantizer MakeQuantizer(uint8_t component) const;
  const Quantizer& QuantizerOf(uint8_t component);
  void SuppressWhereBusy(const int32_t* base, int32_t* residual) const;

  Frame* base_;
  Frame* residual_;
  uint8_t max_error_;
  EnvVector<Quantizer> quantizers_;
};

}  // namespace vorkel
