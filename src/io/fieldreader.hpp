#pragma once

#include <cstdint>

#include "vorkel/io/bytestream.hpp"

namespace vorkel {

// Reads the big-endian fields of a segment or a box that must be there. The end of the data never
// passes for a value: it raises an error in the name, and from the line, of whoever made the
// reader.
class FieldReader {
 public:
  FieldReader(ByteStream* stream, const char* source, const char* object,
              int32_t code = ErrorStreamTruncated,
              const char* reason = "unexpected EOF within a marker segment or box",
              int32_t line = __builtin_LINE())
      : stream_(stream), at_end_(code, object, line, source, reason) {}

  uint8_t Byte() {
    const int32_t byte = stream_->Get();
    if (byte == EndOfStream) stream_->EnvironOf()->Throw(at_end_);
    return static_cast<uint8_t>(byte);
  }

  uint16_t Word() { return static_cast<uint16_t>(Bytes(2)); }
  uint32_t Long() { return static_cast<uint32_t>(Bytes(4)); }

  uint64_t Bytes(int count) {
    uint64_t value = 0;
    for (; count > 0; --count) value = value << 8 | Byte();
    return value;
  }

  struct Nibbles {
    uint8_t high, low;
  };
  Nibbles SplitByte() {
    const uint8_t byte = Byte();
    return {static_cast<uint8_t>(byte >> 4), static_cast<uint8_t>(byte & 15)};
  }

 private:
  ByteStream* stream_;
  Exception at_end_;
};

}  // namespace vorkel
