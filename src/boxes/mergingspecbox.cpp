/*
 * Keeps the settings of a merging specification in sub-boxes, where a missing sub-box stands for
 * the defaults. The getters look up the sub-box for a setting and fall back on the default. The
 * setters go through Define, which changes the sub-box or adds one. CreateBox decides by a table
 * which sub-boxes may occur, and how often. Curves and matrices are referred to by an id from the
 * name space, which is also where equal curves and repeated ids are looked for.
 */
#include "vorkel/boxes/mergingspecbox.hpp"

#include <algorithm>
#include <utility>

#include "tools/report.hpp"
#include "vorkel/boxes/namespace.hpp"
#include "vorkel/codestream/tables.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "boxes/mergingspecbox";
constexpr uint32_t kBaseDct = FourCC("LDCT"), kResidualDct = FourCC("RDCT");

// A class with a kType stands for one box type and needs no type argument. The others serve
// several types and must be told which one they are.
template <typename T>
Box* Make(Environ* env, Box*& list, uint32_t type) {
  if constexpr (requires { T::kType; }) {
    return new (env) T(env, list);
  } else {
    return new (env) T(env, list, type);
  }
}

struct SubBoxKind {
  uint32_t type;
  Box* (*make)(Environ*, Box*&, uint32_t);
  const char* if_repeated;  // null if there may be many
};

// Several types share a class, so a sub-box is looked up by its type and not by its class alone.
// The last three kinds may be repeated, as they are told apart by the ids in their contents.
constexpr SubBoxKind kSubBoxes[] = {
    {RefinementSpecBox::kType, Make<RefinementSpecBox>,
     "Malformed JPEG stream - found a double refinement specification box"},
    {OutputConversionBox::kType, Make<OutputConversionBox>,
     "Malformed JPEG stream - found a double output conversion box"},
    {kBaseDct, Make<DCTBox>, "Malformed JPEG stream - found a double base DCT box"},
    {FourCC("LTRF"), Make<ColorTrafoBox>,
     "Malformed JPEG stream - found a double base transformation box"},
    {FourCC("LPTS"), Make<NonlinearTrafoBox>,
     "Malformed JPEG stream - found a double base non-linear point transformation box"},
    {FourCC("CTRF"), Make<ColorTrafoBox>,
     "Malformed JPEG stream - found a double color transformation box"},
    {FourCC("CPTS"), Make<NonlinearTrafoBox>,
     "Malformed JPEG stream - found a double secondary base non-linear point transformation box"},
    {kResidualDct, Make<DCTBox>, "Malformed JPEG stream - found a double residual DCT box"},
    {FourCC("QPTS"), Make<NonlinearTrafoBox>,
     "Malformed JPEG stream - found a double residual non-linear point transformation box"},
    {FourCC("RTRF"), Make<ColorTrafoBox>,
     "Malformed JPEG stream - found a double residual transformation box"},
    {FourCC("DPTS"), Make<NonlinearTrafoBox>,
     "Malformed JPEG stream - found a double intermediate residual non-linear point transformation "
     "box"},
    {FourCC("DTRF"), Make<ColorTrafoBox>,
     "Malformed JPEG stream - found a double residual transformation box"},
    {FourCC("RPTS"), Make<NonlinearTrafoBox>,
     "Malformed JPEG stream - found a double secondary residual non-linear point transformation "
     "box"},
    {FourCC("STRF"), Make<ColorTrafoBox>,
     "Malformed JPEG stream - found a double prescaling transformation box"},
    {FourCC("SPTS"), Make<NonlinearTrafoBox>,
     "Malformed JPEG stream - found a double prescaling non-linear point transformation box"},
    {FourCC("PPTS"), Make<NonlinearTrafoBox>,
     "Malformed JPEG stream - found a double postscaling non-linear point transformation box"},
    {AlphaBox::kType, Make<AlphaBox>,
     "Malformed JPEG stream - found a double alpha channel composition box"},
    {ParametricToneMappingBox::kType, Make<ParametricToneMappingBox>, nullptr},
    {LinearTransformationBox::kType, Make<LinearTransformationBox>, nullptr},
    {FloatTransformationBox::kType, Make<FloatTransformationBox>, nullptr},
};

