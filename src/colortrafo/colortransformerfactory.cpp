// Choosing the transformer.

#include "vorkel/colortrafo/colortransformerfactory.hpp"

#include <limits>

#include "tools/report.hpp"
#include "vorkel/boxes/mergingspecbox.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/colortrafo/lslosslesstrafo.hpp"
#include "vorkel/colortrafo/ycbcrtrafo.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "colortrafo/colortransformerfactory";

// These are compared with DecorrelationType values cast to int, so they have to equal the
// enumerators. kNone also stands for R when there is no residual, and a value above kReversible is
// a free-form matrix.
constexpr int kNone = 0, kIdentity = 1, kMatrix = 2, kJpegLs = 3, kReversible = 4;

constexpr uint8_t kPlain = ClippingFlag;
constexpr uint8_t kMerged = MergingSpecFlag | ClippingFlag;
constexpr uint8_t kWrappedResidual = ResidualFlag | MergingSpecFlag;
constexpr uint8_t kClippedResidual = ResidualFlag | MergingSpecFlag | ClippingFlag;

ColorTrafo::Ranges RangesFor(const Frame* frame, const Frame* residual) {
  // The middle value is the maximum less its half rounded down: 255 gives 255 - 127 = 128. Without
  // a residual both of its values are 0. The output range comes from the frame's precision plus
  // its pre-shift, not from the hidden precision.
  const int32_t max = MaxValueOf(frame->HiddenPrecisionOf());
  const int32_t rmax = residual ? MaxValueOf(residual->HiddenPrecisionOf()) : 0;
  const int32_t omax = MaxValueOf(frame->PointPreShiftOf() + frame->PrecisionOf());
  return {max - (max >> 1), max, rmax - (rmax >> 1), rmax, omax - (omax >> 1), omax};
}

template <typename Trafo>
std::unique_ptr<Trafo> Make(const Frame* frame, const Frame* residual) {
  const auto [dc, max, rdc, rmax, odc, omax] = RangesFor(frame, residual);
  // The first environment goes to MakeOwned, the second to the constructor of the transformer.
  return MakeOwned<Trafo>(frame->EnvironOf(), frame->EnvironOf(), dc, max, rdc, rmax, odc, omax);
}

constexpr char kDeeperThan8[] =
    "invalid data type selected for the image, image precision is deeper than 8 bits";
constexpr char kDeeperThan16[] =
    "invalid data type selected for the image, image precision is deeper than 16 bits";

template <typename External>
bool OutputFits(const Frame* frame) {
  // The output maximum does not depend on the residual, hence the null. A maximum of 1023 exceeds
  // the 255 of uint8_t and does not fit.
  return RangesFor(frame, nullptr).omax <= std::numeric_limits<External>::max();
}

// A YCbCrTrafo and, for 16-bit samples, its sibling with output conversion.
template <uint8_t flags, int ltrafo, int rtrafo>
struct Variant {
  // Bridges run time and compile time: a transformer is made only if l, r and the flags equal the
  // template arguments exactly, otherwise the result is null and nothing is allocated.
  template <typename External, int count>
  static std::unique_ptr<IntegerTrafo> MakeIfWanted(const Frame* frame, const Frame* residual,
                                                    uint8_t wanted, int l, int r) {
    if (l != ltrafo || r != rtrafo) return nullptr;
    if (wanted == flags) {
      return Make<YCbCrTrafo<External, count, flags, ltrafo, rtrafo>>(frame, residual);
    }
    // Converting transformers are made only here, so output conversion with 8-bit samples or four
    // components ends in null, and from there in the failure at the end of BuildColorTransformer.
    if constexpr (sizeof(External) == 2 && count < 4) {
      constexpr uint8_t kConverting = flags | OutputConversionFlag;
      if (wanted == kConverting) {
        return Make<YCbCrTrafo<External, count, kConverting, ltrafo, rtrafo>>(frame, residual);
      }
    }
    return nullptr;
  }
};

// Tries its variants from left to right; the fold over || stops at the first that yields a
// transformer. No two variants in a list below have the same flags and types, so their order does
// not change the result.
template <typename... Variants>
struct Choice {
  template <typename External, int count>
  static std::unique_ptr<IntegerTrafo> Make(const Frame* frame, const Frame* residual,
                                            uint8_t flags, int l, int r) {
    std::unique_ptr<IntegerTrafo> trafo;
    (void)((trafo =
                Variants::template MakeIfWanted<External, count>(frame, residual, flags, l, r)) ||
           ...);
    return trafo;
  }
};

