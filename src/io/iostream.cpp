#include "vorkel/io/iostream.hpp"

#include <algorithm>

#include "tools/report.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "io/iostream";

// Offsets reach the hook as signed 32-bit values; longer distances take several calls.
constexpr uint64_t kMaxSeek = INT32_MAX;

}  // namespace

IOStream::IOStream(Environ* env, const JPG_Hook* hook, void* handle, uint32_t buffer_size,
                   uint32_t user_word, uint8_t* buffer)
    : RandomAccessStream(env, buffer_size),
      hook_(*hook),
      handle_(handle),
      user_word_(static_cast<int32_t>(user_word)),
      client_buffer_(buffer),
      own_buffer_(env) {}

IOStream::IOStream(Environ* env, const JPG_TagItem* tags)
    : RandomAccessStream(env, kDefaultBufferSize), hook_(DefaultEntry, this), own_buffer_(env) {
  for (const auto& [tag, payload] : TagList(tags)) {
    switch (tag) {
      case IOTagUserWord:
        user_word_ = payload.value;
        break;
      case StreamTagHook:
        if (payload.pointer) hook_ = *static_cast<const JPG_Hook*>(payload.pointer);
        break;
      case StreamTagHandle:
        handle_ = payload.pointer;
        break;
      case StreamTagBufferSize:
        buffer_size_ = static_cast<uint32_t>(payload.value);
        break;
      case StreamTagBuffer:
        client_buffer_ = static_cast<uint8_t*>(payload.pointer);
        break;
    }
  }
}

int32_t IOStream::DefaultEntry(JPG_Hook* hook, JPG_TagItem*) {
  FailIn(static_cast<IOStream*>(hook->data)->EnvironOf(), ErrorMissingArgument,
         "IOStream::DefaultEntry", "IO Hook argument missing");
}

IOStream::Transfer IOStream::CallTransfer(int32_t action, uint8_t* buffer, uint32_t size) {
  JPG_TagItem tags[] = {{IOTagBuffer, buffer},       {IOTagSize, static_cast<int32_t>(size)},
                        {IOTagHandle, handle_},      {IOTagAction, action},
                        {IOTagUserWord, user_word_}, {TagListEnd, 0}};
  const int32_t result = hook_.CallLong(tags);
  if (result >= 0) user_word_ = tags[4].payload.value;
  return {static_cast<uint8_t*>(tags[0].payload.pointer), tags[1].payload.value, result};
}

bool IOStream::CallSeek(int32_t offset, int32_t mode) {
  JPG_TagItem tags[] = {{IOTagOffset, offset},       {IOTagHandle, handle_},
                        {IOTagSeekMode, mode},       {IOTagAction, IOActionSeek},
                        {IOTagUserWord, user_word_}, {TagListEnd, 0}};
  if (hook_.CallLong(tags) == -1) return false;
  user_word_ = tags[4].payload.value;
  return true;
}

int32_t IOStream::Query() {
  JPG_TagItem tags[] = {{IOTagHandle, handle_},
                        {IOTagAction, IOActionQuery},
                        {IOTagUserWord, user_word_},
                        {TagListEnd, 0}};
  const int32_t result = hook_.CallLong(tags);
  user_word_ = tags[2].payload.value;
  return result;
}

// Code 0 would read as "no error".
int32_t IOStream::FailureCode() {
  const int32_t code = Query();
  return code != 0 ? code : ErrorInvalidRequest;
}

uint8_t* IOStream::DefaultBuffer() {
  if (buffer_size_ == 0 || buffer_size_ > INT32_MAX) {
    Fail(ErrorOutOfRange, "IOStream::DefaultBuffer", "the IO buffer size is out of range");
  }
  if (client_buffer_) return client_buffer_;
  own_buffer_.resize(buffer_size_ + 1);
  return own_buffer_.data();
}

