/*
 * Reads and writes the DRI marker, whose interval varies in width.
 */
#include "vorkel/marker/restartintervalmarker.hpp"

#include "io/fieldreader.hpp"
#include "tools/report.hpp"

namespace vorkel {

constexpr char kSource[] = "marker/restartintervalmarker";

void RestartIntervalMarker::ParseMarker(ByteStream* stream) {
  constexpr const char* kObject = "RestartIntervalMarker::ParseMarker";
  FieldReader in(stream, kSource, kObject, ErrorStreamTruncated,
                 "DRI restart interval definition marker run out of data");
  const int bytes = in.Word() - 2;
  // Three or four bytes are accepted only with jpegls_ set; otherwise the length word must be 4.
  if (bytes < 2 || bytes > (jpegls_ ? 4 : 2)) {
    Fail(ErrorMalformedStream, kObject, "DRI restart interval definition marker size is invalid");
  }
  interval_ = static_cast<uint32_t>(in.Bytes(bytes));
}

void RestartIntervalMarker::WriteMarker(ByteStream* stream) const {
  // The shortest form that holds the interval, but at least two bytes: 70000 takes three, with a
  // length word of 5.
  const int bytes = interval_ >> 24 ? 4 : interval_ >> 16 ? 3 : 2;
  stream->PutWord(static_cast<uint16_t>(2 + bytes));
  for (int i = bytes - 1; i >= 0; --i) stream->Put(static_cast<uint8_t>(interval_ >> (8 * i)));
}

}  // namespace vorkel
