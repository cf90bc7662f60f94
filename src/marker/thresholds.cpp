/*
 * Holds five 16-bit parameters, taken either from a marker in the stream or from formulas over
 * `precision` and `near`. Parsing and writing visit the fields in the same order, which fixes the
 * layout.
 */
#include "vorkel/marker/thresholds.hpp"

#include <algorithm>

#include "io/fieldreader.hpp"
#include "tools/report.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {

constexpr char kSource[] = "marker/thresholds";
constexpr uint16_t kLength = 13;

void Thresholds::ParseMarker(ByteStream* stream, uint16_t length) {
  constexpr const char* kObject = "Thresholds::ParseMarker";
  // The length counts itself, the id byte and the five words: 2 + 1 + 10.
  if (length != kLength) Fail(ErrorMalformedStream, kObject, "LSE marker length is invalid");
  FieldReader in(stream, kSource, kObject);
  for (uint16_t* field : {&maxval_, &t1_, &t2_, &t3_, &reset_}) *field = in.Word();
}

void Thresholds::WriteMarker(ByteStream* stream) const {
  stream->PutWord(kLength);
  stream->Put(kId);
  for (uint16_t field : {maxval_, t1_, t2_, t3_, reset_}) stream->PutWord(field);
}

void Thresholds::InstallDefaults(uint8_t precision, uint16_t near) {
  maxval_ = static_cast<uint16_t>(MaxValueOf(precision));
  reset_ = kDefaultReset;
  // `basic` is the threshold for eight bits without loss, `least` its floor.
  const auto threshold = [&](int basic, int least, int per_near, int above) {
    // With maxval_ 255 and near 0 the results are 3, 7 and 21. With 4095 the factor is 4223 >> 8 =
    // 16, which gives 18, 67 and 276.
    const int value = maxval_ < 128
                          ? std::max(least, basic / (256 / (maxval_ + 1)) + per_near * near)
                          : ((std::min<int>(maxval_, 4095) + 128) >> 8) * (basic - least) + least +
                                per_near * near;
    // A value out of range becomes `above`, not the nearest bound, so the three never descend.
    return static_cast<uint16_t>(value >= above && value <= maxval_ ? value : above);
  };
  t1_ = threshold(3, 2, 3, near + 1);
  t2_ = threshold(7, 3, 5, t1_);
  t3_ = threshold(21, 4, 7, t2_);
}

}  // namespace vorkel
