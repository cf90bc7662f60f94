/*
 * Reads, writes and presets the LSE color transformation segment of JPEG LS. ParseMarker and
 * InstallDefaults both fill the labels first and then let ProvidePositions size the arrays that
 * depend on the count. The parser starts behind the length word and the id, while WriteMarker puts
 * both itself.
 */
#include "vorkel/marker/lscolortrafo.hpp"

#include "io/fieldreader.hpp"
#include "tools/report.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "marker/lscolortrafo";

// Six bytes hold the length, the id, the maximum and the count. A component adds a label, a shift
// byte and count - 1 words, which is 2 * count bytes, so three components give 6 + 2 * 9 = 24.
constexpr size_t LengthFor(size_t count) { return 6 + 2 * count * count; }

}  // namespace

// The arrays after the labels. Only then is the count given, which must never exceed any of them.
void LSColorTrafo::ProvidePositions(size_t count) {
  shifts_.assign(count, 0);
  centered_.assign(count, 0);
  // One row of count - 1 factors for each component.
  matrix_.assign(count * (count - 1), 0);
  count_ = count;
}

void LSColorTrafo::ParseMarker(ByteStream* stream, uint16_t length) {
  constexpr const char* kObject = "LSColorTrafo::ParseMarker";
  if (length < LengthFor(0)) {
    Fail(ErrorMalformedStream, kObject,
         "length of the LSE color transformation marker is invalid, must be at least six bytes "
         "long");
  }
  FieldReader in(stream, kSource, kObject);
  max_trans_ = in.Word();
  const size_t count = in.Byte();
  // The exact match ties the count to the length before anything is sized by it.
  if (length != LengthFor(count)) {
    Fail(ErrorMalformedStream, kObject, "length of the LSE color transformation marker is invalid");
  }
  if (count == 0) {
    Fail(ErrorMalformedStream, kObject,
         "number of components in the LSE color transformation marker must not be zero");
  }
  // With the count at 0, a read that fails among the labels cannot leave a count larger than the
  // older arrays.
  count_ = 0;
  labels_.assign(count, 0);
  for (uint8_t& label : labels_) label = in.Byte();
  ProvidePositions(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t byte = in.Byte();
    // The top bit is the centering flag, the other seven are the shift: 0x82 means centered,
    // shifted by 2.
    if ((byte & 0x7F) >= 32) {
      Fail(ErrorOutOfRange, kObject,
           "LSE color transformation marker shift value is too large, must be < 32");
    }
    shifts_[i] = byte & 0x7F;
    centered_[i] = byte >> 7;
    for (size_t j = 0; j + 1 < count; ++j) matrix_[i * (count - 1) + j] = in.Word();
  }
}

void LSColorTrafo::WriteMarker(ByteStream* stream) const {
  const size_t count = ComponentCountOf();
  // 181 components give 65528 bytes and still fit the length word, 182 would need 66254.
  if (LengthFor(count) > UINT16_MAX) {
    Fail(ErrorOutOfRange, "LSColorTrafo::WriteMarker",
         "too many components, cannot create a LSE color transformation marker");
  }
  stream->PutWord(static_cast<uint16_t>(LengthFor(count)));
  stream->Put(kId);
  stream->PutWord(max_trans_);
  stream->Put(static_cast<uint8_t>(count));
  for (size_t i = 0; i < count; ++i) stream->Put(labels_[i]);
  for (size_t i = 0; i < count; ++i) {
    stream->Put(static_cast<uint8_t>(centered_[i] << 7 | shifts_[i]));
    for (size_t j = 0; j + 1 < count; ++j) stream->PutWord(matrix_[i * (count - 1) + j]);
  }
}

void LSColorTrafo::InstallDefaults(uint8_t precision, uint8_t near) {
  count_ = 0;
  labels_ = {1, 0, 2};
  ProvidePositions(labels_.size());
  max_trans_ = static_cast<uint16_t>(MaxValueOf(precision));
  // Widens the bound for the transformed components: 1 becomes 1 + (6 >> 2) = 2, and 2 becomes 2 +
  // (9 >> 2) = 4.
  near_ = static_cast<uint16_t>(near + ((3 * near + 3) >> 2));
  shifts_ = {2, 0, 0};
  centered_ = {1, 0, 0};
  matrix_ = {1, 1, 1, 0, 1, 0};
}

}  // namespace vorkel
