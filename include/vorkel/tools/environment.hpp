#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vorkel/tools/exception.hpp"
#include "vorkel/tools/hook.hpp"
#include "vorkel/tools/tagitem.hpp"

namespace vorkel {

// Items that the memory hooks receive.
inline constexpr uint32_t MemoryTagSize = 0x80002001;
inline constexpr uint32_t MemoryTagType = 0x80002002;
inline constexpr uint32_t MemoryTagPointer = 0x80002003;
// Items that the error and warning hooks receive.
inline constexpr uint32_t MessageTagError = 0x80002101;
inline constexpr uint32_t MessageTagObject = 0x80002102;
inline constexpr uint32_t MessageTagLine = 0x80002103;
inline constexpr uint32_t MessageTagSource = 0x80002104;
inline constexpr uint32_t MessageTagReason = 0x80002105;
// Items that set an Environ up. Each user-data item is handed back to its hook on every call.
inline constexpr uint32_t MemoryTagAllocUserData = 0x80002010;
inline constexpr uint32_t MemoryTagFreeUserData = 0x80002011;
inline constexpr uint32_t MemoryTagAllocHook = 0x80002020;
inline constexpr uint32_t MemoryTagFreeHook = 0x80002021;
inline constexpr uint32_t MessageTagErrorHook = 0x80002110;
inline constexpr uint32_t MessageTagWarningHook = 0x80002111;
inline constexpr uint32_t MessageTagErrorUserData = 0x80002120;
inline constexpr uint32_t MessageTagWarningUserData = 0x80002121;
inline constexpr uint32_t MessageTagSuppressRepeats = 0x80002130;

class Environ;
class ExceptionStack;

// The innermost catch frame of a chain, and the last record raised.
struct ExceptionRoot {
  ExceptionStack* head = nullptr;
  Exception last;
};

// A scoped catch frame. Whatever is thrown inside Run ends up as the environment's last error:
//
//   if (!ExceptionStack(env).Run([&] { Parse(); })) code = env->LastException(reason);
//
// Without a frame, a throw reaches the host as a C++ exception of type Exception.
class ExceptionStack {
 public:
  explicit ExceptionStack(Environ* env);
  ExceptionStack(const ExceptionStack&) = delete;
  ExceptionStack& operator=(const ExceptionStack&) = delete;
  ~ExceptionStack() { Unlink(); }

  // True when the work ran to its end.
  template <typename Work>
  bool Run(Work&& work) {
    try {
      work();
      return true;
    } catch (...) {
      RecordCurrentException();
      return false;
    }
  }

  // Leaves the chain. May be repeated.
  void Unlink();

 private:
  friend class Environ;

  void RecordCurrentException();

  ExceptionRoot* root_;
  ExceptionStack* next_;
  bool linked_ = true;
};

// The context of one codec: all its memory, errors and warnings pass through here.
// Used by one thread at a time; must outlive every object made through it.
class Environ {
 public:
  // Hooks and user data from the tags, kept by address: the hook records must outlive the
  // environment, the list need not. Without a list, repeated warnings are suppressed.
  explicit Environ(JPG_TagItem* tags = nullptr);
  // A child with the parent's hooks, which hands its warnings back when it is destroyed.
  explicit Environ(Environ* parent);
  // Both take over the hooks, the parent and the catch frames of the other, but not its messages.
  Environ(Environ& other);
  Environ& operator=(Environ& other);
  ~Environ();

  // Uncleared memory, null for size 0. Raises ErrorOutOfMemory, also for 4 GiB or more.
  void* AllocMem(size_t size);
  void FreeMem(void* memory, size_t size);
  // The same for a block that remembers its size.
  void* AllocVec(size_t size);
  void FreeVec(void* memory);

  [[noreturn]] void Throw(int32_t code, const char* object, int32_t line, const char* source,
                          const char* reason);
  [[noreturn]] void Throw(const Exception& error);
  int32_t LastException(const char*& reason) const;
  const Exception& LastErrorOf() const { return errors_.last; }
  // Forwards the last error to the error hook.
  void PostLastError();

  void Warn(int32_t code, const char* object, int32_t line, const char* source, const char* reason);
  void Warn(const Exception& warning);
  const Exception& LastWarningOf() const { return last_warning_; }

  // The repeat filter: whether the statement behind this warning was seen before. Enters it if not.
  bool isWarned(const Exception& warning);
  void CleanWarnQueue();
  void MergeWarningQueueFrom(Environ* child);

  // The environment never prints; clients that want messages install a hook.
  void PrintException() const {}
  void PrintWarning() const {}

 private:
  friend class ExceptionStack;

  static constexpr size_t kRememberedWarnings = 16;

  struct CallOut {
    JPG_Hook* hook = nullptr;
    void* user_data = nullptr;
  };
  struct CallOuts {
    CallOut allocate, release, error, warning;
  };

  void* CoreAllocMem(uint32_t size, uint32_t type);
  void CoreFreeMem(void* memory, uint32_t size);
  static void ForwardMessage(const CallOut& call_out, uint32_t user_tag, const Exception& message);

  ExceptionRoot errors_;
  Exception last_warning_;
  Environ* parent_ = nullptr;
  CallOuts call_outs_;
  bool suppress_repeats_ = true;
  std::array<Exception, kRememberedWarnings> warned_;
};

}  // namespace vorkel
