#pragma once

#include <array>

#include "vorkel/boxes/box.hpp"
#include "vorkel/boxes/decorrelationtype.hpp"

namespace vorkel {

// The small boxes that a merging specification is made of. Their setters raise ErrorOutOfRange for
// a value that the box could not be read back with, and for a component above 3.

// What a query for a table index answers when there is no table.
inline constexpr uint8_t kNoTable = 255;

// The extra bits of precision that refinement scans add.
class RefinementSpecBox : public Box {
 public:
  static constexpr uint32_t kType = FourCC("RSPC");

  RefinementSpecBox(Environ* env, Box*& list) : Box(env, list, kType) {}

  bool ParseBoxContent(ByteStream* stream, uint64_t size) override;
  bool CreateBoxContent(MemoryStream* stream) override;

  void DefineBaseRefinementScans(uint8_t count);
  void DefineResidualRefinementScans(uint8_t count);
  uint8_t BaseRefinementScansOf() const { return base_; }
  uint8_t ResidualRefinementScansOf() const { return residual_; }

 private:
  static constexpr uint8_t kMaxScans = 4;

  uint8_t base_ = 0, residual_ = 0;
};

// Base of the boxes that name a table for each component.
class TableIndexBox : public Box {
 protected:
  using Box::Box;

  // Both raise ErrorOutOfRange for a component above 3, naming `object` and `source`.
  void DefineIndex(uint8_t component, uint8_t index, const char* object, const char* source);
  uint8_t IndexOf(uint8_t component, const char* object, const char* source) const;

  uint16_t indices_ = 0;  // four bits each, component 0 on top

 private:
  int ShiftOf(uint8_t component, const char* object, const char* source) const;
};

// The look-up tables of one step.
class NonlinearTrafoBox : public TableIndexBox {
 public:
  NonlinearTrafoBox(Environ* env, Box*& list, uint32_t type) : TableIndexBox(env, list, type) {}

  bool ParseBoxContent(ByteStream* stream, uint64_t size) override;
  bool CreateBoxContent(MemoryStream* stream) override;

  void DefineTransformationIndex(uint8_t component, uint8_t index);
  uint8_t TransformationIndexOf(uint8_t component) const;
};

// How the merged samples become the output.
class OutputConversionBox : public TableIndexBox {
 public:
  static constexpr uint32_t kType = FourCC("OCON");

  OutputConversionBox(Environ* env, Box*& list) : TableIndexBox(env, list, kType) {}

  bool ParseBoxContent(ByteStream* stream, uint64_t size) override;
  bool CreateBoxContent(MemoryStream* stream) override;

  void DefineResidualBits(uint8_t bits);
  void DefineLossless(bool lossless) { lossless_ = lossless; }
  void DefineOutputConversion(bool to_half_float) { conversion_ = to_half_float; }
  void DefineClipping(bool clipping) { clipping_ = clipping; }
  void DefineOutputConversionTable(uint8_t component, uint8_t index);

  uint8_t ResidualBitsOf() const { return residual_bits_; }
  bool isLossless() const { return lossless_; }
  bool usesOutputConversion() const { return conversion_; }
  bool usesClipping() const { return clipping_; }
  uint8_t OutputConversionLookupOf(uint8_t component) const;

 private:
  static constexpr uint8_t kMaxResidualBits = 8;

  uint8_t residual_bits_ = 0;
  bool lossless_ = false, conversion_ = false, clipping_ = true, lookup_ = false;
};

// The block transform of the base image or of the residual.
class DCTBox : public Box {
 public:
  enum class DCTType : uint8_t { Regular = 0, Lossless = 2, Bypass = 3 };

  using Box::Box;

  bool ParseBoxContent(ByteStream* stream, uint64_t size) override;
  bool CreateBoxContent(MemoryStream* stream) override;

  void DefineDCT(DCTType type);
  void DefineNoiseShaping(bool enable) { noise_shaping_ = enable; }
  DCTType DCTTypeOf() const { return dct_; }
  bool isNoiseShapingEnabled() const { return noise_shaping_; }

 private:
  DCTType dct_ = DCTType::Regular;
  bool noise_shaping_ = false;
};

using DCTType = DCTBox::DCTType;

// The colour transformation of one step.
class ColorTrafoBox : public Box {
 public:
  using Box::Box;

  bool ParseBoxContent(ByteStream* stream, uint64_t size) override;
  bool CreateBoxContent(MemoryStream* stream) override;

  void DefineTransformationIndex(DecorrelationType type);
  DecorrelationType TransformationIndexOf() const { return DecorrelationType{index_}; }

 private:
  uint8_t index_ = 0;
};

// How the alpha channel is to be composited.
class AlphaBox : public Box {
 public:
  static constexpr uint32_t kType = FourCC("AMUL");

  enum class Method : uint8_t {
    Opaque = 0,
    Regular = 1,
    Premultiplied = 2,
    MatteRemoval = 3,
    Undefined = 255
  };

  AlphaBox(Environ* env, Box*& list) : Box(env, list, kType) {}

  bool ParseBoxContent(ByteStream* stream, uint64_t size) override;
  bool CreateBoxContent(MemoryStream* stream) override;

  void SetCompositingMethod(Method method);
  Method CompositingMethodOf() const { return method_; }

  // Only components 0 to 2 have a matte colour; the others are ignored and read as 0.
  void SetMatteColor(uint8_t component, uint32_t value) {
    if (component < matte_.size()) matte_[component] = value;
  }
  uint32_t MatteColorOf(uint8_t component) const {
    return component < matte_.size() ? matte_[component] : 0;
  }

 private:
  static constexpr uint8_t kLastMethod = 3;

  Method method_ = Method::Regular;
  std::array<uint32_t, 3> matte_{};
};

}  // namespace vorkel
