#include "tools/report.hpp"
#include "vorkel/marker/appmarkers.hpp"

namespace vorkel {

constexpr char kSource[] = "marker/exifmarker";

// Little-endian TIFF with one directory, which has no entries and no successor.
constexpr uint8_t kEmptyTiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};

void EXIFMarker::ParseMarker(ByteStream* stream, uint16_t length) {
  if (length < kLength) {
    Fail(ErrorMalformedStream, "EXIFMarker::ParseMarker", "malformed EXIF marker");
  }
  stream->SkipBytes(static_cast<uint32_t>(length - 2 - kIdentifier.size()));
}

void EXIFMarker::WriteMarker(ByteStream* stream) const {
  stream->PutWord(kLength);
  for (const char letter : kIdentifier) stream->Put(letter);
  stream->Write(kEmptyTiff, sizeof(kEmptyTiff));
}

}  // namespace vorkel
