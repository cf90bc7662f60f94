#pragma once

#include <cstdint>
#include <memory>

#include "vorkel/io/decoderstream.hpp"
#include "vorkel/io/memorystream.hpp"

namespace vorkel {

class Tables;

constexpr uint32_t FourCC(const char (&name)[5]) {
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) code = code << 8 | static_cast<uint8_t>(name[i]);
  return code;
}

// A JPEG XT box: a typed payload that travels in one or more APP11 segments, or inside a SuperBox.
// A new box links itself at the head of the list it is given, whose owner deletes it.
class Box : public JKeeper {
 public:
  // What follows the length of an APP11 segment that carries a box.
  static constexpr uint16_t kIdentifier = 0x4A50;  // "JP"
  // The length of such a segment without any payload.
  static constexpr uint16_t kSegmentHeader = 18;

  Box(Environ* env, Box*& list, uint32_t type);

  // Interprets the whole payload. False: it was left unread, and is to stay in the input stream.
  virtual bool ParseBoxContent(ByteStream* stream, uint64_t size) = 0;
  // Produces the payload. False: the box is not to be written along with the others.
  virtual bool CreateBoxContent(MemoryStream* stream) = 0;
  virtual ~Box();

  uint32_t BoxTypeOf() const { return type_; }
  // Tells the boxes of one type apart.
  uint16_t EnumeratorOf() const { return instance_; }
  Box* NextOf() const { return next_; }

  // The payload as received and as being written; made on first request.
  DecoderStream* InputStreamOf();
  MemoryStream* OutputStreamOf();

  // Reads a segment from behind its identifier. Returns the box if that has completed it.
  static Box* ParseBoxMarker(Tables* tables, Box*& list, ByteStream* stream, uint16_t length);
  // Null if the list has no such box.
  static Box* Find(Box* list, uint32_t type, uint16_t instance);
  // Null for a type that is unknown at the top level.
  static Box* CreateBox(Tables* tables, Box*& list, uint32_t type);
  // Numbers the boxes and writes them, the file type first.
  static void WriteBoxMarkers(Box*& list, ByteStream* stream);

  // Both use up the output stream: for APP11 segments, and for the inside of a super box.
  void WriteBoxContent(ByteStream* stream, uint16_t instance);
  void WriteBoxContent(ByteStream* stream);

 protected:
  // A box header is its length and its type. A length of 1 means that 64 bits of length follow.
  static constexpr uint32_t kHeader = 8;
  static constexpr uint32_t kLongHeader = 16;
  static constexpr uint32_t kLongLength = 1;

  // Fills the output stream of a box anew; false if it is not to be written.
  static bool Produce(Box& box);
  // Unlinks the first box of one list and links it at the head of another.
  static void MoveFirst(Box*& from, Box*& to);

  // For values that are to be stored in a field: raises ErrorOutOfRange above the limit, naming
  // the operation, its source file and the line of the call.
  uint8_t Checked(uint32_t value, uint32_t limit, const char* object, const char* source,
                  int line = __builtin_LINE()) const;
  uint8_t CheckedIndex(uint32_t index, const char* object, const char* source,
                       int line = __builtin_LINE()) const {
    return Checked(index, 15, object, source, line);
  }

 private:
  static void MoveFileTypeToFront(Box*& list);
  bool Receive(ByteStream* stream, uint32_t bytes, uint32_t sequence);
  uint32_t HeaderSizeOf() const { return size_ > UINT32_MAX - kHeader ? kLongHeader : kHeader; }
  void WriteHeader(ByteStream* stream) const;

  Box* next_;
  uint32_t type_;
  uint16_t instance_ = 0;
  uint64_t size_ = 0;      // of the payload
  uint64_t missing_ = 0;   // bytes of it that are still to arrive
  bool unparsed_ = false;  // it comes from a stream, and is incomplete or malformed
  std::unique_ptr<DecoderStream> input_;
  std::unique_ptr<MemoryStream> output_;
};

}  // namespace vorkel
