#pragma once

#include <array>

#include "vorkel/colortrafo/colortrafo.hpp"

namespace vorkel {

class Frame;
class LSColorTrafo;

// The reversible colour transformation that a JPEG-LS marker defines: each of three components is
// corrected in turn by a weighted sum of the other two, modulo MAXTRANS + 1.
// Exists for uint8_t and uint16_t samples.
template <typename External, int count>
class LSLosslessTrafo : public ColorTrafo {
 public:
  static_assert(count == 3);

  LSLosslessTrafo(Environ* env, int32_t dc, int32_t max, int32_t rdc, int32_t rmax, int32_t odc,
                  int32_t omax);
  ~LSLosslessTrafo() override;

  // The marker must name each of the frame's first three components once.
  void InstallMarker(const LSColorTrafo* marker, const Frame* frame);

  void RGB2YCbCr(const RectAngle<int32_t>& rect, const ImageBitMap* const* source,
                 int32_t** target) override;
  void LDRRGB2YCbCr(const RectAngle<int32_t>& rect, const ImageBitMap* const* source,
                    int32_t** target) override {
    LSLosslessTrafo::RGB2YCbCr(rect, source, target);
  }
  // Raises ErrorInvalidRequest.
  void RGB2RGB(const RectAngle<int32_t>&, const ImageBitMap* const*, int32_t**) override;
  // Nothing is lost, so the residual is neutral.
  void RGB2Residual(const RectAngle<int32_t>&, const ImageBitMap* const*, int32_t**,
                    int32_t** residual) override;
  void YCbCr2RGB(const RectAngle<int32_t>& rect, const ImageBitMap* const* dest, int32_t** source,
                 int32_t**) override;
  int PixelTypeOf() const override { return kPixelTypeOf<External>; }

  virtual int FractionalLBitsOf() const { return 0; }
  virtual int FractionalRBitsOf() const { return 0; }

 private:
  struct Step {
    uint8_t component = 0;
    uint8_t shift = 0;
    bool centered = true;  // else it becomes a difference, stored with half the modulus added
    std::array<int32_t, 2> weights{};  // of the other two steps' components
  };

  int32_t CorrectionOf(int step, const std::array<int32_t, count>& values) const;
  int32_t OffsetOf(const Step& step) const { return step.centered ? 0 : modulus_ >> 1; }
  int32_t Wrap(int32_t value) const;

  std::array<Step, count> steps_{{{0}, {1}, {2}}};
  int32_t modulus_ = 0;
  int32_t near_ = 0;
};

}  // namespace vorkel