uint32_t IOStream::Fill() {
  SeekPendingSkip();
  uint8_t* buffer = window_.start ? window_.start : DefaultBuffer();
  for (;;) {
    const Transfer read = CallTransfer(IOActionRead, buffer, buffer_size_);
    if (read.result < 0) {
      Fail(FailureCode(), "IOStream::Fill",
           "Client signalled an error on reading from the file hook");
    }
    buffer = read.buffer;
    window_.Advance(buffer, read.result);

    const uint64_t dropped = std::min<uint64_t>(pending_skip_, window_.Left());
    window_.cursor += dropped;
    window_.position -= dropped;  // SkipBytes has counted them
    pending_skip_ -= dropped;
    if (read.result == 0 || window_.Left() > 0) return window_.Left();
  }
}

void IOStream::Flush() {
  // A buffer of the hook's stays in use until the hook hands back another, or none.
  uint8_t* buffer = window_.start;
  int64_t capacity = window_.end - window_.start;
  for (uint8_t* next = window_.start; next < window_.cursor;) {
    const auto size = static_cast<int32_t>(window_.cursor - next);
    const Transfer written = CallTransfer(IOActionWrite, next, size);
    if (written.result <= 0) {
      Fail(FailureCode(), "IOStream::Flush", "Client signalled error on flushing the IO buffer");
    }
    if (written.buffer != next || written.size != size) {
      buffer = written.buffer;
      capacity = written.size;
    }
    next += std::min(written.result, size);
  }
  if (!buffer || capacity <= 0) {
    buffer = DefaultBuffer();
    capacity = buffer_size_;
  }
  window_.Advance(buffer, buffer == own_buffer_.data() ? buffer_size_ : capacity);
}

// Only the own buffer has a spare byte, so the bytes of any other move there.
void IOStream::MakeRoomInFront() {
  const uint32_t length = window_.Left();
  if (!window_.start || window_.start != own_buffer_.data()) {
    if (own_buffer_.size() <= length) {
      if (length > 0) buffer_size_ = length;
      own_buffer_.assign(buffer_size_ + size_t{1}, 0);
    }
    std::copy_n(window_.start, length, own_buffer_.data());
    window_.Advance(own_buffer_.data(), length);
  }
  RandomAccessStream::MakeRoomInFront();
}

void IOStream::SeekPendingSkip() {
  while (seekable_ && pending_skip_ > 0) {
    const auto step = static_cast<uint32_t>(std::min(pending_skip_, kMaxSeek));
    seekable_ = AdvanceFilePointer(step);
    if (seekable_) pending_skip_ -= step;
  }
}

void IOStream::SkipBytes(uint32_t count) {
  while (count > 0) {
    if (window_.Left() == 0 && seekable_) {
      pending_skip_ += count;
      window_.position += count;
      return;
    }
    if (window_.Left() == 0 && Fill() == 0) {
      Fail(ErrorStreamTruncated, "IOStream::SkipBytes", "unexpected EOF while skipping bytes");
    }
    const uint32_t step = std::min(window_.Left(), count);
    window_.cursor += step;
    count -= step;
  }
}

void IOStream::SetFilePointer(uint64_t position) {
  if (position < FilePosition()) {
    const uint64_t offset = std::min(position, kMaxSeek);
    if (!CallSeek(static_cast<int32_t>(offset), SeekFromStart)) {
      Fail(FailureCode(), "IOStream::SetFilePointer",
           "Server signalled an error on seeking in the file hook");
    }
    window_ = {window_.start, window_.start, window_.start, offset};
    pending_skip_ = 0;
  }
  while (FilePosition() < position) {
    SkipBytes(static_cast<uint32_t>(std::min(position - FilePosition(), kMaxSeek)));
  }
}

bool IOStream::AdvanceFilePointer(uint32_t distance) {
  return distance <= kMaxSeek && CallSeek(static_cast<int32_t>(distance), SeekFromCurrent);
}

void IOStream::Seek(int64_t offset, int32_t mode) {
  if (mode == SeekFromCurrent && offset == 0) return;
  if (mode == SeekFromStart) window_.position = offset;
  if (mode == SeekFromCurrent) window_.position += offset;
  do {
    const auto step = static_cast<int32_t>(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
    if (!CallSeek(step, mode)) {
      Fail(FailureCode(), "IOStream::Seek", "Client signalled error on seeking");
    }
    offset -= step;
    mode = SeekFromCurrent;
  } while (offset != 0);
}

}  // namespace vorkel
