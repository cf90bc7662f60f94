/*
 * Reads and writes a box whose payload is a single 32-bit checksum; a payload of another size is
 * refused before the held value changes, and writing puts out that value as it stands.
 */
#include "vorkel/boxes/checksumbox.hpp"

#include "io/fieldreader.hpp"
#include "tools/report.hpp"

namespace vorkel {

constexpr char kSource[] = "boxes/checksumbox";

bool ChecksumBox::ParseBoxContent(ByteStream* stream, uint64_t size) {
  constexpr const char* kObject = "ChecksumBox::ParseBoxContent";
  if (size != sizeof(value_)) {
    Fail(ErrorMalformedStream, kObject, "Malformed JPEG stream, the checksum box size is invalid");
  }
  value_ = FieldReader(stream, kSource, kObject).Long();
  return true;
}

bool ChecksumBox::CreateBoxContent(MemoryStream* stream) {
  stream->PutLong(value_);
  return true;
}

}  // namespace vorkel
