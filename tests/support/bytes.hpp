#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "vorkel/io/bytestream.hpp"

namespace vorkel::test {

using Bytes = std::vector<uint8_t>;

// Hex("FFD8 00 10"); blanks are ignored.
Bytes Hex(std::string_view digits);
Bytes Text(std::string_view text);
Bytes operator+(Bytes front, const Bytes& back);

// Delivers the given bytes and allocates nothing through the environment.
class ByteSource : public ByteStream {
 public:
  ByteSource(Environ* env, Bytes bytes);
  ByteSource(const ByteSource&) = delete;

  uint32_t Fill() override { return window_.Left(); }
  void Flush() override {}
  int32_t Query() override { return 0; }
  int32_t PeekWord() override;

  // What has not been consumed.
  Bytes Rest() const { return Bytes(window_.cursor, window_.end); }

 private:
  Bytes bytes_;
};

// Collects what is written and allocates nothing through the environment.
class ByteSink : public ByteStream {
 public:
  explicit ByteSink(Environ* env) : ByteStream(env, 0) {}
  ByteSink(const ByteSink&) = delete;

  uint32_t Fill() override { return 0; }
  void Flush() override;
  int32_t Query() override { return 0; }
  int32_t PeekWord() override { return EndOfStream; }

  Bytes Written() const { return Bytes(bytes_.data(), bytes_.data() + FilePosition()); }

 private:
  Bytes bytes_;
};

// Everything that a stream still delivers.
Bytes Drain(ByteStream& stream);

}  // namespace vorkel::test
