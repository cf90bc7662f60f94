/*
 * Transforms three components by the weights, shifts and flags of a JPEG LS marker, in integer
 * steps that each change one component by a weighted sum of the other two. InstallMarker has to
 * come first, since both pixel directions read the steps_, modulus_ and near_ it sets. Encoding
 * runs the steps from last to first and decoding from first to last, so that CorrectionOf is given
 * the same values in both. A residual is not supported: RGB2RGB fails and RGB2Residual fills in a
 * constant.
 */
#include "vorkel/colortrafo/lslosslesstrafo.hpp"

#include <limits>
#include <utility>

#include "colortrafo/pixels.hpp"
#include "tools/report.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/lscolortrafo.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {

constexpr char kSource[] = "colortrafo/lslosslesstrafo";

template <typename External, int count>
LSLosslessTrafo<External, count>::LSLosslessTrafo(Environ* env, int32_t dc, int32_t max,
                                                  int32_t rdc, int32_t rmax, int32_t odc,
                                                  int32_t omax)
    : ColorTrafo(env, dc, max, rdc, rmax, odc, omax) {}

template <typename External, int count>
LSLosslessTrafo<External, count>::~LSLosslessTrafo() = default;

template <typename External, int count>
void LSLosslessTrafo<External, count>::InstallMarker(const LSColorTrafo* marker,
                                                     const Frame* frame) {
  constexpr const char* kObject = "LSLosslessTrafo::InstallMarker";
  if (!marker || marker->ComponentCountOf() != count) {
    Fail(ErrorInvalidRequest, kObject,
         "the JPEG LS color transformation must have three components");
  }
  // Collected in locals and stored at the end, so a marker that is refused leaves the previous
  // steps in place.
  std::array<Step, count> steps;
  std::array<bool, count> used{};
  for (int i = 0; i < count; ++i) {
    // The marker names components by label, and its order may differ from that of the frame.
    const uint8_t component = frame->FindComponent(marker->LabelsOf()[i])->IndexOf();
    if (component >= count) {
      Fail(ErrorOutOfRange, kObject,
           "the JPEG LS color transformation is limited to the first three components");
    }
    // Three different indices below three are a permutation. Decoding depends on this, because a
    // component without a step would leave its sample unset.
    if (std::exchange(used[component], true)) {
      Fail(ErrorInvalidRequest, kObject,
           "invalid JPEG LS color transformation - a component is used more than once");
    }
    // Each step has two weights, one for each other component, so those of step 2 start at index
    // 4.
    const uint16_t* weights = marker->MatrixOf() + 2 * i;
    steps[i] = {component,
                marker->RightShiftOf()[i],
                marker->CenteredFlagsOf()[i] != 0,
                {weights[0], weights[1]}};
  }
  steps_ = steps;
  // A largest value of 255 gives a modulus of 256.
  modulus_ = marker->MaxTransOf() + 1;
  near_ = marker->NearOf();
}

// What encoding adds to the value of a step. `values` are in the order of the steps.
template <typename External, int count>
int32_t LSLosslessTrafo<External, count>::CorrectionOf(
    int step, const std::array<int32_t, count>& values) const {
  const Step& rule = steps_[step];
  // The two other values in ascending order: 1 and 2 for step 0, 0 and 2 for step 1, 0 and 1 for
  // step 2.
  const int32_t first = values[step == 0 ? 1 : 0], second = values[step == 2 ? 1 : 2];
  const int32_t sum =
      WrapAdd(WrapMul(rule.weights[0], first), WrapMul(rule.weights[1], second)) >> rule.shift;
  // With weights 1 and 1, values 10 and 20 and a shift of 2, the sum is 7. A centered step adds 7
  // when encoding, another one subtracts it.
  return rule.centered ? sum : WrapSub(0, sum);
}

// Corrects by one modulus at most, so the value must lie from -modulus_ to 2 * modulus_ - 1 to end
// up in range. With 256, -5 becomes 251.
template <typename External, int count>
int32_t LSLosslessTrafo<External, count>::Wrap(int32_t value) const {
  if (value < 0) value += modulus_;
  return value >= modulus_ ? value - modulus_ : value;
}

