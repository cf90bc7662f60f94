#pragma once

#include "vorkel/boxes/parametrictonemappingbox.hpp"
#include "vorkel/boxes/specboxes.hpp"
#include "vorkel/boxes/superbox.hpp"

namespace vorkel {

// How a JPEG XT image, or its alpha channel, is merged from the base image and the residual.
// It has at most one sub-box for each step, and any number of curves and matrices for them to use.
//
// The steps are named by letters. The base image passes the L transformation, the L tables, the C
// transformation and the L2 tables; the residual the Q tables, the R transformation, the R tables,
// the D transformation and the R2 tables. P and S scale before and after the merge.
class MergingSpecBox : public SuperBox {
 public:
  using DecorrelationType = vorkel::DecorrelationType;

  static constexpr uint32_t kImageType = FourCC("SPEC");
  static constexpr uint32_t kAlphaType = FourCC("ASPC");

  // Registers with the name space that the tables keep for this type, one of the two above.
  MergingSpecBox(Tables* tables, Box*& list, uint32_t type);

  using SuperBox::CreateBox;
  Box* CreateBox(Box*& list, uint32_t type) override;
  void AcknowledgeBox(Box* box, uint32_t type) override;

  // Without the sub-box in question a query answers 0, false (but true for clipping), Undefined or
  // kNoTable. A definition makes the sub-box, unless all it would hold is a count of 0.

  uint8_t HiddenBitsOf() const;
  uint8_t HiddenResidualBitsOf() const;
  void DefineHiddenBits(uint8_t bits);
  void DefineHiddenResidualBits(uint8_t bits);

  uint8_t ResidualBitsOf() const;
  bool isLossless() const;
  bool usesOutputConversion() const;
  bool usesClipping() const;
  uint8_t OutputConversionLookupOf(uint8_t component) const;
  void DefineResidualBits(uint8_t bits);
  void DefineLossless(bool lossless);
  void DefineOutputConversion(bool to_half_float);
  void DefineClipping(bool clipping);
  void DefineOutputConversionTable(uint8_t component, uint8_t index);

  DCTType LDCTProcessOf() const;
  DCTType RDCTProcessOf() const;
  bool isNoiseShapingEnabled() const;
  void DefineLDCTProcess(DCTType type);
  void DefineRDCTProcess(DCTType type);
  void DefineNoiseShaping(bool enable);

  DecorrelationType LTransformationOf() const { return TransformationOf(FourCC("LTRF")); }
  DecorrelationType CTransformationOf() const { return TransformationOf(FourCC("CTRF")); }
  DecorrelationType RTransformationOf() const { return TransformationOf(FourCC("RTRF")); }
  DecorrelationType DTransformationOf() const { return TransformationOf(FourCC("DTRF")); }
  DecorrelationType PTransformationOf() const { return TransformationOf(FourCC("STRF")); }
  void DefineLTransformation(DecorrelationType type) { DefineTransformation(FourCC("LTRF"), type); }
  void DefineCTransformation(DecorrelationType type) { DefineTransformation(FourCC("CTRF"), type); }
  void DefineRTransformation(DecorrelationType type) { DefineTransformation(FourCC("RTRF"), type); }
  void DefineDTransformation(DecorrelationType type) { DefineTransformation(FourCC("DTRF"), type); }
  void DefinePTransformation(DecorrelationType type) { DefineTransformation(FourCC("STRF"), type); }

