#include "vorkel/io/memorystream.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include "tools/report.hpp"

namespace vorkel {

constexpr char kSource[] = "io/memorystream";

MemoryStream::MemoryStream(Environ* env, uint32_t buffer_size)
    : ByteStream(env, std::max(buffer_size, 1u)) {}

MemoryStream::MemoryStream(Environ* env, MemoryStream* source, int32_t mode) : MemoryStream(env) {
  ReOpenFrom(source, mode);
}

void MemoryStream::ReOpenFrom(MemoryStream* source, int32_t mode) {
  reader_ = true;
  source_ = mode == kFromStart || mode == kFromWritePosition ? source : nullptr;
  buffer_size_ = source->buffer_size_;
  current_ = nullptr;
  window_ = {};
  if (mode == kFromWritePosition) {
    current_ = source->current_;
    window_ = source->window_;
    window_.end = window_.cursor;
  }
}

uint32_t MemoryStream::Fill() {
  if (!source_) return 0;
  const auto written_end = [this] {
    return current_->next ? current_->buffer.data() + current_->buffer.size()
                          : source_->window_.cursor;
  };
  uint8_t* next = window_.cursor;
  if (!current_ || next == written_end()) {
    BufferNode* node = current_ ? current_->next : source_->nodes_.Head();
    if (!node) return 0;
    current_ = node;
    next = node->buffer.data();
  }
  window_.Advance(next, written_end() - next);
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
  const auto place = std::pair(current_, window_);
  const int32_t word = GetWord();
  std::tie(current_, window_) = place;
  return word;
}

void MemoryStream::Append(ByteStream* source, uint32_t count) { source->Push(this, count); }

void MemoryStream::Clean() {
  if (reader_ || !current_) return;
  BufferNode*& head = nodes_.Head();
  while (head != current_) delete std::exchange(head, head->next);
  window_ = {};
  window_.Advance(current_->buffer.data(), buffer_size_);
}

uint32_t MemoryStream::BufferedBytes() const {
  if (!reader_) return static_cast<uint32_t>(FilePosition());
  return source_ ? static_cast<uint32_t>(source_->FilePosition() - FilePosition()) : 0;
}

}  // namespace vorkel
