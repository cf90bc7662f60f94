#pragma once

#include <cstdint>

#include "vorkel/io/bytestream.hpp"
#include "vorkel/tools/priorityqueue.hpp"

namespace vorkel {

// Reads pieces of data in the order of their priorities: the payload of a box that arrives in
// several segments. The owner releases each piece as it passes it; a stream re-opened from the
// owner reads on from the same place, releases nothing and must not be used once the owner moves.
class DecoderStream : public RandomAccessStream {
 public:
  explicit DecoderStream(Environ* env) : RandomAccessStream(env, 0) {}
  DecoderStream(DecoderStream* source, int32_t mode);
  DecoderStream(const DecoderStream&) = delete;
  // Re-opens this stream from the other, since pieces can have only one owner.
  DecoderStream& operator=(const DecoderStream& source);
  ~DecoderStream() override { ReleasePieces(); }

  void ReOpenFrom(DecoderStream* source, int32_t /*mode*/) { *this = *source; }

  uint32_t Fill() override;
  // Raises ErrorInvalidRequest: the pieces are for reading.
  void Flush() override;
  int32_t Query() override { return 0; }
  int32_t PeekWord() override;
  void SkipBytes(uint32_t count) override { ByteStream::SkipBytes(count); }
  // Positions count from the first piece that is still queued.
  void SetFilePointer(unsigned long long position) override;

  // Queues `count` bytes of the source. If it ends early: zeros, a warning and false.
  bool Append(ByteStream* source, uint32_t count, uint32_t priority);
  // Takes over all pieces of the other stream, behind those queued here.
  void Append(DecoderStream* other);

  uint64_t BufferedBytes() const;
  // Releases the current piece early if it has been read to its end.
  void CleanUp();

 private:
  // A piece; its bytes follow the record in the same allocation.
  class BufferNode : public PriorityQueue<BufferNode>, public JObject {
   public:
    static BufferNode* AddBuffer(Environ* env, BufferNode*& head, uint32_t priority, uint32_t size);

    static void* operator new(size_t size, Environ* env, uint32_t data_size) {
      return JObject::operator new(size + data_size, env);
    }

    uint8_t* DataOf() { return reinterpret_cast<uint8_t*>(this + 1); }
    uint32_t SizeOf() const { return size_; }

   private:
    BufferNode(BufferNode*& head, uint32_t priority, uint32_t size) noexcept
        : PriorityQueue(head, priority), size_(size) {}

    uint32_t size_;
  };

  void Enter(BufferNode* node);
  void ReleasePieces();

  BufferNode* head_ = nullptr;
  BufferNode* current_ = nullptr;
  bool owner_ = true;
  bool at_end_ = false;
};

}  // namespace vorkel
