/*
 * Reads and writes bit fields, highest bit first, on top of a byte stream, and feeds the bytes to
 * an optional checksum. The template parameter chooses how a 0xFF byte is kept apart from a
 * marker: by a zero bit after it, or by a whole zero byte. Reading keeps its bits at the top of a
 * 32-bit buffer that Fill tops up; writing gathers one partial byte that Emit sends off, and Flush
 * must complete it at the end.
 */
#include "vorkel/io/bitstream.hpp"

#include "tools/report.hpp"

namespace vorkel {

constexpr char kSource[] = "io/bitstream";

template <bool bit_stuffing>
void BitStream<bit_stuffing>::Open(ByteStream* stream, Checksum* checksum) {
  *this = {};
  stream_ = stream;
  checksum_ = checksum;
}

template <bool bit_stuffing>
uint8_t BitStream<bit_stuffing>::Consume() {
  const auto byte = static_cast<uint8_t>(stream_->Get());
  if (checksum_) checksum_->Update(byte);
  return byte;
}

template <bool bit_stuffing>
void BitStream<bit_stuffing>::Fill() {
  while (buffered_ <= 24) {
    const int32_t next = stream_->Get();
    if (next == EndOfStream) {
      at_end_ = true;
      // Past the end the buffer is filled up with zero bits, so looking ahead does not fail.
      buffered_ += 8;
      continue;
    }
    // The byte is put back so that the marker test can see two bytes and a marker stays in the
    // stream.
    stream_->LastUnDo();
    // With bit stuffing 0xFF7F is data and 0xFF80 a marker; otherwise only 0xFF00 is data.
    if (next == 0xFF &&
        (bit_stuffing ? stream_->PeekWord() >= 0xFF80 : stream_->PeekWord() != 0xFF00)) {
      at_marker_ = true;
      buffered_ += 8;
      return;
    }
    buffered_ += next_width_;
    // After 0xFF only 7 new bits count. The top bit of the byte then overlaps the last bit of the
    // 0xFF, but it is zero, or the test above would have found a marker.
    buffer_ |= uint32_t{Consume()} << (32 - buffered_);
    if constexpr (bit_stuffing) {
      next_width_ = next == 0xFF ? 7 : 8;
    } else if (next == 0xFF) {
      // Drops the stuffed zero byte, which still enters the checksum.
      Consume();
    }
  }
}

template <bool bit_stuffing>
uint32_t BitStream<bit_stuffing>::Get(uint8_t count) {
  if (buffered_ < count) Fill();
  // In 64 bits the shift by 32 for a count of 0 is well defined and gives 0.
  const uint64_t bits = buffer_;
  SkipBits(count);
  return static_cast<uint32_t>(bits >> (32 - count));
}

template <bool bit_stuffing>
uint16_t BitStream<bit_stuffing>::PeekWord() {
  if (buffered_ < 16) Fill();
  return static_cast<uint16_t>(buffer_ >> 16);
}

template <bool bit_stuffing>
void BitStream<bit_stuffing>::SkipBits(uint8_t count) {
  if (buffered_ < count) ReportError();
  buffer_ = static_cast<uint32_t>(uint64_t{buffer_} << count);
  buffered_ -= count;
}

template <bool bit_stuffing>
void BitStream<bit_stuffing>::SkipStuffing() {
  if (buffered_ == 0 && next_width_ == 7) Fill();
}

template <bool bit_stuffing>
void BitStream<bit_stuffing>::Emit(uint8_t byte) {
  stream_->Put(byte);
  if (checksum_) checksum_->Update(byte);
  partial_ = 0;
  free_bits_ = bit_stuffing && byte == 0xFF ? 7 : 8;
  // Recurses only once, since the stuffed byte is not 0xFF.
  if (!bit_stuffing && byte == 0xFF) Emit(0);
}

template <bool bit_stuffing>
void BitStream<bit_stuffing>::Put(uint8_t count, uint32_t bits) {
  const auto field = [bits](int lowest, int width) {
    return (lowest < 32 ? bits >> lowest : 0) & ((1u << width) - 1);
  };
  int left = count;
  // Putting 12 bits 0xABC into an empty byte emits 0xAB and leaves 0xC0 with 4 free bits. A byte
  // that is exactly full waits for the next Put or Flush.
  while (free_bits_ < left) {
    left -= free_bits_;
    Emit(static_cast<uint8_t>(partial_ | field(left, free_bits_)));
  }
  free_bits_ -= left;
  partial_ = static_cast<uint8_t>(partial_ | field(0, left) << free_bits_);
}

template <bool bit_stuffing>
void BitStream<bit_stuffing>::Flush() {
  // Runs twice if the last byte is 0xFF and still needs its stuffed bit.
  while (free_bits_ != 8) {
    // The unused bits become zeros with bit stuffing and ones without.
    Emit(static_cast<uint8_t>(partial_ | (bit_stuffing ? 0 : (1 << free_bits_) - 1)));
  }
}

template <bool bit_stuffing>
void BitStream<bit_stuffing>::ReportError() const {
  constexpr const char* kObject = "BitStream::ReportError";
  if (at_end_) {
    Fail(ErrorStreamTruncated, kObject, "invalid stream, found EOF within entropy coded segment");
  }
  if (at_marker_) {
    Fail(ErrorStreamTruncated, kObject, "invalid stream, found marker in entropy coded segment");
  }
  Fail(ErrorMalformedStream, kObject,
       "invalid stream, found invalid huffman code in entropy coded segment");
}

// The member templates are defined only here, so both variants have to be instantiated for other
// files to link.
template class BitStream<false>;
template class BitStream<true>;

}  // namespace vorkel
