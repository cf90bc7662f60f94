#pragma once

#include <cstdint>

#include "vorkel/io/bytestream.hpp"

namespace vorkel {

// The Fletcher-16 checksum of JPEG XT checksum boxes.
class Checksum : public JObject {
 public:
  void Update(uint8_t byte) {
    first_ = AddModulo255(first_, byte);
    second_ = AddModulo255(second_, first_);
  }
  void Update(const uint8_t* data, uint32_t size);

  uint16_t ValueOf() const { return static_cast<uint16_t>(second_ << 8 | first_); }

 private:
  static uint8_t AddModulo255(uint8_t sum, uint8_t addend) {
    const int total = sum + addend;
    return static_cast<uint8_t>(total + ((total + 1) >> 8));
  }

  uint8_t first_ = 0;
  uint8_t second_ = 0;
};

// A view on another stream that checksums every byte consumed or produced through it. It works in
// the other stream's window, so that stream must be left alone until the view is closed.
class ChecksumAdapter : public ByteStream {
 public:
  ChecksumAdapter(ByteStream* wrapped, Checksum* checksum, bool writing);
  ChecksumAdapter(const ChecksumAdapter&) = delete;
  ChecksumAdapter& operator=(const ChecksumAdapter&) = delete;
  // Closes a reader. A writer must call Close itself.
  ~ChecksumAdapter() override;

  uint32_t Fill() override;
  void Flush() override;
  int32_t Query() override { return wrapped_->Query(); }
  int32_t PeekWord() override;

  // Brings the checksum and the wrapped stream up to this view's position.
  void Close();

 private:
  ByteStream* wrapped_;
  Checksum* checksum_;
  bool writing_;
};

}  // namespace vorkel
