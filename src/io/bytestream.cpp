/*
 * Moves bytes through a buffered window, which Fill reloads for reading and Flush empties for
 * writing. Bulk operations work on the largest piece the window allows and repeat. Reads and
 * pushes return a short count at the end of the stream, whereas skipping past it is an error. The
 * marker search relies on looking ahead two bytes without consuming them, which RandomAccessStream
 * provides even across a window boundary.
 */
#include "vorkel/io/bytestream.hpp"

#include <algorithm>

#include "tools/report.hpp"

namespace vorkel {

constexpr char kSource[] = "io/bytestream";

void ByteStream::SkipBytes(uint32_t count) {
  do {
    // A count of zero may still load a new window, but it does not fail at the end of the stream.
    if (window_.Left() == 0 && Fill() == 0 && count > 0) {
      Fail(ErrorStreamTruncated, "ByteStream::SkipBytes",
           "unexpectedly hit the end of the stream while skipping bytes");
    }
    const uint32_t step = std::min(window_.Left(), count);
    window_.cursor += step;
    count -= step;
  } while (count > 0);
}

int32_t ByteStream::GetWord() {
  const int32_t high = Get();
  return high == EndOfStream ? EndOfStream : high << 8 | Get();  // EndOfStream has all bits set
}

void ByteStream::PutWord(uint16_t word) {
  Put(static_cast<uint8_t>(word >> 8));
  Put(static_cast<uint8_t>(word));
}

void ByteStream::PutLong(uint32_t value) {
  PutWord(static_cast<uint16_t>(value >> 16));
  PutWord(static_cast<uint16_t>(value));
}

uint32_t ByteStream::Read(uint8_t* buffer, uint32_t count) {
  uint32_t done = 0;
  while (done < count && (window_.Left() > 0 || Fill() > 0)) {
    const uint32_t step = std::min(window_.Left(), count - done);
    std::copy_n(window_.cursor, step, buffer + done);
    window_.cursor += step;
    done += step;
  }
  return done;
}

uint32_t ByteStream::Write(const uint8_t* buffer, uint32_t count) {
  for (uint32_t done = 0; done < count;) {
    // Flush has to make room in the window, or the loop would not advance.
    if (window_.Left() == 0) Flush();
    const uint32_t step = std::min(window_.Left(), count - done);
    window_.cursor = std::copy_n(buffer + done, step, window_.cursor);
    done += step;
  }
  return count;
}

uint32_t ByteStream::Push(ByteStream* target, uint32_t count) {
  uint32_t done = 0;
  while (done < count && (window_.Left() > 0 || Fill() > 0)) {
    const uint32_t step = target->Write(window_.cursor, std::min(window_.Left(), count - done));
    window_.cursor += step;
    done += step;
  }
  return done;
}

bool ByteStream::SkipToByte(uint8_t wanted) {
  int32_t byte = Get();
  while (byte != wanted && byte != EndOfStream) byte = Get();
  // The found byte is put back, so the next Get returns it.
  if (byte == wanted) LastUnDo();
  return byte == wanted;
}

int32_t ByteStream::SkipToMarker(uint16_t m1, uint16_t m2, uint16_t m3, uint16_t m4, uint16_t m5) {
  while (SkipToByte(0xFF)) {
    const int32_t word = PeekWord();
    if (word == m1 || word == m2 || word == m3 || word == m4 || word == m5) return word;
    // Drops just the one 0xFF. In FF FF D8 the first word FFFF does not match, but the next, FFD8,
    // still can. On a match the marker is left unread.
    Get();
  }
  return EndOfStream;
}

int32_t RandomAccessStream::PeekWord() {
  const int32_t first = Get();
  if (first == EndOfStream) return EndOfStream;
  const int32_t second = Get();
  // At the end of the stream nothing was taken, so there is nothing to put back.
  if (second != EndOfStream) LastUnDo();
  // If the second Get loaded a new window, undoing it leaves the cursor at the start. With 0x12
  // last in the old window and 0x34 first in the new one, 0x12 is put in front of 0x34, and the
  // result is 0x1234.
  if (window_.Used() > 0) {
    LastUnDo();
  } else {  // the first byte went with the previous window
    MakeRoomInFront();
    *window_.start = static_cast<uint8_t>(first);
    // The window now begins one byte earlier in the stream.
    --window_.position;
  }
  return first << 8 | second;  // EndOfStream has all bits set
}

void RandomAccessStream::MakeRoomInFront() {
  // Copies from the back because the ranges overlap. The buffer must have a spare byte after the
  // end of the window.
  std::copy_backward(window_.start, window_.end, window_.end + 1);
  ++window_.end;
}

}  // namespace vorkel
