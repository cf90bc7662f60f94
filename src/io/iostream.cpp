#include "vorkel/io/iostream.hpp"

#include <algorithm>
#include <utility>

#include "tools/report.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "io/iostream";

// Offsets reach the hook as signed 32-bit values; longer distances take several calls.
constexpr uint64_t kMaxSeek = INT32_MAX;

}  // namespace

IOStream::IOStream(Environ* env, JPG_Hook* hook, void* handle, uint32_t buffer_size,
                   uint32_t user_word, uint8_t* buffer)
    : RandomAccessStream(env, buffer_size),
      hook_(hook ? *hook : JPG_Hook(DefaultEntry, this)),
      handle_(handle),
      user_word_(static_cast<int32_t>(user_word)),
      client_buffer_(buffer),
      client_size_(buffer ? buffer_size : 0),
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
  if (client_buffer_) client_size_ = buffer_size_;
}

JPG_Hook::Word IOStream::DefaultEntry(JPG_Hook* hook, JPG_TagItem*) {
  static_cast<IOStream*>(hook->data)->MissingHook();
}

void IOStream::MissingHook() {
  Fail(ErrorMissingArgument, "IOStream::DefaultEntry", "IO Hook argument missing");
}

// setHookData may have replaced the stream that DefaultEntry expects in the client data, so a
// stream without a hook raises on its own.
int32_t IOStream::CallOut(JPG_TagItem* tags) {
  if (hook_.call_out.function == &DefaultEntry) MissingHook();
  return hook_.CallLong(tags);
}

bool IOStream::CallSeek(int32_t offset, int32_t mode) {
  JPG_TagItem tags[] = {{IOTagOffset, offset},       {IOTagHandle, handle_},
                        {IOTagSeekMode, mode},       {IOTagAction, IOActionSeek},
                        {IOTagUserWord, user_word_}, {TagListEnd, 0}};
  if (CallOut(tags) == -1) return false;
  user_word_ = tags[4].payload.value;
  return true;
}

