// Which transformations the segments and boxes call for.

#include "tools/report.hpp"
#include "vorkel/boxes/mergingspecbox.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/colortrafo/colortransformerfactory.hpp"
#include "vorkel/dct/idct.hpp"
#include "vorkel/dct/liftingdct.hpp"
#include "vorkel/marker/appmarkers.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel {
namespace {

using enum DecorrelationType;

constexpr char kSource[] = "codestream/tables";

template <typename Transform>
std::unique_ptr<DCT> Make(Environ* env) {
  return MakeOwned<Transform>(env, env);
}

// `bits` is the precision of the samples without their fractional bits.
std::unique_ptr<DCT> MakeLiftingDCT(Environ* env, int fraction, int bits, bool residual) {
  // A residual transform takes no fractional bits, whatever `fraction` says; the sum just chooses
  // the integer type. With 4 fractional bits, 12 bits per sample make 16 and stay with int32_t,
  // while 13 make 17 and need long long.
  if (residual && fraction + bits > 16) return Make<LiftingDCT<0, long long, false, false>>(env);
  if (residual || fraction == 0) return Make<LiftingDCT<0, int32_t, false, false>>(env);
  if (fraction == 1) return Make<LiftingDCT<1, int32_t, false, false>>(env);
  if (fraction == 4) return Make<LiftingDCT<4, int32_t, false, false>>(env);
  FailIn(env, ErrorInvalidRequest, "Tables::BuildDCT",
         "invalid combination of color transformation and DCT");
}

std::unique_ptr<DCT> MakeIDCT(Environ* env, int fraction, int bits) {
  if (fraction == 0) return Make<IDCT<0, int32_t, false, false>>(env);
  if (fraction == 1) return Make<IDCT<1, int32_t, false, false>>(env);
  // Four fractional bits on top of more than 12 bits per sample go to the 64 bit variant below, so
  // this test has to come first.
  if (fraction == 4 && bits <= 12) return Make<IDCT<4, int32_t, false, false>>(env);
  if (fraction == 4) return Make<IDCT<4, long long, false, false>>(env);
  FailIn(env, ErrorInvalidRequest, "Tables::BuildDCT", "unsupported DCT requested");
}

}  // namespace

DecorrelationType Tables::LTrafoTypeOf(uint8_t count) const {
  constexpr const char* kObject = "Tables::LTrafoTypeOf";
  const DecorrelationType type =
      ResidualSpecsOf() ? ResidualSpecsOf()->LTransformationOf() : Undefined;
  if (type == Undefined) {
    // Without a specification, three components are taken for YCbCr unless the Adobe marker denies
    // it or an LSE segment names a transformation. Any other count, four for example, is left as
    // it is.
    if (count != 3 || (adobe_ && adobe_->EnumeratedColorSpaceOf() == AdobeMarker::kUntransformed)) {
      return Identity;
    }
    return ls_color_trafo_ ? JPEGLS : YCbCr;
  }
  if (count == 1) {
    Fail(ErrorMalformedStream, kObject,
         "Base transformation box exists even though the number of components is one");
  }
  // These types have other sources: Zero and RCT come from the residual side, and JPEGLS from the
  // LSE segment above.
  if (type == Zero || type == JPEGLS || type == RCT) {
    Fail(ErrorMalformedStream, kObject,
         "Found an invalid base transformation, must be YCbCr, identity or free-form");
  }
  return type;
}

DecorrelationType Tables::RTrafoTypeOf(uint8_t count) const {
  // Zero stands for no residual at all. It is a result of this method, and a box that asks for it
  // is refused below.
  if (!ResidualSpecsOf()) return Zero;
  const DecorrelationType type = ResidualSpecsOf()->RTransformationOf();
  if (type == Zero || type == JPEGLS) {
    Fail(ErrorMalformedStream, "Tables::RTrafoTypeOf", "Found an invalid residual transformation");
  }
  if (type != Undefined) return type;
  // The box left the choice open: without residuals there is nothing to transform, one component
  // has nothing to decorrelate, and otherwise YCbCr is assumed.
  return !UseResiduals() ? Zero : count == 1 ? Identity : YCbCr;
}