template <typename External, int count>
void LSLosslessTrafo<External, count>::RGB2YCbCr(const RectAngle<int32_t>& rect,
                                                 const ImageBitMap* const* source,
                                                 int32_t** target) {
  constexpr const char* kObject = "LSLosslessTrafo::RGB2YCbCr";
  const Pixels<External, count> pixels(source);
  Prefill(rect, target, count, 0);
  if (!pixels.allHaveOneType()) {
    Fail(ErrorInvalidRequest, kObject,
         "pixel types of all three components in a RGB to YCbCr conversion must be identical");
  }
  if (!pixels.haveMemory()) Fail(ErrorInvalidRequest, kObject, kNoMemory);

  ForEachPosition(rect, [&](Position at) {
    const Values<count> samples = pixels.Load(at);
    Values<count> values;
    for (int i = 0; i < count; ++i) {
      values[i] = samples[steps_[i].component];
      // Keeps near_ values free at both ends: with near_ 2 and modulus 256, samples are cut to 2
      // to 253.
      if (near_ > 0) values[i] = Clip(values[i], near_, modulus_ - 1 - near_);
    }
    // At step i the values behind it are already transformed and those before it are still
    // samples. Decoding finds the same mixture when it reaches step i from the other end.
    for (int i = count - 1; i >= 0; --i) {
      const int32_t offset = OffsetOf(steps_[i]);
      values[i] = WrapAdd(values[i], CorrectionOf(i, values));
      // The correction may leave the range of the step, so one modulus is added or taken off
      // before the offset makes the value storable.
      if (values[i] < -offset) values[i] += modulus_;
      if (values[i] >= (steps_[i].centered ? modulus_ : offset)) values[i] -= modulus_;
      target[steps_[i].component][at.index] = Clip(WrapAdd(values[i], offset), 0, RangesOf().max);
    }
  });
}

template <typename External, int count>
void LSLosslessTrafo<External, count>::YCbCr2RGB(const RectAngle<int32_t>& rect,
                                                 const ImageBitMap* const* dest, int32_t** source,
                                                 int32_t**) {
  constexpr const char* kObject = "LSLosslessTrafo::YCbCr2RGB";
  const Pixels<External, count> pixels(dest);
  if (RangesOf().max > std::numeric_limits<External>::max()) {
    Fail(ErrorOutOfRange, kObject, kDoesNotFit);
  }
  if (!pixels.haveOneType()) {
    Fail(ErrorInvalidRequest, kObject,
         "pixel types of all components in a YCbCr to RGB conversion must be identical");
  }

  ForEachPosition(rect, [&](Position at) {
    Values<count> values, samples;
    for (int i = 0; i < count; ++i) {
      // All offsets come off before the first correction, since step 0 already needs the values of
      // steps 1 and 2.
      values[i] = WrapSub(source[steps_[i].component][at.index], OffsetOf(steps_[i]));
    }
    for (int i = 0; i < count; ++i) {
      // Overwrites the value with the restored sample, which the following steps then use.
      values[i] = Wrap(WrapSub(values[i], CorrectionOf(i, values)));
      samples[steps_[i].component] = Clip(values[i], 0, RangesOf().max);
    }
    pixels.Store(samples, at);
  });
}

template <typename External, int count>
void LSLosslessTrafo<External, count>::RGB2RGB(const RectAngle<int32_t>&, const ImageBitMap* const*,
                                               int32_t**) {
  Fail(ErrorInvalidRequest, "LSLosslessTrafo::RGB2RGB",
       "JPEG LS lossless color transformation does not allow residual coding");
}

// Fills whole blocks whatever the rectangle, with the neutral level of the residual.
template <typename External, int count>
void LSLosslessTrafo<External, count>::RGB2Residual(const RectAngle<int32_t>&,
                                                    const ImageBitMap* const*, int32_t**,
                                                    int32_t** residual) {
  for (int k = 0; k < count; ++k) std::fill_n(residual[k], 64, RangesOf().rdc);
}

// Three is the one count that works, because CorrectionOf picks its operands for three steps.
template class LSLosslessTrafo<uint8_t, 3>;
template class LSLosslessTrafo<uint16_t, 3>;

}  // namespace vorkel
