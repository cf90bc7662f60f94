#pragma once

#include <cstdint>
#include <optional>

#include "vorkel/io/bytestream.hpp"
#include "vorkel/tools/hook.hpp"

namespace vorkel {

// Items that an IOStream sends to its hook. The hook may replace the user word and, on a transfer,
// the buffer (with its size, when writing).
inline constexpr uint32_t IOTagHandle = 0x80000101;
inline constexpr uint32_t IOTagBuffer = 0x80000102;
inline constexpr uint32_t IOTagSize = 0x80000103;
inline constexpr uint32_t IOTagAction = 0x80000104;
inline constexpr uint32_t IOTagSeekMode = 0x80000105;
inline constexpr uint32_t IOTagOffset = 0x80000106;
inline constexpr uint32_t IOTagUserWord = 0x80000107;

inline constexpr int32_t IOActionQuery = 'Q';  // answer: the code for the failure just seen
inline constexpr int32_t IOActionRead = 'R';   // answer: bytes read, 0 at the end, < 0 on failure
inline constexpr int32_t IOActionSeek = 'S';   // answer: -1 on failure
inline constexpr int32_t IOActionWrite = 'W';  // answer: bytes written, <= 0 on failure

inline constexpr int32_t SeekFromStart = -1;
inline constexpr int32_t SeekFromCurrent = 0;
inline constexpr int32_t SeekFromEnd = 1;

// Items that set an IOStream up, besides IOTagUserWord.
inline constexpr uint32_t StreamTagHook = 0x80000B01;
inline constexpr uint32_t StreamTagHandle = 0x80000B02;
inline constexpr uint32_t StreamTagBufferSize = 0x80000B03;
inline constexpr uint32_t StreamTagBuffer = 0x80000B04;

// The stream that reaches the outside world, through its own copy of a client hook.
// Skipping is lazy: it becomes a seek before the next read, or is read over if the hook can't seek.
class IOStream : public RandomAccessStream {
 public:
  static constexpr uint32_t kDefaultBufferSize = 2048;

  // `buffer`, if given, is the client's and holds `buffer_size` bytes. Without a hook, the first
  // call-out raises ErrorMissingArgument. A hook may lend a buffer of its own, which holds what the
  // hook answers; the stream offers the hook only buffers whose size it knows.
  IOStream(Environ* env, JPG_Hook* hook, void* handle, uint32_t buffer_size, uint32_t user_word,
           uint8_t* buffer);
  // Copies the hook of StreamTagHook; keeps the handle and a StreamTagBuffer by address.
  IOStream(Environ* env, const JPG_TagItem* tags);
  IOStream(const IOStream&) = delete;
  IOStream& operator=(const IOStream&) = delete;

  uint32_t Fill() override;
  void Flush() override;
  int32_t Query() override;
  void SkipBytes(uint32_t count) override;
  void SetFilePointer(unsigned long long position) override;

  // One relative seek of the client's file; false if the hook refuses.
  bool AdvanceFilePointer(uint32_t distance);
  // Moves the client's file and leaves the buffered bytes as they are.
  void Seek(long long offset, int32_t mode);

  void setHookData(void* data) { hook_.data = data; }
  uint32_t RemainingBytes() const { return window_.Left(); }

  // The call-out of a stream that was given no hook, whose client data is that stream: raises
  // ErrorMissingArgument.
  static JPG_Hook::Word DefaultEntry(JPG_Hook* hook, JPG_TagItem* tags);

 private:
  void MakeRoomInFront() override;

  int32_t CallOut(JPG_TagItem* tags);
  [[noreturn]] void MissingHook();
  bool CallSeek(int32_t offset, int32_t mode);
  int32_t FailureCode();
  void SeekPendingSkip();
  uint8_t* DefaultBuffer();
  std::optional<uint32_t> RoomOf(const uint8_t* buffer) const;
  uint32_t OfferAt(const uint8_t* buffer) const;

  JPG_Hook hook_;
  void* handle_ = nullptr;
  int32_t user_word_ = 0;
  uint8_t* client_buffer_ = nullptr;
  uint32_t client_size_ = 0;       // the buffer size it came with, which PeekWord may change later
  EnvVector<uint8_t> own_buffer_;  // one byte longer than the buffer size, for PeekWord
  uint64_t pending_skip_ = 0;      // counted in the position, not yet passed to the client
  bool seekable_ = true;
};

}  // namespace vorkel
