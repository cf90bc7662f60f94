/*
 * Reads data that is queued in pieces, through a window that lies on one piece at a time. Append
 * puts pieces into the queue, and Fill steps from each to the next; the stream that owns the queue
 * deletes a piece once it has left it. A stream assigned from another shares the queue without
 * owning it, so it can be used only as long as the owner keeps the pieces.
 */
#include "vorkel/io/decoderstream.hpp"

#include <algorithm>
#include <utility>

#include "tools/report.hpp"
#include "vorkel/tools/ownedlist.hpp"

namespace vorkel {

constexpr char kSource[] = "io/decoderstream";

DecoderStream::BufferNode* DecoderStream::BufferNode::AddBuffer(Environ* env, BufferNode*& head,
                                                                uint32_t priority, uint32_t size) {
  return new (env, size) BufferNode(head, priority, size);
}

DecoderStream::DecoderStream(DecoderStream* source, int32_t mode)
    : DecoderStream(source->EnvironOf()) {
  ReOpenFrom(source, mode);
}

DecoderStream& DecoderStream::operator=(const DecoderStream& source) {
  if (this == &source) return *this;
  // Must come before head_ is overwritten, or the pieces owned so far would leak.
  ReleasePieces();
  RandomAccessStream::operator=(source);
  head_ = source.head_;
  current_ = source.current_;
  at_end_ = source.at_end_;
  owner_ = false;
  return *this;
}

void DecoderStream::ReleasePieces() {
  while (owner_ && head_) delete std::exchange(head_, head_->NextOf());
}

// Opens the window on a piece; on none at the end of the data.
void DecoderStream::Enter(BufferNode* node) {
  current_ = node;
  // A null current_ can also mean that reading has not begun; at_end_ tells the two apart.
  at_end_ = !node;
  buffer_size_ = node ? node->SizeOf() : 0;
  window_.Advance(node ? node->DataOf() : nullptr, buffer_size_);
}

uint32_t DecoderStream::Fill() {
  if (at_end_) return 0;
  BufferNode* const passed = current_;
  // The window moves on before the old piece is deleted, since the link to the next one lies in
  // it.
  Enter(passed ? passed->NextOf() : head_);
  if (passed && owner_) {
    passed->Remove(head_);
    delete passed;
  }
  return window_.Left();
}

// Put and Write come here at the end of a window, which must not be written beyond.
void DecoderStream::Flush() {
  Fail(ErrorInvalidRequest, "DecoderStream::Flush", "cannot write through a reader");
}

// A temporary reader fetches the word, so a word split between two pieces is found without moving
// this stream.
int32_t DecoderStream::PeekWord() { return DecoderStream(this, 0).GetWord(); }

void DecoderStream::SetFilePointer(unsigned long long position) {
  uint64_t start = 0;
  BufferNode* node = head_;
  // With pieces of 10 and 6 bytes, position 12 stops at the second piece with start 10 and the
  // cursor 2 bytes in. Position 16 runs off the queue with start 16, which is the end of the data
  // and still allowed; 17 is not.
  for (; node && position - start >= node->SizeOf(); node = node->NextOf()) start += node->SizeOf();
  if (!node && position != start) {
    Fail(ErrorOutOfRange, "DecoderStream::SetFilePointer", "tried to seek beyond EOF");
  }
  Enter(node);
  window_.position = start;
  window_.cursor += position - start;
}

bool DecoderStream::Append(ByteStream* source, uint32_t count, uint32_t priority) {
  // An empty piece would make Fill return 0 in the middle of the queue, which passes for the end
  // of the data.
  if (count == 0) return true;
  uint8_t* data = BufferNode::AddBuffer(EnvironOf(), head_, priority, count)->DataOf();
  std::fill_n(data, count, 0);  // first, since the piece stays queued if the source raises an error
  if (source->Read(data, count) == count) return true;
  Warning(ErrorStreamTruncated, "DecoderStream::Append", "unexpected EOF on pulling encoded data");
  return false;
}

void DecoderStream::Append(DecoderStream* other) {
  BufferNode::AttachQueue(head_, other->head_);
  // The pieces now belong to this queue, so the other stream must no longer point into them.
  other->current_ = nullptr;
  other->window_.Advance(nullptr, 0);
}

uint64_t DecoderStream::BufferedBytes() const {
  // At the end current_ is null as well, and the sum below would start again from the head.
  if (at_end_) return 0;
  uint64_t size = window_.Left();
  for (const BufferNode& node : Chain(current_ ? current_->NextOf() : head_)) size += node.SizeOf();
  return size;
}

void DecoderStream::CleanUp() {
  if (!owner_ || !current_ || current_ != head_ || window_.Left() > 0) return;
  window_.Advance(nullptr, 0);
  head_ = head_->NextOf();
  // With current_ null, the next Fill starts at the new head, the piece that followed this one.
  delete std::exchange(current_, nullptr);
}

}  // namespace vorkel
