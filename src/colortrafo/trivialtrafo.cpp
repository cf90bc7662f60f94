/*
 * Moves samples between bitmaps and blocks without any color transformation. Encoding copies them
 * as they are, while decoding clips integer samples to the range from 0 to the maximum.
 * Floating-point samples travel through the integer blocks as bit patterns. A residual is refused.
 */
#include "vorkel/colortrafo/trivialtrafo.hpp"

#include <limits>

#include "colortrafo/pixels.hpp"
#include "tools/report.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "colortrafo/trivialtrafo";
constexpr char kMixedTypes[] =
    "pixel types of all three components in a RGB to RGB conversion must be identical";

// A float is loaded and stored as the int32_t with the same bits, without conversion: 1.0f travels
// as 0x3F800000.
template <typename External>
using BitsOf = std::conditional_t<std::is_integral_v<External>, External, int32_t>;

}  // namespace

// Base, residual and output ranges are the same, as nothing changes the precision.
template <typename Internal, typename External, int count>
TrivialTrafo<Internal, External, count>::TrivialTrafo(Environ* env, int32_t dc, int32_t max)
    : ColorTrafo(env, dc, max, dc, max, dc, max) {}

template <typename Internal, typename External, int count>
TrivialTrafo<Internal, External, count>::~TrivialTrafo() = default;

template <typename Internal, typename External, int count>
void TrivialTrafo<Internal, External, count>::RGB2YCbCr(const RectAngle<int32_t>& rect,
                                                        const ImageBitMap* const* source,
                                                        int32_t** target) {
  const Pixels<BitsOf<External>, count> pixels(source);
  Prefill(rect, target, count, 0);
  // Load reads each bitmap without looking at its pointer, so both tests must come before the
  // walk.
  if (!pixels.allHaveOneType()) Fail(ErrorInvalidRequest, "TrivialTrafo::RGB2YCbCr", kMixedTypes);
  if (!pixels.haveMemory()) Fail(ErrorInvalidRequest, "TrivialTrafo::RGB2YCbCr", kNoMemory);
  ForEachPosition(rect, [&](Position at) { Scatter(pixels.Load(at), target, at); });
}

template <typename Internal, typename External, int count>
void TrivialTrafo<Internal, External, count>::RGB2Residual(const RectAngle<int32_t>&,
                                                           const ImageBitMap* const*, int32_t**,
                                                           int32_t**) {
  Fail(ErrorInvalidRequest, "TrivialTrafo::RGB2Residual",
       "the trivial transformation does not support residual coding");
}

template <typename Internal, typename External, int count>
void TrivialTrafo<Internal, External, count>::YCbCr2RGB(const RectAngle<int32_t>& rect,
                                                        const ImageBitMap* const* dest,
                                                        int32_t** source, int32_t**) {
  const Pixels<BitsOf<External>, count> pixels(dest);
  const int32_t max = RangesOf().max;
  // For floating-point pixels the limit is that of int32_t, which max cannot exceed, so the test
  // has an effect for the narrower integer types.
  if (max > std::numeric_limits<BitsOf<External>>::max()) {
    Fail(ErrorOutOfRange, "TrivialTrafo::YCbCr2RGB", kDoesNotFit);
  }
  if (!pixels.haveOneType()) Fail(ErrorInvalidRequest, "TrivialTrafo::YCbCr2RGB", kMixedTypes);
  ForEachPosition(rect, [&](Position at) {
    Values<count> values = Gather<count>(source, at);
    // Bit patterns must not be clipped as numbers: with a max of 65535, the pattern of 1.0f would
    // be cut to 65535 and become a different float.
    if constexpr (std::is_integral_v<External>) {
      for (int32_t& value : values) value = Clip(value, 0, max);
    }
    // Components whose bitmap has no memory are skipped, so a client can ask for some of them.
    pixels.Store(values, at);
  });
}

// The members are defined in this source file, so a combination used elsewhere has to be listed
// here to link.
template class TrivialTrafo<int32_t, uint8_t, 1>;
template class TrivialTrafo<int32_t, uint8_t, 2>;
template class TrivialTrafo<int32_t, uint8_t, 3>;
template class TrivialTrafo<int32_t, uint8_t, 4>;
template class TrivialTrafo<int32_t, uint16_t, 1>;
template class TrivialTrafo<int32_t, uint16_t, 2>;
template class TrivialTrafo<int32_t, uint16_t, 3>;
template class TrivialTrafo<int32_t, uint16_t, 4>;
template class TrivialTrafo<int32_t, int32_t, 1>;
template class TrivialTrafo<int32_t, int32_t, 3>;
template class TrivialTrafo<int32_t, int32_t, 4>;
template class TrivialTrafo<float, float, 1>;
template class TrivialTrafo<float, float, 3>;

}  // namespace vorkel
