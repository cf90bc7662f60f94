// Giving the transformer its tables and matrices.

#include "tools/report.hpp"
#include "vorkel/boxes/mergingspecbox.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/colortrafo/colortransformerfactory.hpp"

namespace vorkel {
namespace {

using enum DecorrelationType;

constexpr char kSource[] = "colortrafo/colortransformerfactory";
constexpr char kObject[] = "ColorTransformerFactory::InstallIntegerParameters";

// What to say about a box that is missing, and about one of floating-point numbers.
struct Complaints {
  const char* missing;
  const char* floating;
};

constexpr Complaints kBaseTable = {
    "the L lookup table specified in the codestream does not exist",
    "found a floating point table in the integer coding profile, this is not allowed"};
// Goes with the tables that QTableIndexOf selects, written with a small r. The capital R of the
// next set goes with those of R2TableIndexOf, so the two sets must not be swapped.
constexpr Complaints kResidualTable = {
    "the r lookup table specified in the codestream does not exist",
    "found a floating point table an integer coding profile, this is not allowed"};
constexpr Complaints kSecondResidualTable = {
    "the R lookup table specified in the codestream does not exist",
    "found a floating point table in an integer coding profile, this is not allowed"};
// For the matrices, the second text is reported when a box was found but is not a
// LinearTransformationBox.
constexpr Complaints kBaseMatrix = {
    "the base transformation specified in the codestream does not exist",
    "the base transformation specified in the codestream is not of fix point type"};
constexpr Complaints kColorMatrix = {
    "the color transformation specified in the codestream does not exist",
    "the color transformation specified in the codestream is not of fix point type"};
constexpr Complaints kResidualMatrix = {
    "the residual transformation specified in the codestream does not exist",
    "the residual transformation specified in the codestream is not of fix point type"};

// Tables are indexed by the sample value itself, so they need one entry more than the largest
// value: 8 bits give 256.
uint32_t EntriesFor(int bits) { return MaxValueOf(bits) + 1u; }

// A curve that discards the residual has no inverse, and needs none.
bool discards(ToneMapperBox* box) {
  // A box of another kind makes the cast null and therefore counts as one that keeps the residual.
  const auto* curve = dynamic_cast<ParametricToneMappingBox*>(box);
  return curve && curve->CurveTypeOf() == CurveType::Zero;
}

}  // namespace

// Lives for one call of InstallIntegerParameters and holds what its steps share. Being nested, it
// can reach the private members of the factory, such as tables_.
class ColorTransformerFactory::Installer : public JExtender {
 public:
  // The count is clamped to 0 to 4 because the table arrays below have four entries. With 0 the
  // loops do nothing and null tables are handed on.
  Installer(ColorTransformerFactory& factory, IntegerTrafo& trafo, MergingSpecBox* specs, int count,
            bool encoding, uint8_t out_bits)
      : JExtender(factory.EnvironOf()),
        factory_(factory),
        trafo_(trafo),
        specs_(specs),
        count_(static_cast<uint8_t>(std::clamp(count, 0, 4))),
        encoding_(encoding),
        out_bits_(out_bits) {}

  // Connects base samples of in_bits with output samples of out_bits_. Without specs each
  // component asks for kNoTable, which FindToneMapping answers with an identity curve, so a table
  // is defined in that case too.
  void BaseTables(uint8_t in_bits) {
    const int32_t *forward[4] = {}, *inverse[4] = {};
    for (uint8_t i = 0; i < count_; ++i) {
      // The rounding argument of 1 matters just for kNoTable, where it picks a different identity
      // curve from the one the residual tables get with 0.
      ToneMapperBox* box = Find(specs_ ? specs_->LTableIndexOf(i) : kNoTable, 1, kBaseTable);
      forward[i] = Integer(box->ScaledTableOf(in_bits, out_bits_, 0, 0), kBaseTable);
      if (!encoding_) continue;
      int32_t* table = box->InverseScaledTableOf(in_bits, out_bits_, 0, 0);
      // The upper half are the negative numbers, which the base image leaves to the residual.
      const uint32_t half = EntriesFor(out_bits_) / 2;
      // This writes into the table the box has just handed out. With 16 output bits, half is 32768
      // and entries 32768 to 65535 become zero.
      if (specs_ && specs_->usesOutputConversion()) std::fill_n(table + half, half, 0);
      inverse[i] = table;
    }
    // The forward tables are indexed by base samples and the inverse ones by output samples, hence
    // the different sizes. The forward ones are set when encoding as well.
    trafo_.DefineDecodingTables(forward, EntriesFor(in_bits));
    if (encoding_) trafo_.DefineEncodingTables(inverse, EntriesFor(out_bits_));
  }