// clang-format off
using WithoutMatrix = Choice<Variant<kPlain,           kIdentity, kNone>,
                             Variant<kMerged,          kIdentity, kNone>,
                             Variant<kWrappedResidual, kIdentity, kIdentity>,
                             Variant<kClippedResidual, kIdentity, kIdentity>>;
using Decorrelating = Choice<Variant<kClippedResidual, kIdentity, kMatrix>,
                             Variant<kWrappedResidual, kIdentity, kReversible>,
                             Variant<kPlain,           kMatrix,   kNone>,
                             Variant<kMerged,          kMatrix,   kNone>,
                             Variant<kWrappedResidual, kMatrix,   kIdentity>,
                             Variant<kClippedResidual, kMatrix,   kIdentity>,
                             Variant<kClippedResidual, kMatrix,   kMatrix>,
                             Variant<kWrappedResidual, kMatrix,   kReversible>>;
using ForFour       = Choice<Variant<kPlain,           kIdentity, kNone>>;
// clang-format on

uint8_t FlagsFor(const MergingSpecBox* specs, bool residual, DecorrelationType ltrafo) {
  uint8_t flags = residual ? ResidualFlag | MergingSpecFlag : 0;
  if (specs) flags |= MergingSpecFlag;
  // Specs decide on clipping if there are any. The flags are 0 only with JPEG-LS as L and neither
  // specs nor residual, which is the case that BuildColorTransformer sends to
  // BuildLSTransformation.
  if (specs ? specs->usesClipping() : ltrafo != DecorrelationType::JPEGLS) flags |= ClippingFlag;
  if (specs && specs->usesOutputConversion()) flags |= OutputConversionFlag;
  return flags;
}

}  // namespace

ColorTransformerFactory::ColorTransformerFactory(Tables* tables)
    : JKeeper(tables->EnvironOf()), tables_(tables), products_(tables->EnvironOf()) {}

// The transformers first, since they borrow the tables of the curves; then the curves by rounding.
ColorTransformerFactory::~ColorTransformerFactory() {
  products_ = decltype(products_)(EnvironOf());
  for (OwnedList<Box>& identity : identities_) identity.Clear();
}

// Works in three steps: settle the L and R types and the flags, have a transformer made for them,
// then pass it its parameters. A combination without a transformer shows as built_ still being
// null at the end.
ColorTrafo* ColorTransformerFactory::BuildColorTransformer(Frame* frame, Frame* residual,
                                                           MergingSpecBox* specs, uint8_t in_bits,
                                                           uint8_t out_bits, uint8_t pixel_type,
                                                           bool encoding, bool keep_coded) {
  constexpr const char* kObject = "ColorTransformerFactory::BuildColorTransformer";
  // Once there is a transformer, later calls get it back whatever their arguments.
  if (built_) return built_;
  const uint8_t depth = frame->DepthOf();
  DecorrelationType ltrafo = tables_->LTrafoTypeOf(depth);
  const DecorrelationType rtrafo = tables_->RTrafoTypeOf(depth);
  const DecorrelationType ctrafo = tables_->CTrafoTypeOf(depth);
  const uint8_t fraction = tables_->FractionalRBitsOf(depth, frame->isDCTBased());
  // Only YCbCr gives way to the identity; a free-form matrix stays. This has to come before l is
  // taken from ltrafo.
  if (ltrafo == DecorrelationType::YCbCr && keep_coded) ltrafo = DecorrelationType::Identity;
  const uint8_t flags = FlagsFor(specs, residual, ltrafo);
  const int l = static_cast<int>(ltrafo), r = static_cast<int>(rtrafo);

  if (specs && specs->isProfileA()) {
    Fail(ErrorUnsupportedFeature, kObject, "Profile A support not available due to patented IPRs");
  }
  if (specs && specs->isProfileB()) {
    Fail(ErrorUnsupportedFeature, kObject, "Profile B support not available due to patented IPRs");
  }
  // JPEG-LS with any flag set takes the other branch, where no variant has kJpegLs, and so ends in
  // the failure below. Here r is passed as it stands, so an R type other than kNone is refused as
  // well, while the other branch replaces it by kNone when there is no residual.
  if (l == kJpegLs && flags == 0) {
    BuildLSTransformation(pixel_type, frame, residual, specs, flags, l, r);
  } else if (IntegerTrafo* trafo = BuildIntegerTransformation(pixel_type, frame, residual, specs,
                                                              flags, l, residual ? r : kNone)) {
    Complete(trafo, nullptr, [&] {
      InstallIntegerParameters(trafo, specs, depth, encoding, residual, in_bits, out_bits,
                               residual ? residual->HiddenPrecisionOf() : in_bits, fraction, ltrafo,
                               rtrafo, ctrafo);
    });
  }
  // The result of BuildLSTransformation is dropped above, so built_ is what tells success. A depth
  // outside 1 to 4 or a pixel type other than the two handled below also leads here.
  if (!built_) {
    Fail(ErrorInvalidRequest, "ColorTransformationFactory::BuildRTransformation",
         "The combination of L and R transformation is non-standard and not supported");
  }
  return built_;
}

