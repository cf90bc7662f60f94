/*
 * Builds big-endian fields byte by byte, and raises an error where the data ends within a field.
 */
#include "io/fieldreader.hpp"

#include "tools/report.hpp"

namespace vorkel {

constexpr char kSource[] = "io/fieldreader";

uint8_t FieldReader::Byte() {
  const int32_t byte = stream_->Get();
  if (byte == EndOfStream) {
    FailIn(stream_->EnvironOf(), ErrorStreamTruncated, object_,
           "unexpected EOF within a marker segment or box");
  }
  return static_cast<uint8_t>(byte);
}

uint16_t FieldReader::Word() {
  // Read in a statement of its own, since C++ leaves open which operand of | is evaluated first.
  const uint8_t high = Byte();
  return static_cast<uint16_t>(high << 8 | Byte());
}

uint32_t FieldReader::Long() {
  const uint32_t high = Word();
  return high << 16 | Word();
}

}  // namespace vorkel