  // If there are no specs or no residual, the loop is skipped and the null tables still go to the
  // transformer. YCbCrSteps::Look passes a value through unchanged where its table is null.
  void ResidualTables(bool residual, uint8_t in_bits, uint8_t fraction) {
    const int32_t *forward[4] = {}, *inverse[4] = {};
    for (uint8_t i = 0; specs_ && residual && i < count_; ++i) {
      ToneMapperBox* box = Find(specs_->QTableIndexOf(i), 0, kResidualTable);
      forward[i] =
          Integer(box->ScaledTableOf(in_bits, out_bits_, fraction, fraction), kResidualTable);
      // For a curve that discards the residual, the inverse entry stays null instead of asking the
      // box for an inverse.
      if (encoding_ && !discards(box)) {
        inverse[i] = box->InverseScaledTableOf(in_bits, out_bits_, fraction, fraction);
      }
    }
    // The fractional bits are part of the index: 8 bits with 4 fractional ones need 4096 entries.
    trafo_.DefineResidualDecodingTables(forward, EntriesFor(in_bits + fraction));
    trafo_.DefineResidualEncodingTables(inverse, EntriesFor(out_bits_ + fraction));
  }

  // A difference of two samples needs one bit more than they do, and an offset.
  void SecondResidualTables(bool residual, uint8_t fraction) {
    const int32_t *forward[4] = {}, *inverse[4] = {};
    // Stays 0 when decoding, without a residual, or if each curve discards it. One offset serves
    // all components, which works because it depends on out_bits_ alone.
    uint32_t offset = 0;
    for (uint8_t i = 0; residual && i < count_; ++i) {
      // specs_ is used without a test here, so this method may be called with a residual only if
      // specs exist. InstallIntegerParameters sees to that.
      ToneMapperBox* box = Find(specs_->R2TableIndexOf(i), 0, kSecondResidualTable);
      forward[i] =
          Integer(box->ScaledTableOf(out_bits_, out_bits_, fraction, 0), kSecondResidualTable);
      if (!encoding_ || discards(box)) continue;
      // The inverse with an offset and an extra index bit is requested through the parametric
      // type, so a table box of another type cannot serve an encoder here.
      auto* curve = dynamic_cast<ParametricToneMappingBox*>(box);
      if (!curve) {
        Fail(ErrorUnsupportedCurve, kObject,
             "only parametric curves are supported for the secondary residual NLT transformation");
      }
      // With 8 output bits the offset is 128 and the inverse table has 512 entries. A difference
      // of 0 is then looked up at index 128, and one of -100 at index 28.
      offset = EntriesFor(out_bits_) / 2;
      inverse[i] = curve->ExtendedInverseScaledTableOf(out_bits_, out_bits_, fraction, 0, offset,
                                                       out_bits_ + 1);
    }
    trafo_.DefineTableShift(static_cast<int32_t>(offset));
    trafo_.DefineResidual2DecodingTables(forward, EntriesFor(out_bits_ + fraction));
    trafo_.DefineResidual2EncodingTables(inverse, EntriesFor(out_bits_ + 1));
  }

  // Sets the L and C matrices. An undefined L falls back to DefaultType, an undefined C to the
  // identity.
  void BaseMatrices(DecorrelationType ltrafo, DecorrelationType ctrafo) {
    if (ltrafo == Zero || ltrafo == RCT) {
      Fail(ErrorMalformedStream, kObject,
           "the base transformation specified in the codestream is invalid");
    }
    Matrices(ltrafo == Undefined ? DefaultType() : ltrafo, kBaseMatrix,
             &IntegerTrafo::DefineLTransformation, &IntegerTrafo::DefineFwdLTransformation);
    // Among the types below FreeForm the identity alone is accepted, so any other C matrix has to
    // come from a box.
    if (ctrafo != Identity && ctrafo < FreeForm) {
      Fail(ErrorMalformedStream, kObject,
           "the color transformation specified in the codestream is invalid");
    }
    Matrices(ctrafo == Undefined ? Identity : ctrafo, kColorMatrix,
             &IntegerTrafo::DefineCTransformation, &IntegerTrafo::DefineFwdCTransformation);
  }

  // Zero passes here, unlike in BaseMatrices. RCT gets the default matrix merely to have one
  // defined: the reversible steps in YCbCrSteps work with shifts and differences and read no
  // matrix.
  void ResidualMatrices(DecorrelationType rtrafo) {
    if (rtrafo == JPEGLS) {
      Fail(ErrorMalformedStream, kObject,
           "the residual transformation specified in the codestream is invalid");
    }
    Matrices(rtrafo == RCT || rtrafo == Undefined ? DefaultType() : rtrafo, kResidualMatrix,
             &IntegerTrafo::DefineRTransformation, &IntegerTrafo::DefineFwdRTransformation);
  }

 private:
  using Setter = void (IntegerTrafo::*)(const int32_t*);

