/*
 * Checks and writes the Adobe application segment, of which only the colour code, 0 to 2, is kept.
 * Parsing starts behind the identifier, so the caller must have read the length and the identifier
 * already.
 */
#include "io/fieldreader.hpp"
#include "tools/report.hpp"
#include "vorkel/marker/appmarkers.hpp"

namespace vorkel {

constexpr char kSource[] = "marker/adobemarker";
constexpr uint16_t kVersion = 100;

void AdobeMarker::ParseMarker(ByteStream* stream, uint16_t length) {
  constexpr const char* kObject = "AdobeMarker::ParseMarker";
  if (length != kLength) Fail(ErrorMalformedStream, kObject, "malformed Adobe marker");
  FieldReader in(stream, kSource, kObject);
  if (in.Word() != kVersion) {
    Fail(ErrorMalformedStream, kObject, "Adobe marker version unrecognized");
  }
  stream->SkipBytes(4);  // the flags, and data that ends there ends in the skip
  const int32_t color_space = stream->Get();
  // Tested before the cast to a byte, which could turn a value out of range into a valid one.
  if (color_space < 0 || color_space > 2) {
    Fail(ErrorMalformedStream, kObject, "Adobe color information unrecognized");
  }
  color_space_ = static_cast<uint8_t>(color_space);
}

void AdobeMarker::WriteMarker(ByteStream* stream) const {
  stream->PutWord(kLength);
  for (const char letter : kIdentifier) stream->Put(letter);
  stream->PutWord(kVersion);
  stream->PutLong(0);  // flags
  stream->Put(color_space_);
}

}  // namespace vorkel
