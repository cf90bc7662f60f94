#include "io/fieldreader.hpp"
#include "tools/report.hpp"
#include "vorkel/marker/appmarkers.hpp"

namespace vorkel {

constexpr char kSource[] = "marker/jfifmarker";
constexpr uint16_t kVersion = 0x0102;

void JFIFMarker::ParseMarker(ByteStream* stream, uint16_t length) {
  constexpr const char* kObject = "JFIFMarker::ParseMarker";
  if (length < kLength) Fail(ErrorMalformedStream, kObject, "malformed JFIF marker");
  stream->SkipBytes(2);  // the version: any will do, and data that ends there ends in the skip
  FieldReader in(stream, kSource, kObject);
  const uint8_t units = in.Byte();
  if (units > 2) Fail(ErrorMalformedStream, kObject, "JFIF specified unit is invalid");
  units_ = units;
  density_x_ = in.Word();
  density_y_ = in.Word();
  stream->SkipBytes(length - kLength + 2);  // the thumbnail and its size
}

void JFIFMarker::WriteMarker(ByteStream* stream) const {
  stream->PutWord(kLength);
  for (const char letter : kIdentifier) stream->Put(letter);
  stream->PutWord(kVersion);
  stream->Put(units_);
  stream->PutWord(density_x_);
  stream->PutWord(density_y_);
  stream->PutWord(0);  // no thumbnail
}

}  // namespace vorkel