// Runs before the box links itself into its list.
uint32_t CheckedType(Environ* env, uint32_t type) {
  if (type != MergingSpecBox::kImageType && type != MergingSpecBox::kAlphaType) {
    FailIn(env, ErrorInvalidRequest, "MergingSpecBox::MergingSpecBox",
           "a merging specification is of type SPEC or ASPC");
  }
  return type;
}

}  // namespace

// The alpha type takes the alpha name space and the other type that of the image, so ids are
// looked up and allocated in the one that fits the box.
MergingSpecBox::MergingSpecBox(Tables* tables, Box*& list, uint32_t type)
    : SuperBox(tables->EnvironOf(), list, CheckedType(tables->EnvironOf(), type)),
      name_space_(type == kAlphaType ? tables->AlphaNamespace() : tables->ImageNamespace()) {
  RegisterNameSpace(name_space_);
}

// An unknown type gives null, while a known type in the wrong place is an error.
Box* MergingSpecBox::CreateBox(Box*& list, uint32_t type) {
  constexpr const char* kObject = "MergingSpecBox::CreateBox";
  const SubBoxKind* kind = std::ranges::find(kSubBoxes, type, &SubBoxKind::type);
  if (kind == std::end(kSubBoxes)) return nullptr;
  // Looks among the sub-boxes of this specification, not in the list passed in, which may be a
  // separate one as in Define.
  if (kind->if_repeated && SubBoxOf(type)) Fail(ErrorMalformedStream, kObject, kind->if_repeated);
  if (type == AlphaBox::kType && BoxTypeOf() != kAlphaType) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream - found an alpha channel composition box outside of the alpha "
         "channel merging specification box");
  }
  return kind->make(EnvironOf(), list, type);
}

// Catches repeated ids among the kinds that CreateBox lets through more than once. This needs the
// contents of the box, which do not exist yet when it is created. Boxes that are neither curve nor
// matrix pass unchecked.
void MergingSpecBox::AcknowledgeBox(Box* box, uint32_t) {
  constexpr const char* kObject = "MergingSpecBox::AcknowledgeBox";
  const auto* curve = dynamic_cast<ToneMapperBox*>(box);
  if (curve && !name_space_->isUniqueNonlinearity(curve->TableDestinationOf())) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream - found an double parametric curve box for the same index");
  }
  const auto* matrix = dynamic_cast<MatrixBox*>(box);
  if (matrix && !name_space_->isUniqueMatrix(matrix->IdOf())) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream - found an double linear transformation for the same index");
  }
}

// The mere presence of a sub-box has a meaning, so one is only added for values that it accepts:
// a new sub-box joins the others once it holds the value.
template <typename T, typename... Values>
void MergingSpecBox::Define(uint32_t type, void (T::*setter)(Values...), Values... values) {
  // The cast is not checked, so the setter must belong to the class that the table gives for this
  // type.
  if (Box* box = SubBoxOf(type)) {
    (static_cast<T*>(box)->*setter)(values...);
    return;
  }
  // If the setter throws, this list still owns the new box and destroys it, and the specification
  // stays as it was.
  OwnedList<Box> trial;
  (static_cast<T*>(CreateBox(trial.Head(), type))->*setter)(values...);
  Adopt(trial.Head());
}

uint8_t MergingSpecBox::HiddenBitsOf() const {
  const auto* box = Find<RefinementSpecBox>();
  return box ? box->BaseRefinementScansOf() : 0;
}

uint8_t MergingSpecBox::HiddenResidualBitsOf() const {
  const auto* box = Find<RefinementSpecBox>();
  return box ? box->ResidualRefinementScansOf() : 0;
}

// Compares with the value in effect, so setting 0 adds no sub-box where there is none. Going from
// 3 back to 0 changes the existing one.
void MergingSpecBox::DefineHiddenBits(uint8_t bits) {
  if (bits != HiddenBitsOf()) {
    Define(RefinementSpecBox::kType, &RefinementSpecBox::DefineBaseRefinementScans, bits);
  }
}

void MergingSpecBox::DefineHiddenResidualBits(uint8_t bits) {
  if (bits != HiddenResidualBitsOf()) {
    Define(RefinementSpecBox::kType, &RefinementSpecBox::DefineResidualRefinementScans, bits);
  }
}

