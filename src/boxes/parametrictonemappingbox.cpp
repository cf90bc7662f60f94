// The curves and their inverses. Where a step is in single precision or fused, tables depend on it.

#include "vorkel/boxes/parametrictonemappingbox.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "io/fieldreader.hpp"
#include "tools/report.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "boxes/parametrictonemappingbox";
// Two bytes of packed nibbles and four 32-bit parameters: 2 + 4 * 4 = 18.
constexpr uint64_t kPayloadSize = 18;

// -1 for what is no curve type.
int ParameterCountOf(CurveType type) {
  // Indexed by the number of the curve type. Number 3 lies within the table but is no curve, hence
  // the -1 in the middle.
  constexpr int kCounts[] = {0, 0, 0, -1, 3, 2, 4, 4, 3};
  const auto index = static_cast<size_t>(type);
  return index < std::size(kCounts) ? kCounts[index] : -1;
}

}  // namespace

// The fields are checked before DefineTable changes the box, so a malformed payload leaves the
// former curve in place.
bool ParametricToneMappingBox::ParseBoxContent(ByteStream* stream, uint64_t size) {
  constexpr const char* kObject = "ParametricToneMappingBox::ParseBoxContent";
  if (size != kPayloadSize) {
    Fail(ErrorMalformedStream, kObject, "Malformed JPEG file, CURV box size is invalid");
  }
  FieldReader in(stream, kSource, kObject);
  const auto [index, type] = in.SplitByte();
  if (ParameterCountOf(CurveType{type}) < 0) {
    Fail(ErrorMalformedStream, kObject, "Malformed JPEG file, curve type in CURV box is invalid");
  }
  const auto [e, reserved] = in.SplitByte();
  if (reserved != 0) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG file, the r parameter of the CURV box must be zero");
  }
  if (e > 1) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG file, rounding parameter e must be zero or one");
  }
  float p[4];
  // All four parameters are in the payload even if the curve uses fewer, so they are read
  // regardless of the type.
  for (float& parameter : p) parameter = IEEEDecode(in.Long());
  DefineTable(index, CurveType{type}, e, p[0], p[1], p[2], p[3]);
  return true;
}

// Returns false and writes nothing while there is no curve. Unused parameters are written too, as
// the payload has a fixed size.
bool ParametricToneMappingBox::CreateBoxContent(MemoryStream* stream) {
  if (!isDefined()) return false;
  stream->PutNibbles(TableDestinationOf(), static_cast<uint8_t>(curve_));
  stream->PutNibbles(rounding_, 0);
  for (const float parameter : parameters_) stream->PutLong(IEEEEncode(parameter));
  return true;
}

// The three checks run before the first assignment, so a refused call changes nothing.
void ParametricToneMappingBox::DefineTable(uint8_t index, CurveType type, uint8_t e, float p0,
                                           float p1, float p2, float p3) {
  constexpr const char* kObject = "ParametricToneMappingBox::DefineTable";
  CheckedIndex(static_cast<uint8_t>(type), kObject, kSource);
  Checked(e, 1, kObject, kSource);
  CheckedIndex(index, kObject, kSource);
  curve_ = type;
  rounding_ = e;
  parameters_ = {p0, p1, p2, p3};
  index_ = index;
  // Tables built for the old curve must not be found again, but callers may still hold pointers
  // into them. They are therefore moved to retired_ instead of being freed here.
  if (TableImpl* oldest = tables_.Head()) {
    while (oldest->next) oldest = oldest->next;
    // The inner exchange empties tables_, the outer one makes its old head the head of retired_
    // and returns the former head, which is hooked behind the last moved entry. Both chains stay
    // whole.
    oldest->next = std::exchange(retired_.Head(), std::exchange(tables_.Head(), nullptr));
  }
}

bool ParametricToneMappingBox::CompareCurve(CurveType type, uint8_t e, float p0, float p1, float p2,
                                            float p3) const {
  const float wanted[] = {p0, p1, p2, p3};
  const int count = ParameterCountOf(type);
  // The test for count has to come before std::equal, since -1 would put the end before the start.
  // Parameters must match exactly; a NaN equals nothing, so such a curve is never found.
  return isDefined() && type == curve_ && e == rounding_ && count >= 0 &&
         std::equal(wanted, wanted + count, parameters_.begin());
}

void ParametricToneMappingBox::CheckDefined(const char* object) const {
  if (!isDefined()) Fail(ErrorNotDefined, object, "the curve has not been defined");
}

// Where the straight part of a gamma curve ends.
double ParametricToneMappingBox::KneeOf() const {
  const auto [p0, p1, p2, p3] = parameters_;
  // This is the height of the curve at x = p0, not a position on the x axis. With p0 = 0.5, p1 = 2
  // and p2 = 0 it is 0.25.
  return std::pow((p0 + p2) / (1.0 + p2), double{p1});
}

