#pragma once

#include <cstdint>

#include "vorkel/io/bytestream.hpp"
#include "vorkel/tools/ownedlist.hpp"

namespace vorkel {

// A growing write buffer, or a reader over one. Full buffers are chained, never moved, so a reader
// can follow a writer that is still writing. It must not outlive the writer or its Clean.
// A reader counts the bytes made available to it, not those consumed: its FilePosition is that
// count plus what it has consumed of its latest window.
class MemoryStream : public ByteStream {
 public:
  // Where a reader starts. With any other mode it delivers nothing.
  static constexpr int32_t kFromStart = -1;
  static constexpr int32_t kFromWritePosition = 0;

  explicit MemoryStream(Environ* env, uint32_t buffer_size = 2048);
  MemoryStream(Environ* env, MemoryStream* source, int32_t mode);

  void ReOpenFrom(MemoryStream* source, int32_t mode);

  uint32_t Fill() override;
  void Flush() override;
  int32_t Query() override { return 0; }
  int32_t PeekWord() override;

  // Writes up to `count` bytes of another stream.
  void Append(ByteStream* source, uint32_t count);
  // Empties a writer, keeping one buffer.
  void Clean();
  // Bytes written to a writer; bytes still to be read from a reader.
  uint32_t BufferedBytes() const;

 private:
  struct BufferNode : JObject {
    BufferNode(Environ* env, uint32_t size) : buffer(size, env) {}
    BufferNode* NextOf() const { return next; }

    BufferNode* next = nullptr;
    EnvVector<uint8_t> buffer;
  };

  uint8_t* WrittenEndOf(BufferNode* node) const;

  OwnedList<BufferNode> nodes_;            // of a writer
  BufferNode* current_ = nullptr;          // the node under the window
  const MemoryStream* source_ = nullptr;   // of a reader that has something to read
  const BufferNode* seen_last_ = nullptr;  // the writer's last node when the reader last looked
  uint32_t uncounted_ = 0;  // bytes that a reader opened at the write position skipped uncounted
  bool reader_ = false;
};

}  // namespace vorkel
