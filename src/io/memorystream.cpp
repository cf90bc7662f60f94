/*
 * Keeps written bytes in a chain of equally large buffers, which other streams of this type can
 * read while the writer goes on. The writer adds a buffer when its last one is full; a reader
 * follows the chain and looks at the writer's cursor to learn how far the last buffer is filled. A
 * reader copies nothing, so the writer must outlive it, and Clean, which deletes all buffers but
 * the last, must wait until no reader needs them.
 */
#include "vorkel/io/memorystream.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include "tools/report.hpp"

namespace vorkel {

constexpr char kSource[] = "io/memorystream";

// A size of 0 is raised to 1, since a buffer without room could take nothing.
MemoryStream::MemoryStream(Environ* env, uint32_t buffer_size)
    : ByteStream(env, std::max(buffer_size, 1u)) {}

MemoryStream::MemoryStream(Environ* env, MemoryStream* source, int32_t mode) : MemoryStream(env) {
  ReOpenFrom(source, mode);
}

void MemoryStream::ReOpenFrom(MemoryStream* source, int32_t mode) {
  reader_ = true;
  // Any other mode leaves the reader without a source: Fill then returns 0 and PeekWord
  // EndOfStream.
  source_ = mode == kFromStart || mode == kFromWritePosition ? source : nullptr;
  buffer_size_ = source->buffer_size_;
  current_ = nullptr;
  window_ = {};
  seen_last_ = nullptr;
  uncounted_ = 0;
  if (!source_ || !source->current_) return;
  seen_last_ = source->current_;
  if (mode == kFromStart) {
    current_ = source->nodes_.Head();
    uint8_t* data = current_->buffer.data();
    window_ = {data, data, WrittenEndOf(current_), 0};
    // A reader's position counts the bytes up to the end of its window, not to its start;
    // BufferedBytes relies on this.
    window_.position = window_.Left();
  } else {
    current_ = source->current_;
    window_ = source->window_;
    window_.end = window_.cursor;
    // Here the position was copied from the writer and counts up to the window's start, so
    // BufferedBytes has to take these bytes off separately.
    uncounted_ = window_.Used();
  }
}

uint8_t* MemoryStream::WrittenEndOf(BufferNode* node) const {
  return node->next ? node->buffer.data() + buffer_size_ : source_->window_.cursor;
}

uint32_t MemoryStream::Fill() {
  if (!source_) return 0;
  uint8_t* counted = window_.end;  // the bytes before it have been counted
  // Only the last buffer known to the reader can have grown since the previous Fill; the ones
  // before it are full.
  if (current_ == seen_last_) {
    if (!current_) {
      current_ = source_->nodes_.Head();
      if (!current_) return 0;
      seen_last_ = current_;
      counted = window_.cursor = current_->buffer.data();
    }
    window_.start = window_.cursor;
    window_.end = WrittenEndOf(current_);  // the writer may have written on
  }
  if (window_.cursor >= window_.end && current_->next) {
    current_ = current_->next;
    seen_last_ = source_->current_;
    counted = window_.start = window_.cursor = current_->buffer.data();
    window_.end = WrittenEndOf(current_);
  }
  // If the window ended at byte 100 of the buffer and the writer has now reached 140, the position
  // grows by 40.
  window_.position += window_.end - counted;
  return window_.Left();
}

// A buffer that has room stays: readers take every buffer but the last to be full.
void MemoryStream::Flush() {
  if (reader_) Fail(ErrorInvalidRequest, "MemoryStream::Flush", "cannot write through a reader");
  if (window_.Left() > 0) return;
  BufferNode*& link = current_ ? current_->next : nodes_.Head();
  current_ = link = new (EnvironOf()) BufferNode(EnvironOf(), buffer_size_);
  window_.Advance(current_->buffer.data(), buffer_size_);
}

int32_t MemoryStream::PeekWord() {
  if (!source_) return EndOfStream;
  if (window_.Left() >= 2) return window_.cursor[0] << 8 | window_.cursor[1];
  // The word may straddle two buffers, so it is read for real and the place restored. All three go
  // back together, because Fill compares current_ with seen_last_ to tell whether the window's end
  // may be out of date.
  const auto place = std::tuple(current_, seen_last_, window_);
  const int32_t word = GetWord();
  std::tie(current_, seen_last_, window_) = place;
  return word;
}

void MemoryStream::Append(ByteStream* source, uint32_t count) {
  while (count > 0) {
    if (window_.Left() == 0) Flush();
    const uint32_t read = source->Read(window_.cursor, std::min(window_.Left(), count));
    // A source that ends early is no error here; the stream just holds fewer bytes than asked for.
    if (read == 0) return;
    window_.cursor += read;
    count -= read;
  }
}

void MemoryStream::Clean() {
  if (reader_ || !current_) return;
  BufferNode*& head = nodes_.Head();
  while (head != current_) delete std::exchange(head, head->next);
  // The position restarts at 0, and the last buffer is written again from its beginning.
  window_ = {};
  window_.Advance(current_->buffer.data(), buffer_size_);
}

uint32_t MemoryStream::BufferedBytes() const {
  if (!reader_) return static_cast<uint32_t>(FilePosition());
  if (!source_) return 0;
  return static_cast<uint32_t>(window_.Left() + source_->FilePosition() - window_.position -
                               uncounted_);
}

}  // namespace vorkel