double ParametricToneMappingBox::TableValue(double x) const {
  constexpr const char* kObject = "ParametricToneMappingBox::TableValue";
  CheckDefined(kObject);
  const double p0 = parameters_[0], p1 = parameters_[1], p2 = parameters_[2], p3 = parameters_[3];
  // The difference is taken in single precision and only then widened. Using the double copies
  // above could change table entries.
  const double span = parameters_[1] - parameters_[0];
  switch (curve_) {
    case CurveType::Constant:
      return 1;
    case CurveType::Identity:
      return x;
    case CurveType::Gamma:
      // The line through the origin meets the power curve at x = p0. With p0 = 0.5, p1 = 2 and p2
      // = 0, an x of 0.25 gives 0.25 * 0.25 / 0.5 = 0.125. If p0 is zero, no x from zero up
      // reaches the division.
      return x >= p0 ? std::pow((x + p2) / (1 + p2), p1) : KneeOf() * x / p0;
    case CurveType::Linear:
      // Equal parameters are allowed here and give a constant; only the inverse needs p1 to be
      // larger.
      if (p1 < p0) {
        Fail(ErrorInvalidRequest, kObject,
             "Parametric tone mapping definition is invalid, linear slope must be non-negative.");
      }
      return std::fma(x, span, p0);
    case CurveType::Exponential:
      // Written as a negation so that a NaN parameter is refused as well.
      if (!(p1 > p0)) {
        Fail(ErrorInvalidRequest, kObject,
             "Parametric tone mapping definition is invalid, exponent slope must be strictly "
             "positive.");
      }
      return std::fma(p2, std::exp(std::fma(x, span, p0)), p3);
    case CurveType::Logarithmic:
      // Here the logarithm has no finite value or x is out of its domain, and a NaN x ends here
      // too. The infinity has the sign of the curve's limit, and Round later turns it into the
      // smallest or largest integer.
      if (!(x > 0 || (x == 0 && p2 > 0))) return p0 > 0 ? -HUGE_VAL : HUGE_VAL;
      return p0 > 0 ? std::log(std::pow(p0 * x, p1) + p2) + p3
                    : p3 - std::log(std::pow(-p0 * x, p1) + p2);
    // The curve runs from p0 at x = 0 to p1 at x = 1. Inputs at or below zero give p0, which keeps
    // pow away from negative bases.
    case CurveType::Power:
      return x > 0 ? std::fma(span, std::pow(x, p2), p0) : p0;
    // CurveType::Zero has no case of its own and gets its value here.
    default:
      return 0;
  }
}

double ParametricToneMappingBox::InverseTableValue(double y) const {
  constexpr const char* kObject = "ParametricToneMappingBox::InverseTableValue";
  CheckDefined(kObject);
  const double p0 = parameters_[0], p1 = parameters_[1], p2 = parameters_[2], p3 = parameters_[3];
  const double span = parameters_[1] - parameters_[0];
  switch (curve_) {
    case CurveType::Zero:
      Fail(ErrorInvalidRequest, kObject,
           "Tried to build the inverse of the zero tone mapping marker - inverse does not exist");
    case CurveType::Constant:
      Fail(ErrorInvalidRequest, kObject,
           "Tried to build the inverse of the constant tone mapping marker - inverse does not "
           "exist");
    case CurveType::Identity:
      return y;
    case CurveType::Gamma:
      // The branch is chosen by comparing y with the height of the knee. With p0 = 0.5, p1 = 2 and
      // p2 = 0, 0.36 lies above 0.25 and gives 0.6, while 0.125 lies below and gives 0.25. At the
      // knee itself the line gives p0, as the power curve would.
      return y > KneeOf() ? std::fma(std::pow(y, 1 / p1), 1 + p2, -p2) : y * p0 / KneeOf();
    case CurveType::Linear:
      // Stricter than the forward curve: equal parameters would divide by zero.
      if (!(p1 > p0)) {
        Fail(ErrorInvalidRequest, kObject,
             "Tried to build the inverse of a constant linear tone mapping - inverse does not "
             "exist");
      }
      return (y - p0) / (p1 - p0);
    case CurveType::Exponential:
      if (!(p1 > p0)) {
        Fail(ErrorInvalidRequest, kObject,
             "Tried to build the inverse of a constant exponential tone mapping - inverse does not "
             "exist");
      }
      // A negative quotient has no logarithm. Zero passes and gives minus infinity, which
      // InverseTable clamps to 0. As the test depends on y, a table can fail at an entry in its
      // middle.
      if ((y - p3) / p2 < 0) {
        Fail(ErrorInvalidRequest, kObject,
             "The specified exponential mapping is not invertible on the source domain.");
      }
      return (std::log((y - p3) / p2) - p0) / span;
    case CurveType::Logarithmic:
      // Undoes the two forms in TableValue; for a negative p0 the minus sign makes the result
      // positive again. Where the exponential is below p2 the power may be NaN, which becomes 0 in
      // an integer table.
      return p0 > 0 ? std::pow(std::exp(y - p3) - p2, 1 / p1) / p0
                    : -std::pow(std::exp(p3 - y) - p2, 1 / p1) / p0;
    case CurveType::Power:
      // Values up to p0 are reached at x = 0 at the latest, so they map to 0 and pow sees no
      // negative base.
      return y > p0 ? std::pow((y - p0) / span, 1 / p2) : 0;
    default:
      return 0;
  }
}

}  // namespace vorkel