  uint8_t LTableIndexOf(uint8_t c) const {
    return TableIndexOf(FourCC("LPTS"), c, "MergingSpecBox::LTableIndexOf");
  }
  uint8_t L2TableIndexOf(uint8_t c) const {
    return TableIndexOf(FourCC("CPTS"), c, "MergingSpecBox::L2TableIndexOf");
  }
  uint8_t QTableIndexOf(uint8_t c) const {
    return TableIndexOf(FourCC("QPTS"), c, "MergingSpecBox::QTableIndexOf");
  }
  uint8_t RTableIndexOf(uint8_t c) const {
    return TableIndexOf(FourCC("DPTS"), c, "MergingSpecBox::RTableIndexOf");
  }
  uint8_t R2TableIndexOf(uint8_t c) const {
    return TableIndexOf(FourCC("RPTS"), c, "MergingSpecBox::R2TableIndexOf");
  }
  uint8_t PTableIndexOf() const {
    return TableIndexOf(FourCC("SPTS"), 0, "MergingSpecBox::PTableIndexOf");
  }
  uint8_t STableIndexOf() const {
    return TableIndexOf(FourCC("PPTS"), 0, "MergingSpecBox::STableIndexOf");
  }
  void DefineLTable(uint8_t c, uint8_t index) { DefineTableIndex(FourCC("LPTS"), c, index); }
  void DefineL2Table(uint8_t c, uint8_t index) { DefineTableIndex(FourCC("CPTS"), c, index); }
  void DefineQTable(uint8_t c, uint8_t index) { DefineTableIndex(FourCC("QPTS"), c, index); }
  void DefineRTable(uint8_t c, uint8_t index) { DefineTableIndex(FourCC("DPTS"), c, index); }
  void DefineR2Table(uint8_t c, uint8_t index) { DefineTableIndex(FourCC("RPTS"), c, index); }
  void DefinePTable(uint8_t index) { DefineTableIndex(FourCC("SPTS"), 0, index); }
  void DefineSTable(uint8_t index) { DefineTableIndex(FourCC("PPTS"), 0, index); }

  // With the matte colour. Only for the alpha channel.
  AlphaBox::Method AlphaModeOf(uint32_t& r, uint32_t& g, uint32_t& b) const;
  void SetAlphaMode(AlphaBox::Method method, uint32_t r, uint32_t g, uint32_t b);

  // Whether it scales before or after the merge.
  bool isProfileA() const;
  // No combination of sub-boxes is taken for it.
  bool isProfileB() const { return false; }

  // Each returns the index of a curve, which is added unless the name space already has it.
  uint8_t CreateIdentity(uint8_t e) {
    return CreateCurve(CurveType::Identity, e, {}, "MergingSpecBox::CreateIdentity");
  }
  uint8_t CreatesRGBCurve(uint8_t e, float p0, float p1, float p2) {
    return CreateCurve(CurveType::Gamma, e, {p0, p1, p2}, "MergingSpecBox::CreatesRGBCurve");
  }
  uint8_t CreateLinearRamp(uint8_t e, float p0, float p1) {
    return CreateCurve(CurveType::Linear, e, {p0, p1}, "MergingSpecBox::CreateLinearRamp");
  }
  uint8_t CreateExponentialRamp(uint8_t e, float p0, float p1, float p2, float p3) {
    return CreateCurve(CurveType::Exponential, e, {p0, p1, p2, p3},
                       "MergingSpecBox::CreateExponentialRamp");
  }
  uint8_t CreateLogarithmicMap(uint8_t e, float p0, float p1, float p2, float p3) {
    return CreateCurve(CurveType::Logarithmic, e, {p0, p1, p2, p3},
                       "MergingSpecBox::CreateLogarithmicMap");
  }
  uint8_t CreatePowerMap(uint8_t e, float p0, float p1, float p2) {
    return CreateCurve(CurveType::Power, e, {p0, p1, p2}, "MergingSpecBox::CreatePowerMap");
  }

  // Each adds the matrix whose entries have the nine tags from `first` on, and returns its name.
  DecorrelationType ParseFreeFormTransformation(const JPG_TagItem* tags, uint32_t first);
  DecorrelationType ParseFreeFormFloatTransformation(const JPG_TagItem* tags, uint32_t first);

 private:
  template <typename T>
  const T* Find(uint32_t type = T::kType) const {
    return static_cast<const T*>(SubBoxOf(type));
  }
  template <typename T, typename... Values>
  void Define(uint32_t type, void (T::*setter)(Values...), Values... values);
  template <typename Entry>
  DecorrelationType CreateMatrix(const JPG_TagItem* tags, uint32_t first, const char* object);

  DecorrelationType TransformationOf(uint32_t step) const;
  // Both raise ErrorOutOfRange, naming `object`: for a component above 3, or an e above 1.
  uint8_t TableIndexOf(uint32_t step, uint8_t component, const char* object) const;
  void DefineTransformation(uint32_t step, DecorrelationType type);
  void DefineTableIndex(uint32_t step, uint8_t component, uint8_t index);
  uint8_t CreateCurve(CurveType type, uint8_t e, const std::array<float, 4>& p, const char* object);

  NameSpace* name_space_;
};

}  // namespace vorkel