// One component needs no decorrelation and gets a TrivialTrafo, which takes only the output range.
// Three get the JPEG-LS transformer, set up from the marker in the tables. Other depths give null.
template <typename External>
ColorTrafo* ColorTransformerFactory::BuildLossless(Frame* frame) {
  if (frame->DepthOf() != 1 && frame->DepthOf() != 3) return nullptr;
  if (frame->DepthOf() == 1) {
    const ColorTrafo::Ranges ranges = RangesFor(frame, nullptr);
    return Keep(MakeOwned<TrivialTrafo<int32_t, External, 1>>(EnvironOf(), EnvironOf(), ranges.odc,
                                                              ranges.omax));
  }
  ColorTrafo* before = built_;
  auto* trafo = Keep(Make<LSLosslessTrafo<External, 3>>(frame, nullptr));
  Complete(trafo, before, [&] { trafo->InstallMarker(tables_->LSColorTrafoOf(), frame); });
  return trafo;
}

ColorTrafo* ColorTransformerFactory::BuildLSTransformation(uint8_t pixel_type, Frame* frame,
                                                           Frame* residual, MergingSpecBox*,
                                                           uint8_t flags, int ltrafo, int rtrafo) {
  // BuildColorTransformer has already checked the flags and L; what this adds for it is the
  // refusal of an R type. The null lets it report the combination itself.
  if (residual || flags != 0 || ltrafo != kJpegLs || rtrafo != kNone) return nullptr;
  // Each depth and sample width refuses from a line of its own, so that a report tells them apart.
  const Requirement fits(EnvironOf(), ErrorOutOfRange,
                         "ColorTransformerFactory::BuildLSTransformation", kSource);
  const uint8_t depth = frame->DepthOf();
  if (pixel_type == PixelTypeU8) {
    const bool deep = !OutputFits<uint8_t>(frame);
    // Reads as: a deep image must not have this depth. Two components pass both lines, but
    // BuildLossless returns null for them.
    fits(!deep || depth != 1, kDeeperThan8);
    fits(!deep || depth != 3, kDeeperThan8);
    return BuildLossless<uint8_t>(frame);
  }
  if (pixel_type == PixelTypeU16) {
    const bool deep = !OutputFits<uint16_t>(frame);
    fits(!deep || depth != 1, kDeeperThan16);
    fits(!deep || depth != 3, kDeeperThan16);
    return BuildLossless<uint16_t>(frame);
  }
  return nullptr;
}

template <typename External>
IntegerTrafo* ColorTransformerFactory::BuildForDepth(Frame* frame, Frame* residual,
                                                     MergingSpecBox* specs, uint8_t flags,
                                                     int ltrafo, int rtrafo) {
  // Index 0 is for one component. Only three components have decorrelating transformers; with one
  // or two, a matrix as L finds no variant and gives null.
  constexpr std::array kBuilders = {
      &ColorTransformerFactory::BuildIntegerTransformationSimple<1, External>,
      &ColorTransformerFactory::BuildIntegerTransformationSimple<2, External>,
      &ColorTransformerFactory::BuildIntegerTransformationExtensive<3, External>,
      &ColorTransformerFactory::BuildIntegerTransformationFour<External>};
  // Guards the index: depth 0 would give -1, and 5 would lie behind the four builders.
  if (frame->DepthOf() < 1 || frame->DepthOf() > kBuilders.size()) return nullptr;
  return (this->*kBuilders[frame->DepthOf() - 1])(frame, residual, specs, flags, ltrafo, rtrafo);
}

