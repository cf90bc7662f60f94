/*
 * Runs the pixel arithmetic of YCbCrSteps over a rectangle of a block, for each supported
 * combination of sample type, component count, flags and transformations. An encoder makes base
 * blocks with RGB2YCbCr or LDRRGB2YCbCr, then passes the reconstructed blocks to RGB2Residual,
 * which codes what they miss of the source. YCbCr2RGB predicts from the base blocks in the same
 * way and adds the residual if there is one. The tables and matrices must be installed in the
 * transformer before these calls, since each call builds its steps from them.
 */
#include "vorkel/colortrafo/ycbcrtrafo.hpp"

#include <limits>

#include "colortrafo/ycbcrsteps.hpp"
#include "tools/report.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "colortrafo/ycbcrtrafo";

// Shared by the encoding methods, which read each bitmap and so need memory behind all of them. As
// a free function it has no environment of its own and has to be given one to report the failure.
// It runs before the blocks are filled, so a failing call leaves them untouched.
template <typename Sample, int count>
Pixels<Sample, count> SourceOf(Environ* env, const ImageBitMap* const* bitmaps,
                               const char* object) {
  const Pixels<Sample, count> pixels(bitmaps);
  if (!pixels.haveMemory()) FailIn(env, ErrorInvalidRequest, object, kNoMemory);
  return pixels;
}

}  // namespace

// The copier gets the output range for its own, because RGB2RGB moves output samples and not base
// ones.
template <typename External, int count, uint8_t flags, int ltrafo, int rtrafo>
YCbCrTrafo<External, count, flags, ltrafo, rtrafo>::YCbCrTrafo(Environ* env, int32_t dc,
                                                               int32_t max, int32_t rdc,
                                                               int32_t rmax, int32_t odc,
                                                               int32_t omax)
    : IntegerTrafo(env, dc, max, rdc, rmax, odc, omax), copier_(env, odc, omax) {}

template <typename External, int count, uint8_t flags, int ltrafo, int rtrafo>
YCbCrTrafo<External, count, flags, ltrafo, rtrafo>::~YCbCrTrafo() = default;

template <typename External, int count, uint8_t flags, int ltrafo, int rtrafo>
void YCbCrTrafo<External, count, flags, ltrafo, rtrafo>::RGB2YCbCr(const RectAngle<int32_t>& rect,
                                                                   const ImageBitMap* const* source,
                                                                   int32_t** target) {
  const auto pixels = SourceOf<External, count>(EnvironOf(), source, "YCbCrTrafo::RGB2YCbCr");
  const YCbCrSteps<count, flags, ltrafo, rtrafo> steps(*this);
  // Entries outside the rectangle get the middle level, scaled by kColorBits like the coded
  // entries beside them. A full block skips this, as each entry is written below.
  Prefill(rect, target, count, RangesOf().dc << kColorBits);
  ForEachPosition(rect,
                  [&](Position at) { Scatter(steps.EncodeBase(pixels.Load(at)), target, at); });
}

// For a base image supplied separately in 8 bits: the source is read as uint8_t whatever External
// is. The samples go straight to Decorrelate, past the C matrix and the tables.
template <typename External, int count, uint8_t flags, int ltrafo, int rtrafo>
void YCbCrTrafo<External, count, flags, ltrafo, rtrafo>::LDRRGB2YCbCr(
    const RectAngle<int32_t>& rect, const ImageBitMap* const* source, int32_t** target) {
  const auto pixels = SourceOf<uint8_t, count>(EnvironOf(), source, "YCbCrTrafo::LDRRGB2YCbCr");
  const YCbCrSteps<count, flags, ltrafo, rtrafo> steps(*this);
  Prefill(rect, target, count, RangesOf().dc << kColorBits);
  ForEachPosition(rect, [&](Position at) {
    // Uses the fixed matrix and not the installed one. Variants whose ltrafo is not 2 ignore it
    // and just shift the samples.
    Scatter(steps.Decorrelate(kRGBToYCbCr, pixels.Load(at)), target, at);
  });
}

template <typename External, int count, uint8_t flags, int ltrafo, int rtrafo>
void YCbCrTrafo<External, count, flags, ltrafo, rtrafo>::RGB2RGB(const RectAngle<int32_t>& rect,
                                                                 const ImageBitMap* const* source,
                                                                 int32_t** target) {
  // No steps are involved: the samples reach the blocks unscaled, without fractional bits.
  copier_.RGB2RGB(rect, source, target);
}

