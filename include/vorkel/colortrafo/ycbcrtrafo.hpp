#pragma once

#include "vorkel/colortrafo/integertrafo.hpp"
#include "vorkel/colortrafo/trivialtrafo.hpp"

namespace vorkel {

inline constexpr uint8_t ClippingFlag = 0x01;          // the output is clamped rather than wrapped
inline constexpr uint8_t OutputConversionFlag = 0x20;  // it is signed, as half-precision numbers
inline constexpr uint8_t MergingSpecFlag = 0x40;       // the base image passes its tables and C
inline constexpr uint8_t ResidualFlag = 0x80;          // a residual is merged into it

// The colour transformer of JPEG and JPEG XT, for blocks with four fractional bits.
//
// `ltrafo` is 1 for the identity and 2 for a matrix; `rtrafo` likewise, or 0 without a residual, or
// 4 for the reversible transformation. The instances that exist are listed in ycbcrtrafo.cpp.
template <typename External, int count, uint8_t flags, int ltrafo, int rtrafo>
class YCbCrTrafo : public IntegerTrafo {
 public:
  YCbCrTrafo(Environ* env, int32_t dc, int32_t max, int32_t rdc, int32_t rmax, int32_t odc,
             int32_t omax);
  ~YCbCrTrafo() override;

  void RGB2YCbCr(const RectAngle<int32_t>& rect, const ImageBitMap* const* source,
                 int32_t** target) override;
  // Reads bytes, and uses neither the tables nor the matrices that are installed.
  void LDRRGB2YCbCr(const RectAngle<int32_t>& rect, const ImageBitMap* const* source,
                    int32_t** target) override;
  void RGB2RGB(const RectAngle<int32_t>& rect, const ImageBitMap* const* source,
               int32_t** target) override;
  void RGB2Residual(const RectAngle<int32_t>& rect, const ImageBitMap* const* source,
                    int32_t** reconstructed, int32_t** residual) override;
  void YCbCr2RGB(const RectAngle<int32_t>& rect, const ImageBitMap* const* dest, int32_t** source,
                 int32_t** residual) override;
  int PixelTypeOf() const override { return kPixelTypeOf<External>; }

 private:
  TrivialTrafo<int32_t, External, count> copier_;
};

}  // namespace vorkel