  // A single component has no others to be decorrelated from.
  DecorrelationType DefaultType() const { return count_ == 1 ? Identity : YCbCr; }

  // Callers dereference the result without a test and rely on Fail to leave the function.
  ToneMapperBox* Find(uint8_t index, uint8_t rounding, const Complaints& complaints) {
    ToneMapperBox* box = factory_.FindToneMapping(index, rounding);
    if (!box) Fail(ErrorNotDefined, kObject, complaints.missing);
    return box;
  }

  // A null table is how a box shows that it has no integer version to offer.
  const int32_t* Integer(const int32_t* table, const Complaints& complaints) const {
    if (!table) Fail(ErrorMalformedStream, kObject, complaints.floating);
    return table;
  }

  // Types below FreeForm name built-in matrices; from FreeForm on, the type is the key of a box in
  // the codestream. The two setters let L, C and R share this code.
  void Matrices(DecorrelationType type, const Complaints& complaints, Setter for_decoding,
                Setter for_encoding) {
    if (type < FreeForm) {
      // The array is refilled for the inverse and ends with this block, so a setter must not hold
      // on to the pointer.
      int32_t matrix[9];
      GetStandardMatrix(type, matrix);
      (trafo_.*for_decoding)(matrix);
      GetInverseStandardMatrix(type, matrix);
      if (encoding_) (trafo_.*for_encoding)(matrix);
      return;
    }
    MatrixBox* box = factory_.tables_->FindMatrix(type);
    if (!box) Fail(ErrorNotDefined, kObject, complaints.missing);
    auto* fixed = dynamic_cast<LinearTransformationBox*>(box);
    if (!fixed) Fail(ErrorNotDefined, kObject, complaints.floating);
    (trafo_.*for_decoding)(fixed->MatrixOf());
    if (encoding_) (trafo_.*for_encoding)(fixed->InverseMatrixOf());
  }

  ColorTransformerFactory& factory_;
  IntegerTrafo& trafo_;
  // May be null. Then the base tables are identities and the residual tables stay null.
  MergingSpecBox* specs_;
  uint8_t count_;
  bool encoding_;
  uint8_t out_bits_;
};

// The transformer must exist, as it is dereferenced at once. Matrices and second residual tables
// that do not apply are left untouched in it.
void ColorTransformerFactory::InstallIntegerParameters(
    IntegerTrafo* trafo, MergingSpecBox* specs, int count, bool encoding, bool residual,
    uint8_t in_bits, uint8_t out_bits, uint8_t residual_bits, uint8_t fraction,
    DecorrelationType ltrafo, DecorrelationType rtrafo, DecorrelationType ctrafo) {
  Installer install(*this, *trafo, specs, count, encoding, out_bits);
  install.BaseTables(in_bits);
  // This test is what keeps JPEGLS away from BaseMatrices, which does not reject it. Such a
  // transformer takes its weights from a marker instead.
  if (ltrafo != JPEGLS) install.BaseMatrices(ltrafo, ctrafo);
  // The one fractional bit of the reversible transformation is counted in the residual's precision.
  install.ResidualTables(residual, fraction == 1 ? residual_bits - 1 : residual_bits, fraction);
  // YCbCrSteps reads the second residual tables only in its clipping variants.
  if (specs && specs->usesClipping()) install.SecondResidualTables(residual, fraction);
  if (residual) install.ResidualMatrices(rtrafo);
}

// Identity curves are made on first use and then shared by all components, one for each kind of
// rounding.
ToneMapperBox* ColorTransformerFactory::FindToneMapping(uint8_t index, uint8_t rounding) {
  if (index != kNoTable) return tables_->FindToneMapping(index);
  // The slot is a reference to the head of the list. The constructor receives it and links the new
  // box there, which is why the box is read back from the slot below.
  Box*& slot = identities_[rounding != 0].Head();
  if (!slot) {
    (new (EnvironOf()) ParametricToneMappingBox(EnvironOf(), slot))
        ->DefineTable(0, CurveType::Identity, rounding != 0);
  }
  return static_cast<ToneMapperBox*>(slot);
}

// A type other than YCbCr and Identity yields nine zeros.
void ColorTransformerFactory::GetStandardMatrix(DecorrelationType type, int32_t* matrix) {
  std::ranges::copy(type == YCbCr      ? IntegerTrafo::kYCbCrToRGB
                    : type == Identity ? IntegerTrafo::kIdentity
                                       : IntegerTrafo::Matrix{},
                    matrix);
}

// The identity is its own inverse and zeros stay zeros, so only YCbCr needs its result replaced.
void ColorTransformerFactory::GetInverseStandardMatrix(DecorrelationType type, int32_t* matrix) {
  GetStandardMatrix(type, matrix);
  if (type == YCbCr) std::ranges::copy(IntegerTrafo::kRGBToYCbCr, matrix);
}

}  // namespace vorkel
