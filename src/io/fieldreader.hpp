#pragma once

#include <cstdint>

#include "vorkel/io/bytestream.hpp"

namespace vorkel {

// Reads the big-endian fields of a segment or a box that must be there: the end of the data raises
// ErrorStreamTruncated in the name of the parsing operation, and never passes for a value.
class FieldReader {
 public:
  FieldReader(ByteStream* stream, const char* object) : stream_(stream), object_(object) {}

  uint8_t Byte();
  uint16_t Word();
  uint32_t Long();

 private:
  ByteStream* stream_;
  const char* object_;
};

}  // namespace vorkel