uint8_t MergingSpecBox::ResidualBitsOf() const {
  const auto* box = Find<OutputConversionBox>();
  return box ? box->ResidualBitsOf() : 0;
}

bool MergingSpecBox::isLossless() const {
  const auto* box = Find<OutputConversionBox>();
  return box && box->isLossless();
}

bool MergingSpecBox::usesOutputConversion() const {
  const auto* box = Find<OutputConversionBox>();
  return box && box->usesOutputConversion();
}

// Clipping is on by default, unlike the other flags of this sub-box, which are off when it is
// missing.
bool MergingSpecBox::usesClipping() const {
  const auto* box = Find<OutputConversionBox>();
  return !box || box->usesClipping();
}

uint8_t MergingSpecBox::OutputConversionLookupOf(uint8_t component) const {
  const auto* box = Find<OutputConversionBox>();
  // Checked even if there is no sub-box, so a component above 3 is an error in either case.
  Checked(component, 3, "MergingSpecBox::OutputConversionLookupOf", kSource);
  return box ? box->OutputConversionLookupOf(component) : kNoTable;
}

void MergingSpecBox::DefineResidualBits(uint8_t bits) {
  if (bits != ResidualBitsOf()) {
    Define(OutputConversionBox::kType, &OutputConversionBox::DefineResidualBits, bits);
  }
}

// Has no comparison with the value in effect, so even false adds the sub-box if it is missing. The
// next two setters do the same.
void MergingSpecBox::DefineLossless(bool lossless) {
  Define(OutputConversionBox::kType, &OutputConversionBox::DefineLossless, lossless);
}

void MergingSpecBox::DefineOutputConversion(bool to_half_float) {
  Define(OutputConversionBox::kType, &OutputConversionBox::DefineOutputConversion, to_half_float);
}

void MergingSpecBox::DefineClipping(bool clipping) {
  Define(OutputConversionBox::kType, &OutputConversionBox::DefineClipping, clipping);
}

void MergingSpecBox::DefineOutputConversionTable(uint8_t component, uint8_t index) {
  Define(OutputConversionBox::kType, &OutputConversionBox::DefineOutputConversionTable, component,
         index);
}

// Without a sub-box the regular DCT applies. The residual DCT has a sub-box of its own, which also
// holds the noise shaping flag.
DCTType MergingSpecBox::LDCTProcessOf() const {
  const auto* box = Find<DCTBox>(kBaseDct);
  return box ? box->DCTTypeOf() : DCTType::Regular;
}

DCTType MergingSpecBox::RDCTProcessOf() const {
  const auto* box = Find<DCTBox>(kResidualDct);
  return box ? box->DCTTypeOf() : DCTType::Regular;
}

bool MergingSpecBox::isNoiseShapingEnabled() const {
  const auto* box = Find<DCTBox>(kResidualDct);
  return box && box->isNoiseShapingEnabled();
}

void MergingSpecBox::DefineLDCTProcess(DCTType type) { Define(kBaseDct, &DCTBox::DefineDCT, type); }

void MergingSpecBox::DefineRDCTProcess(DCTType type) {
  Define(kResidualDct, &DCTBox::DefineDCT, type);
}

void MergingSpecBox::DefineNoiseShaping(bool enable) {
  Define(kResidualDct, &DCTBox::DefineNoiseShaping, enable);
}

// The step is the type of the sub-box, so one pair of methods serves all color transformations.
DecorrelationType MergingSpecBox::TransformationOf(uint32_t step) const {
  const auto* box = Find<ColorTrafoBox>(step);
  return box ? box->TransformationIndexOf() : DecorrelationType::Undefined;
}

void MergingSpecBox::DefineTransformation(uint32_t step, DecorrelationType type) {
  Define(step, &ColorTrafoBox::DefineTransformationIndex, type);
}

// The caller passes its own name as object, so that an error about the component names the method
// that was called.
uint8_t MergingSpecBox::TableIndexOf(uint32_t step, uint8_t component, const char* object) const {
  const auto* box = Find<NonlinearTrafoBox>(step);
  Checked(component, 3, object, kSource);
  return box ? box->TransformationIndexOf(component) : kNoTable;
}

