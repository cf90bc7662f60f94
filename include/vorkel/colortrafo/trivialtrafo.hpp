#pragma once

#include "vorkel/colortrafo/colortrafo.hpp"

namespace vorkel {

// Copies samples as they are. Floating-point samples travel in the blocks as their bit patterns.
//
// Exists for int32_t blocks with uint8_t or uint16_t samples of 1 to 4 components and with int32_t
// samples of 1, 3 or 4; and for float with float, of 1 or 3.
template <typename Internal, typename External, int count>
class TrivialTrafo : public ColorTrafo {
 public:
  TrivialTrafo(Environ* env, int32_t dc, int32_t max);
  ~TrivialTrafo() override;

  void RGB2YCbCr(const RectAngle<int32_t>& rect, const ImageBitMap* const* source,
                 int32_t** target) override;
  void LDRRGB2YCbCr(const RectAngle<int32_t>& rect, const ImageBitMap* const* source,
                    int32_t** target) override {
    RGB2YCbCr(rect, source, target);
  }
  void RGB2RGB(const RectAngle<int32_t>& rect, const ImageBitMap* const* source,
               int32_t** target) override {
    RGB2YCbCr(rect, source, target);
  }
  // Raises ErrorInvalidRequest.
  void RGB2Residual(const RectAngle<int32_t>&, const ImageBitMap* const*, int32_t**,
                    int32_t**) override;
  void YCbCr2RGB(const RectAngle<int32_t>& rect, const ImageBitMap* const* dest, int32_t** source,
                 int32_t**) override;
  int PixelTypeOf() const override { return kPixelTypeOf<External>; }

  virtual int FractionalLBitsOf() const { return 0; }
  virtual int FractionalRBitsOf() const { return 0; }
};

}  // namespace vorkel