// Where no residual is coded, one and two components still get one, three get zeros, four nothing.
template <typename External, int count, uint8_t flags, int ltrafo, int rtrafo>
void YCbCrTrafo<External, count, flags, ltrafo, rtrafo>::RGB2Residual(
    const RectAngle<int32_t>& rect, const ImageBitMap* const* source, int32_t** reconstructed,
    int32_t** residual) {
  // Decided at compile time, so a variant that codes no residual does not touch the source and
  // accepts bitmaps without memory.
  if constexpr (rtrafo != 0 || count < 3) {
    const auto pixels = SourceOf<External, count>(EnvironOf(), source, "YCbCrTrafo::RGB2Residual");
    const YCbCrSteps<count, flags, ltrafo, rtrafo> steps(*this);
    if constexpr (rtrafo != 0) {
      // The fill value must have the scale of the coded entries: a residual matrix leaves
      // fractional bits in them, the other kinds get the plain rdc.
      Prefill(rect, residual, count, RangesOf().rdc << (rtrafo == 2 ? kColorBits : 0));
    }
    ForEachPosition(rect, [&](Position at) {
      // Predicts from the reconstructed blocks and not from the source, so that the residual also
      // covers what coding the base image lost. The tables are requested explicitly, even for
      // variants whose flags would leave them out of Predict.
      const auto prediction = steps.template Predict<true>(Gather<count>(reconstructed, at));
      Scatter(steps.EncodeResidual(pixels.Load(at), prediction), residual, at);
    });
  } else if constexpr (count == 3) {
    // Writes inside the rectangle only; other entries keep what they held.
    ForEachPosition(rect, [&](Position at) { Scatter(Values<count>{}, residual, at); });
  }
}

template <typename External, int count, uint8_t flags, int ltrafo, int rtrafo>
void YCbCrTrafo<External, count, flags, ltrafo, rtrafo>::YCbCr2RGB(
    const RectAngle<int32_t>& rect, const ImageBitMap* const* dest, int32_t** source,
    [[maybe_unused]] int32_t** residual) {
  // Output is limited by omax and then cast to External, so a larger maximum would lose its upper
  // bits: 65535 does not fit into uint8_t.
  if (RangesOf().omax > std::numeric_limits<External>::max()) {
    Fail(ErrorOutOfRange, "YCbCrTrafo::YCbCr2RGB", kDoesNotFit);
  }
  // Memory is not demanded here, because Store passes over bitmaps that have none.
  const Pixels<External, count> pixels(dest);
  const YCbCrSteps<count, flags, ltrafo, rtrafo> steps(*this);
  ForEachPosition(rect, [&](Position at) {
    auto pixel = steps.Predict(Gather<count>(source, at));
    if constexpr (rtrafo != 0) {
      // A null residual is allowed even for variants that can merge one; the prediction is then
      // output alone.
      if (residual) pixel = steps.Merge(pixel, Gather<count>(residual, at));
    }
    // Behind a residual matrix the components go out from the last one to the first.
    pixels.template Store<rtrafo == 2>(steps.Output(pixel), at);
  });
}

// The arguments are sample type, component count, flags, ltrafo and rtrafo. The definitions above
// are visible in this source file alone, so a new combination must be added to the list before
// other code can link to it.
template class YCbCrTrafo<uint8_t, 1, 0x01, 1, 0>;
template class YCbCrTrafo<uint16_t, 1, 0x01, 1, 0>;
template class YCbCrTrafo<uint16_t, 1, 0x21, 1, 0>;
template class YCbCrTrafo<uint8_t, 1, 0x41, 1, 0>;
template class YCbCrTrafo<uint16_t, 1, 0x41, 1, 0>;
template class YCbCrTrafo<uint16_t, 1, 0x60, 1, 0>;
template class YCbCrTrafo<uint8_t, 1, 0x61, 1, 0>;
template class YCbCrTrafo<uint16_t, 1, 0x61, 1, 0>;
template class YCbCrTrafo<uint8_t, 1, 0xC0, 1, 1>;
template class YCbCrTrafo<uint16_t, 1, 0xC0, 1, 1>;
template class YCbCrTrafo<uint8_t, 1, 0xC1, 1, 1>;
template class YCbCrTrafo<uint16_t, 1, 0xC1, 1, 1>;
template class YCbCrTrafo<uint16_t, 1, 0xE0, 1, 1>;
template class YCbCrTrafo<uint16_t, 1, 0xE1, 1, 1>;