DecorrelationType Tables::CTrafoTypeOf(uint8_t count) const {
  constexpr const char* kObject = "Tables::CTrafoTypeOf";
  const DecorrelationType type =
      ResidualSpecsOf() ? ResidualSpecsOf()->CTransformationOf() : Undefined;
  if (type == Undefined) return Identity;
  if (count == 1) {
    Fail(ErrorMalformedStream, kObject,
         "Color transformation box exists even though the number of components is one");
  }
  // Relies on the order of the enumeration: apart from Identity, whatever comes before FreeForm is
  // refused. A new enumerator must be placed with this in mind.
  if (type != Identity && type < FreeForm) {
    Fail(ErrorMalformedStream, kObject, "Found an invalid color space conversion");
  }
  return type;
}

DecorrelationType Tables::OwnTrafoTypeOf(uint8_t count) const {
  return isResidualTable() ? RTrafoTypeOf(count) : LTrafoTypeOf(count);
}

// The bits depend on whose tables these are. RCT gets here from residual tables alone, as
// LTrafoTypeOf refuses it. An identity loses its fractional bits just for a lossless residual; in
// the base image it keeps kColorBits.
uint8_t Tables::FractionalColorBitsOf(uint8_t count, bool) const {
  const DecorrelationType type = OwnTrafoTypeOf(count);
  if (type == Zero || type == JPEGLS || (type == Identity && isResidualTable() && isLossless())) {
    return 0;
  }
  return type == RCT ? 1 : kColorBits;
}

uint8_t Tables::FractionalLBitsOf(uint8_t count, bool dct) const {
  // Asks the base tables, even if called on the residual ones.
  return (residual_master_ ? residual_master_ : this)->FractionalColorBitsOf(count, dct);
}

uint8_t Tables::FractionalRBitsOf(uint8_t count, bool dct) const {
  // Asks the residual child if there is one, else these tables themselves, which is right when
  // called on the residual tables.
  return (residual_tables_ ? residual_tables_.get() : this)->FractionalColorBitsOf(count, dct);
}

uint8_t Tables::HiddenDCTBitsOf() const {
  const MergingSpecBox* specs = ResidualSpecsOf();
  return !specs ? 0 : isResidualTable() ? specs->HiddenResidualBitsOf() : specs->HiddenBitsOf();
}

bool Tables::isLossless() const { return ResidualSpecsOf() && ResidualSpecsOf()->isLossless(); }

bool Tables::UseLosslessDCT() const {
  const MergingSpecBox* specs = ResidualSpecsOf();
  // Without a specification box the answer is false, and BuildDCT takes the ordinary IDCT.
  return specs &&
         (isResidualTable() ? specs->RDCTProcessOf() : specs->LDCTProcessOf()) == DCTType::Lossless;
}

ColorTrafo* Tables::ColorTrafoOf(Frame* frame, Frame* residual, uint8_t pixel_type, bool encoding,
                                 bool keep_ycbcr) {
  // The first call decides: later ones get the same transformation, and their arguments are
  // ignored.
  if (color_trafo_) return color_trafo_;
  MergingSpecBox* specs = ResidualSpecsOf();
  const uint8_t precision = frame->PrecisionOf();
  if (!color_factory_) color_factory_ = MakeOwned<ColorTransformerFactory>(EnvironOf(), this);
  if (specs && ResidualDataOf() && precision != 8) {
    Fail(ErrorMalformedStream, "Tables::ColorTrafoOf",
         "Residual or refinement coding requires a coding precision of 8 bits per sample");
  }
  // With 8 bits of precision and 2 hidden bits, the input has 10 bits. The output is widened by
  // the residual bits instead, so the two can differ.
  const auto in_bits = static_cast<uint8_t>(precision + (specs ? specs->HiddenBitsOf() : 0));
  const auto out_bits = static_cast<uint8_t>(precision + (specs ? specs->ResidualBitsOf() : 0));
  return color_trafo_ = color_factory_->BuildColorTransformer(
             frame, residual, specs, in_bits, out_bits, pixel_type, encoding, keep_ycbcr);
}

DCT* Tables::BuildDCT(Component* component, uint8_t count, uint8_t bits) const {
  const int fraction = FractionalColorBitsOf(count, true);
  // Looked up before the transform is made, so that a missing table fails without an allocation.
  QuantizationTable* table = FindQuantizationTable(component->QuantizerOf());
  auto dct = UseLosslessDCT() ? MakeLiftingDCT(EnvironOf(), fraction, bits, isResidualTable())
                              : MakeIDCT(EnvironOf(), fraction, bits);
  // The transform is still owned here, so it is freed if this throws. After the release it belongs
  // to the caller.
  dct->DefineQuant(table);
  return dct.release();
}

}  // namespace vorkel