int32_t IOStream::Query() {
  JPG_TagItem tags[] = {{IOTagHandle, handle_},
                        {IOTagAction, IOActionQuery},
                        {IOTagUserWord, user_word_},
                        {TagListEnd, 0}};
  const int32_t result = CallOut(tags);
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

// The bytes from `buffer` to the end of the stream's own buffer or the client's, where it lies in
// one of them, from its start to its end both included; none for a buffer that the hook lent. The
// end holds nothing, nor do the own buffer's spare byte and the end of that byte, which PeekWord
// alone uses. The client's holds what it came with, whatever the buffer size is now.
std::optional<uint32_t> IOStream::RoomOf(const uint8_t* buffer) const {
  const auto place = reinterpret_cast<uintptr_t>(buffer);
  const auto rest = [place](const uint8_t* start, size_t extent,
                            uint32_t size) -> std::optional<uint32_t> {
    const auto first = reinterpret_cast<uintptr_t>(start);
    if (!start || place < first || place - first > extent) return std::nullopt;
    return static_cast<uint32_t>(size - std::min<uintptr_t>(place - first, size));
  };
  if (!buffer) return std::nullopt;
  if (const auto room = rest(own_buffer_.data(), own_buffer_.size(), buffer_size_)) return room;
  return rest(client_buffer_, client_size_, client_size_);
}

// What the stream itself offers at `buffer`: the buffer size, but never more than lies behind it.
uint32_t IOStream::OfferAt(const uint8_t* buffer) const {
  return std::min(buffer_size_, *RoomOf(buffer));
}

// A buffer that the hook lends holds what the hook answers, also beyond the room offered, and
// nothing more is known of its size; so the next read offers the stream's own buffer, or the
// client's, in its place, as it does for a place without room. Of those two the stream knows the
// size, and takes no answer beyond what lies behind the place named.
uint32_t IOStream::Fill() {
  SeekPendingSkip();
  uint8_t* buffer = window_.start;
  JPG_TagItem tags[] = {{IOTagBuffer, buffer},       {IOTagSize, 0},
                        {IOTagHandle, handle_},      {IOTagAction, IOActionRead},
                        {IOTagUserWord, user_word_}, {TagListEnd, 0}};
  for (;;) {
    // A read that repeats to drop skipped bytes names the buffer of the read before, as the first
    // names the window's: the same list, but for a lent buffer.
    if (RoomOf(buffer).value_or(0) == 0) buffer = DefaultBuffer();
    tags[0].payload.pointer = buffer;
    tags[1].payload.value = static_cast<int32_t>(OfferAt(buffer));
    const int32_t result = CallOut(tags);
    if (result < 0) {
      Fail(FailureCode(), "IOStream::Fill",
           "Client signalled an error on reading from the file hook");
    }
    buffer = static_cast<uint8_t*>(tags[0].payload.pointer);
    const std::optional<uint32_t> room = RoomOf(buffer);
    if ((room && static_cast<uint32_t>(result) > *room) || (result > 0 && !buffer)) {
      Fail(ErrorInvalidRequest, "IOStream::Fill",
           "the file hook reported more bytes than its buffer holds");
    }
    window_.Advance(buffer, result);
    user_word_ = tags[4].payload.value;

    const uint64_t dropped = std::min<uint64_t>(pending_skip_, window_.Left());
    window_.cursor += dropped;
    window_.position -= dropped;  // SkipBytes has counted them
    pending_skip_ -= dropped;
    if (result == 0 || window_.Left() > 0) return window_.Left();
  }
}

// The next buffer is the one that IOTagBuffer names after the last write: the own buffer is used
// whole, any other for what the hook leaves in IOTagSize. A hook that leaves the items alone thus
// goes on with the bytes of the last write, which after a partial write are the last few of the
// buffer. A place in the own buffer or the client's is never taken to hold more than lies behind
// it: more room than that is cut down, since using less loses nothing.
void IOStream::Flush() {
  uint8_t* buffer = window_.start;
  int64_t usable = 0;
  if (buffer) {
    JPG_TagItem tags[] = {{IOTagBuffer, buffer},       {IOTagSize, 0},
                          {IOTagHandle, handle_},      {IOTagAction, IOActionWrite},
                          {IOTagUserWord, user_word_}, {TagListEnd, 0}};
    // The window moves past what each call writes before the next call, so that after a failure
    // it holds just the bytes still to be written, and the position counts what the client has.
    while (window_.Used() > 0) {
      const auto size = static_cast<int32_t>(window_.Used());
      tags[0].payload.pointer = window_.start;
      tags[1].payload.value = size;
      const int32_t written = CallOut(tags);
      if (written <= 0) {
        Fail(FailureCode(), "IOStream::Flush", "Client signalled error on flushing the IO buffer");
      }
      if (written > size) {
        Fail(ErrorInvalidRequest, "IOStream::Flush",
             "the file hook claims to have written more bytes than it was given");
      }
      window_.start += written;
      window_.position += static_cast<uint32_t>(written);
    }
    buffer = static_cast<uint8_t*>(tags[0].payload.pointer);
    const std::optional<uint32_t> room = RoomOf(buffer);
    const int64_t offered = tags[1].payload.value;
    usable = buffer && buffer == own_buffer_.data()
                 ? *room
                 : std::min<int64_t>(offered, room.value_or(INT32_MAX));
    user_word_ = tags[4].payload.value;
  }
  if (!buffer || usable <= 0) {
    buffer = DefaultBuffer();
    usable = OfferAt(buffer);
  }
  window_.Advance(buffer, usable);
}

// Only the own buffer has a spare byte, so the bytes of any other move there.
void IOStream::MakeRoomInFront() {
  const uint32_t length = window_.Left();
  if (!window_.start || window_.start != own_buffer_.data()) {
    if (own_buffer_.size() <= length) {
      const uint32_t size = length > 0 ? length : buffer_size_;
      // A buffer too small is given back before the larger one is taken, not after. The buffer
      // size is the new buffer's once it is there: a refused one leaves it as it was.
      EnvVector<uint8_t>(own_buffer_.get_allocator()).swap(own_buffer_);
      own_buffer_.assign(size + size_t{1}, 0);
      buffer_size_ = size;
    }
    std::copy_n(window_.start, length, own_buffer_.data());
    window_.Advance(own_buffer_.data(), length);
  }
  RandomAccessStream::MakeRoomInFront();
}

// Distances beyond the signed 32-bit range of IOTagOffset take several seeks.
void IOStream::SeekPendingSkip() {
  while (seekable_ && pending_skip_ > 0) {
    const auto step = static_cast<uint32_t>(std::min(pending_skip_, kMaxSeek));
    seekable_ = AdvanceFilePointer(step);
    if (seekable_) pending_skip_ -= step;
  }
}

// A skip waits for the next Fill unless the distance would reach kMaxSeek; then what is pending
// goes out at once, so that the client sees each seek when the skip that caused it happens.
void IOStream::SkipBytes(uint32_t count) {
  while (count > 0) {
    if (window_.Left() > 0) {
      const uint32_t step = std::min(window_.Left(), count);
      window_.cursor += step;
      count -= step;
    } else if (seekable_) {
      if (pending_skip_ + count < kMaxSeek) break;
      if (pending_skip_ == 0) {
        pending_skip_ = count;
        window_.position += std::exchange(count, 0);
      }
      SeekPendingSkip();
      if (seekable_) break;
    } else if (Fill() == 0) {
      Fail(ErrorStreamTruncated, "IOStream::SkipBytes", "unexpected EOF while skipping bytes");
    }
  }
  pending_skip_ += count;
  window_.position += count;
}

void IOStream::SetFilePointer(unsigned long long position) {
  if (position < FilePosition()) {
    const uint64_t offset = std::min<uint64_t>(position, kMaxSeek);
    if (!CallSeek(static_cast<int32_t>(offset), SeekFromStart)) {
      Fail(FailureCode(), "IOStream::SetFilePointer",
           "Server signalled an error on seeking in the file hook");
    }
    window_ = {window_.start, window_.start, window_.start, offset};
    pending_skip_ = 0;
  }
  while (FilePosition() < position) {
    SkipBytes(static_cast<uint32_t>(std::min<uint64_t>(position - FilePosition(), kMaxSeek)));
  }
}

bool IOStream::AdvanceFilePointer(uint32_t distance) {
  return distance <= kMaxSeek && CallSeek(static_cast<int32_t>(distance), SeekFromCurrent);
}

void IOStream::Seek(long long offset, int32_t mode) {
  if (mode == SeekFromCurrent && offset == 0) return;
  if (mode == SeekFromStart) window_.position = offset;
  if (mode == SeekFromCurrent) window_.position += offset;
  do {
    const auto step = static_cast<int32_t>(std::clamp<long long>(offset, INT32_MIN, INT32_MAX));
    if (!CallSeek(step, mode)) {
      Fail(FailureCode(), "IOStream::Seek", "Client signalled error on seeking");
    }
    offset -= step;
    mode = SeekFromCurrent;
  } while (offset != 0);
}

}  // namespace vorkel