void MergingSpecBox::DefineTableIndex(uint32_t step, uint8_t component, uint8_t index) {
  Define(step, &NonlinearTrafoBox::DefineTransformationIndex, component, index);
}

// The three colors are left untouched if there is no alpha sub-box, so they may be used only if
// the result is not Undefined.
AlphaBox::Method MergingSpecBox::AlphaModeOf(uint32_t& r, uint32_t& g, uint32_t& b) const {
  const auto* box = Find<AlphaBox>();
  if (!box) return AlphaBox::Method::Undefined;
  r = box->MatteColorOf(0);
  g = box->MatteColorOf(1);
  b = box->MatteColorOf(2);
  return box->CompositingMethodOf();
}

// The method goes first and may add the sub-box; the colors then go into that same one as
// components 0, 1 and 2. An image specification fails at this first step, as CreateBox refuses the
// alpha sub-box there.
void MergingSpecBox::SetAlphaMode(AlphaBox::Method method, uint32_t r, uint32_t g, uint32_t b) {
  Define(AlphaBox::kType, &AlphaBox::SetCompositingMethod, method);
  uint8_t component = 0;
  for (const uint32_t color : {r, g, b}) {
    Define(AlphaBox::kType, &AlphaBox::SetMatteColor, component++, color);
  }
}

// Judged by presence alone: any one of the three sub-boxes is enough, whatever it holds.
bool MergingSpecBox::isProfileA() const {
  return SubBoxOf(FourCC("PPTS")) || SubBoxOf(FourCC("SPTS")) || SubBoxOf(FourCC("STRF"));
}

// Returns the index of a curve with these parameters. An equal curve in the name space is reused,
// so asking twice for the same curve adds one box and gives the same index.
uint8_t MergingSpecBox::CreateCurve(CurveType type, uint8_t e, const std::array<float, 4>& p,
                                    const char* object) {
  Checked(e, 1, object, kSource);
  ParametricToneMappingBox* curve = name_space_->FindNonlinearity(type, e, p[0], p[1], p[2], p[3]);
  if (!curve) {
    const uint8_t index = name_space_->AllocateNonlinearityID();
    curve = static_cast<ParametricToneMappingBox*>(CreateBox(ParametricToneMappingBox::kType));
    curve->DefineTable(index, type, e, p[0], p[1], p[2], p[3]);
  }
  return curve->TableDestinationOf();
}

template <typename Entry>
DecorrelationType MergingSpecBox::CreateMatrix(const JPG_TagItem* tags, uint32_t first,
                                               const char* object) {
  const uint8_t id = name_space_->AllocateMatrixID();
  Entry matrix[9];
  for (Entry& entry : matrix) {
    // The nine entries have consecutive tag ids from first on, in the order in which the matrix is
    // stored.
    const JPG_TagItem* item = TagList(tags).Find(first++);
    if (!item) {
      Fail(ErrorNotDefined, object,
           "not all entries of a free-form linear transformation are given, cannot create the "
           "matrix");
    }
    // Fixed point entries are written as 16 bits, so a larger value would lose its upper bits.
    // With 8192 for 1.0 the range is from -4 to just below 4.
    if (!std::in_range<int16_t>(item->payload.value)) {
      Fail(ErrorOutOfRange, object,
           "matrix entries of the linear transformation are out of range, absolute value must be "
           "smaller than four");
    }
    entry = static_cast<Entry>(item->payload.value);
  }
  // Added only after all nine entries have been accepted, so a missing or excessive one leaves no
  // half-defined matrix box behind.
  static_cast<TransformationBox<Entry>*>(CreateBox(TransformationBox<Entry>::kType))
      ->DefineMatrix(id, matrix);
  // The id itself serves as the transformation type, ready to be passed to DefineTransformation.
  return DecorrelationType{id};
}

DecorrelationType MergingSpecBox::ParseFreeFormTransformation(const JPG_TagItem* tags,
                                                              uint32_t first) {
  return CreateMatrix<int32_t>(tags, first, "MergingSpecBox::ParseFreeFormTransformation");
}

DecorrelationType MergingSpecBox::ParseFreeFormFloatTransformation(const JPG_TagItem* tags,
                                                                   uint32_t first) {
  return CreateMatrix<float>(tags, first, "MergingSpecBox::ParseFreeFormFloatTransformation");
}

}  // namespace vorkel
