#pragma once

#include <cstdint>

#include "vorkel/io/checksum.hpp"

namespace vorkel {

// Entropy-coded bits over a byte stream, kept from looking like markers. After a byte of 0xFF,
// JPEG-LS (`bit_stuffing`) stuffs a 0 bit and JPEG a 0 byte. Must be opened before use.
template <bool bit_stuffing>
class BitStream {
 public:
  // The checksum may be null.
  void OpenForRead(ByteStream* stream, Checksum* checksum) { Open(stream, checksum); }
  void OpenForWrite(ByteStream* stream, Checksum* checksum) { Open(stream, checksum); }

  Environ* EnvironOf() const { return stream_->EnvironOf(); }
  ByteStream* ByteStreamOf() const { return stream_; }
  Checksum* ChecksumOf() const { return checksum_; }

  // The next 1 to 25 bits. A marker is not consumed; it and the end of the data read as zeros.
  uint32_t Get(uint8_t count);
  uint16_t PeekWord();
  // Drops bits that PeekWord has shown.
  void SkipBits(uint8_t count);
  // Consumes the byte that a final 0xFF has made necessary.
  void SkipStuffing();

  // The low `count` bits of the value, up to 32.
  void Put(uint8_t count, uint32_t bits);
  // Pads the last byte and writes it.
  void Flush();

  // Raises the error that explains why bits are missing.
  [[noreturn]] void ReportError() const;

 private:
  void Open(ByteStream* stream, Checksum* checksum);
  void Fill();
  uint8_t Consume();
  void Emit(uint8_t byte);

  ByteStream* stream_ = nullptr;
  Checksum* checksum_ = nullptr;

  uint32_t buffer_ = 0;  // the bits to come, from the top down
  int buffered_ = 0;
  int next_width_ = 8;  // data bits in the next byte
  bool at_marker_ = false;
  bool at_end_ = false;

  uint8_t partial_ = 0;  // the byte being written
  int free_bits_ = 8;
};

extern template class BitStream<false>;
extern template class BitStream<true>;

}  // namespace vorkel