// One and two components come without matrices in either transformation, so here each component is
// handled independently of the other.
template class YCbCrTrafo<uint8_t, 2, 0x01, 1, 0>;
template class YCbCrTrafo<uint16_t, 2, 0x01, 1, 0>;
template class YCbCrTrafo<uint16_t, 2, 0x21, 1, 0>;
template class YCbCrTrafo<uint8_t, 2, 0x41, 1, 0>;
template class YCbCrTrafo<uint16_t, 2, 0x41, 1, 0>;
template class YCbCrTrafo<uint16_t, 2, 0x60, 1, 0>;
template class YCbCrTrafo<uint8_t, 2, 0x61, 1, 0>;
template class YCbCrTrafo<uint16_t, 2, 0x61, 1, 0>;
template class YCbCrTrafo<uint8_t, 2, 0xC0, 1, 1>;
template class YCbCrTrafo<uint16_t, 2, 0xC0, 1, 1>;
template class YCbCrTrafo<uint8_t, 2, 0xC1, 1, 1>;
template class YCbCrTrafo<uint16_t, 2, 0xC1, 1, 1>;
template class YCbCrTrafo<uint16_t, 2, 0xE0, 1, 1>;
template class YCbCrTrafo<uint16_t, 2, 0xE1, 1, 1>;

// With an rtrafo of 0 and three components, RGB2Residual writes zeros and YCbCr2RGB ignores its
// residual argument.
template class YCbCrTrafo<uint8_t, 3, 0x01, 1, 0>;
template class YCbCrTrafo<uint16_t, 3, 0x01, 1, 0>;
template class YCbCrTrafo<uint16_t, 3, 0x21, 1, 0>;
template class YCbCrTrafo<uint8_t, 3, 0x41, 1, 0>;
template class YCbCrTrafo<uint16_t, 3, 0x41, 1, 0>;
template class YCbCrTrafo<uint16_t, 3, 0x61, 1, 0>;
template class YCbCrTrafo<uint8_t, 3, 0x01, 2, 0>;
template class YCbCrTrafo<uint16_t, 3, 0x01, 2, 0>;
template class YCbCrTrafo<uint16_t, 3, 0x21, 2, 0>;
template class YCbCrTrafo<uint8_t, 3, 0x41, 2, 0>;
template class YCbCrTrafo<uint16_t, 3, 0x41, 2, 0>;
template class YCbCrTrafo<uint16_t, 3, 0x61, 2, 0>;

template class YCbCrTrafo<uint8_t, 3, 0xC0, 1, 1>;
template class YCbCrTrafo<uint16_t, 3, 0xC0, 1, 1>;
template class YCbCrTrafo<uint8_t, 3, 0xC1, 1, 1>;
template class YCbCrTrafo<uint16_t, 3, 0xC1, 1, 1>;
template class YCbCrTrafo<uint16_t, 3, 0xE0, 1, 1>;
template class YCbCrTrafo<uint16_t, 3, 0xE1, 1, 1>;
template class YCbCrTrafo<uint8_t, 3, 0xC0, 2, 1>;
template class YCbCrTrafo<uint16_t, 3, 0xC0, 2, 1>;
template class YCbCrTrafo<uint8_t, 3, 0xC1, 2, 1>;
template class YCbCrTrafo<uint16_t, 3, 0xC1, 2, 1>;
template class YCbCrTrafo<uint16_t, 3, 0xE0, 2, 1>;
template class YCbCrTrafo<uint16_t, 3, 0xE1, 2, 1>;

// An rtrafo of 2 sends the residual through the R matrix, and YCbCr2RGB stores the components in
// descending order.
template class YCbCrTrafo<uint8_t, 3, 0xC1, 1, 2>;
template class YCbCrTrafo<uint16_t, 3, 0xC1, 1, 2>;
template class YCbCrTrafo<uint16_t, 3, 0xE1, 1, 2>;
template class YCbCrTrafo<uint8_t, 3, 0xC1, 2, 2>;
template class YCbCrTrafo<uint16_t, 3, 0xC1, 2, 2>;
template class YCbCrTrafo<uint16_t, 3, 0xE1, 2, 2>;

// The reversible steps mix exactly three components and are constrained to that count, so rtrafo 4
// cannot be instantiated for another.
template class YCbCrTrafo<uint8_t, 3, 0xC0, 1, 4>;
template class YCbCrTrafo<uint16_t, 3, 0xC0, 1, 4>;
template class YCbCrTrafo<uint16_t, 3, 0xE0, 1, 4>;
template class YCbCrTrafo<uint8_t, 3, 0xC0, 2, 4>;
template class YCbCrTrafo<uint16_t, 3, 0xC0, 2, 4>;
template class YCbCrTrafo<uint16_t, 3, 0xE0, 2, 4>;

// Four components have no matrix and no residual: RGB2Residual compiles to nothing and leaves the
// residual blocks as they are.
template class YCbCrTrafo<uint8_t, 4, 0x01, 1, 0>;
template class YCbCrTrafo<uint16_t, 4, 0x01, 1, 0>;

}  // namespace vorkel