IntegerTrafo* ColorTransformerFactory::BuildIntegerTransformation(uint8_t pixel_type, Frame* frame,
                                                                  Frame* residual,
                                                                  MergingSpecBox* specs,
                                                                  uint8_t flags, int ltrafo,
                                                                  int rtrafo) {
  // As for the JPEG-LS transformers, every depth and sample width refuses from its own line.
  const Requirement fits(EnvironOf(), ErrorOutOfRange,
                         "ColorTransformerFactory::BuildRTransformation", kSource);
  const uint8_t depth = frame->DepthOf();
  if (pixel_type == PixelTypeU8) {
    const bool deep = !OutputFits<uint8_t>(frame);
    fits(!deep || depth != 1, kDeeperThan8);
    fits(!deep || depth != 2, kDeeperThan8);
    fits(!deep || depth != 3, kDeeperThan8);
    fits(!deep || depth != 4, kDeeperThan8);
    return BuildForDepth<uint8_t>(frame, residual, specs, flags, ltrafo, rtrafo);
  }
  if (pixel_type == PixelTypeU16) {
    const bool deep = !OutputFits<uint16_t>(frame);
    fits(!deep || depth != 1, kDeeperThan16);
    fits(!deep || depth != 2, kDeeperThan16);
    fits(!deep || depth != 3, kDeeperThan16);
    fits(!deep || depth != 4, kDeeperThan16);
    return BuildForDepth<uint16_t>(frame, residual, specs, flags, ltrafo, rtrafo);
  }
  return nullptr;
}

template <int count, typename External>
IntegerTrafo* ColorTransformerFactory::BuildIntegerTransformationSimple(
    Frame* frame, Frame* residual, MergingSpecBox*, uint8_t flags, int ltrafo, int rtrafo) {
  return Keep(WithoutMatrix::Make<External, count>(frame, residual, flags, ltrafo, rtrafo));
}

template <int count, typename External>
IntegerTrafo* ColorTransformerFactory::BuildIntegerTransformationExtensive(
    Frame* frame, Frame* residual, MergingSpecBox* specs, uint8_t flags, int ltrafo, int rtrafo) {
  // kNone counts as well, being less than kIdentity. These pairs are missing from Decorrelating,
  // so without this branch three components with an identity L and no residual would get null.
  if (ltrafo == kIdentity && rtrafo <= kIdentity) {
    return BuildIntegerTransformationSimple<count, External>(frame, residual, specs, flags, ltrafo,
                                                             rtrafo);
  }
  // A free-form matrix is a matrix like any other.
  if (ltrafo > kReversible) ltrafo = kMatrix;
  // A type of 5, say, becomes kMatrix, while kReversible itself and kJpegLs stay; the latter then
  // matches nothing.
  if (rtrafo > kReversible) rtrafo = kMatrix;
  if (ltrafo == kMatrix && (rtrafo == kIdentity || rtrafo == kReversible) &&
      (flags & ResidualFlag)) {
    // The result is kWrappedResidual, or kClippedResidual if clipping is on, with output
    // conversion kept as requested. With clipping, kIdentity has a variant but kReversible does
    // not, which gives null.
    flags = kWrappedResidual | (flags & (ClippingFlag | OutputConversionFlag));
  }
  return Keep(Decorrelating::Make<External, count>(frame, residual, flags, ltrafo, rtrafo));
}

template <typename External>
IntegerTrafo* ColorTransformerFactory::BuildIntegerTransformationFour(Frame* frame, Frame* residual,
                                                                      MergingSpecBox*,
                                                                      uint8_t flags, int ltrafo,
                                                                      int rtrafo) {
  // Four components have a single variant: clipping, identity L, no residual. Merging specs or a
  // matrix give null.
  return Keep(ForFour::Make<External, 4>(frame, residual, flags, ltrafo, rtrafo));
}

using Builder = IntegerTrafo*(Frame*, Frame*, MergingSpecBox*, uint8_t, int, int);
// Explicit instantiations emit these member templates for callers in other translation units.
// Builder has to match their signature exactly. Three components appear with Simple too, since
// Extensive hands the identity cases to it.
template Builder ColorTransformerFactory::BuildIntegerTransformationSimple<1, uint8_t>;
template Builder ColorTransformerFactory::BuildIntegerTransformationSimple<2, uint8_t>;
template Builder ColorTransformerFactory::BuildIntegerTransformationSimple<3, uint8_t>;
template Builder ColorTransformerFactory::BuildIntegerTransformationExtensive<3, uint8_t>;
template Builder ColorTransformerFactory::BuildIntegerTransformationFour<uint8_t>;
template Builder ColorTransformerFactory::BuildIntegerTransformationSimple<1, uint16_t>;
template Builder ColorTransformerFactory::BuildIntegerTransformationSimple<2, uint16_t>;
template Builder ColorTransformerFactory::BuildIntegerTransformationSimple<3, uint16_t>;
template Builder ColorTransformerFactory::BuildIntegerTransformationExtensive<3, uint16_t>;
template Builder ColorTransformerFactory::BuildIntegerTransformationFour<uint16_t>;

}  // namespace vorkel
