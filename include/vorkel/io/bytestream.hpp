#pragma once

#include <cstddef>
#include <cstdint>

#include "vorkel/tools/object.hpp"

namespace vorkel {

// What Get, GetWord, PeekWord and LastByte answer when the data is exhausted.
inline constexpr int32_t EndOfStream = -1;

// A buffered source or sink of bytes. Everything works on a window into the concrete stream's
// buffer and goes virtual only at the window's end. Words are big-endian.
class ByteStream : public JKeeper {
 public:
  // Opens the next window for reading and returns its size, 0 at the end of the data.
  virtual uint32_t Fill() = 0;
  // Hands the written bytes on. Always leaves room in the window, or raises an error.
  virtual void Flush() = 0;
  virtual ~ByteStream() = default;
  virtual int32_t Query() = 0;
  // The next word, not consumed; EndOfStream when fewer than two bytes remain.
  virtual int32_t PeekWord() = 0;
  // Raises ErrorStreamTruncated when the data ends first.
  virtual void SkipBytes(uint32_t count);

  int32_t Get() {
    if (window_.cursor >= window_.end && Fill() == 0) [[unlikely]] {
      return EndOfStream;
    }
    return *window_.cursor++;
  }

  void Put(uint8_t byte) {
    if (window_.cursor >= window_.end) Flush();
    *window_.cursor++ = byte;
  }

  int32_t GetWord();
  void PutNibbles(uint64_t high, uint64_t low) { Put(static_cast<uint8_t>(high << 4 | low)); }
  void PutWord(uint16_t word);
  void PutLong(uint32_t value);

  // Each returns the number of bytes moved, which falls short only at the end of the data.
  uint32_t Read(uint8_t* buffer, uint32_t count);
  uint32_t Write(const uint8_t* buffer, uint32_t count);
  uint32_t Push(ByteStream* target, uint32_t count);

  // Stops in front of the next such byte; false if the data ends first.
  bool SkipToByte(uint8_t wanted);
  // Stops in front of the first of these markers and returns it, or EndOfStream.
  int32_t SkipToMarker(uint16_t m1, uint16_t m2 = 0, uint16_t m3 = 0, uint16_t m4 = 0,
                       uint16_t m5 = 0);

  // Steps back over the byte just read and returns it; at the start of a window, stays and gives 0.
  uint8_t LastUnDo() { return window_.cursor > window_.start ? *--window_.cursor : 0; }
  int32_t LastByte() const {
    return window_.cursor > window_.start ? window_.cursor[-1] : EndOfStream;
  }
  uint64_t FilePosition() const { return window_.position + window_.Used(); }

 protected:
  friend class ChecksumAdapter;
  friend class TDecBinCABAC;  // reads the window itself while a loop works on its copy

  // start <= cursor <= end; all null until the first Fill or Flush.
  struct Window {
    uint32_t Used() const { return static_cast<uint32_t>(cursor - start); }
    uint32_t Left() const { return static_cast<uint32_t>(end - cursor); }

    // Moves on to `size` bytes at `buffer`, which follow the bytes used so far.
    void Advance(uint8_t* buffer, size_t size) {
      *this = {buffer, buffer, buffer + size, position + Used()};
    }

    uint8_t* start = nullptr;
    uint8_t* cursor = nullptr;
    uint8_t* end = nullptr;
    uint64_t position = 0;  // of `start` in the stream
  };

  ByteStream(Environ* env, uint32_t buffer_size) : JKeeper(env), buffer_size_(buffer_size) {}
  // A copy shares the buffer.
  ByteStream(const ByteStream&) = default;
  ByteStream& operator=(const ByteStream&) = default;

  uint32_t buffer_size_;
  Window window_;
};

// A byte stream that can be positioned.
class RandomAccessStream : public ByteStream {
 public:
  // May push a byte back in front of a fresh window: see MakeRoomInFront.
  int32_t PeekWord() override;
  void SkipBytes(uint32_t count) override = 0;
  // unsigned long long, which uint64_t is not on the 64-bit targets, for the exported name
  virtual void SetFilePointer(unsigned long long position) = 0;

 protected:
  using ByteStream::ByteStream;

  // Moves the window's bytes up by one, which needs a spare byte behind the buffer.
  virtual void MakeRoomInFront();
};

}  // namespace vorkel
