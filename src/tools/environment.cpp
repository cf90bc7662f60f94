/*
 * Routes memory requests, errors and warnings through hooks that the client names in a tag list,
 * with malloc and free where no memory hook is set. Throw keeps the error in errors_.last and
 * raises it as a C++ exception; PostLastError hands the kept error to the error hook. Warnings go
 * out at once, unless repeats are suppressed and a table of earlier ones holds the same. A child
 * environment takes over its parent's hooks and on destruction merges its warnings back, so the
 * parent must outlive it.
 */
#include "vorkel/tools/environment.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "tools/report.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "tools/environment";
constexpr char kOutOfMemory[] = "Out of free memory, aborted";

// Sizes reach the hooks as 32-bit values.
constexpr size_t kMaxAllocation = UINT32_MAX;

}  // namespace

// The new frame becomes the head of the chain. next_ is initialised through root_, so root_ must
// stay declared before it.
ExceptionStack::ExceptionStack(Environ* env)
    : root_(&env->errors_), next_(std::exchange(root_->head, this)) {}

void ExceptionStack::Unlink() {
  // The flag makes a second call do nothing. The head is set without a search, so frames must be
  // unlinked in the reverse order of their construction.
  if (std::exchange(linked_, false)) root_->head = next_;
}

void ExceptionStack::RecordCurrentException() {
  try {
    // Rethrows the exception being handled, to sort it by type; outside a catch block this would
    // end the program.
    throw;
  } catch (const Exception& error) {
    root_->last = error;  // it may have been raised through a child environment
  } catch (const std::bad_alloc&) {
    root_->last = {ErrorOutOfMemory, "ExceptionStack::Run", __LINE__, kSource, kOutOfMemory};
  } catch (...) {
    root_->last = {ErrorInvalidRequest, "ExceptionStack::Run", __LINE__, kSource,
                   "a client hook threw an exception"};
  }
}

Environ::Environ(JPG_TagItem* tags) {
  const TagList list(tags);
  const auto call_out = [&](uint32_t hook, uint32_t user_data) {
    return CallOut{list.PointerOf<JPG_Hook>(hook), list.PointerOf<void>(user_data)};
  };
  call_outs_ = {call_out(MemoryTagAllocHook, MemoryTagAllocUserData),
                call_out(MemoryTagFreeHook, MemoryTagFreeUserData),
                call_out(MessageTagErrorHook, MessageTagErrorUserData),
                call_out(MessageTagWarningHook, MessageTagWarningUserData)};
  suppress_repeats_ = !tags || list.DataOf(MessageTagSuppressRepeats) != 0;
}

Environ::Environ(Environ* parent)
    : parent_(parent),
      call_outs_(parent->call_outs_),
      suppress_repeats_(parent->suppress_repeats_) {}

Environ::Environ(Environ& other) { *this = other; }

Environ& Environ::operator=(Environ& other) {
  if (this == &other) return *this;
  // The frames move here and `other` keeps none; its last error is not taken over. A frame points
  // to the root it hangs on, so the loop has to redirect them all, or Unlink would change the
  // chain of `other`.
  errors_ = {std::exchange(other.errors_.head, nullptr), {}};
  for (ExceptionStack* frame = errors_.head; frame; frame = frame->next_) frame->root_ = &errors_;
  last_warning_ = {};
  parent_ = other.parent_;
  call_outs_ = other.call_outs_;
  CleanWarnQueue();
  return *this;
}

Environ::~Environ() {
  if (!parent_) return;
  if (!last_warning_.isEmpty()) parent_->last_warning_ = last_warning_;
  parent_->MergeWarningQueueFrom(this);
}

void* Environ::CoreAllocMem(uint32_t size, uint32_t type) {
  // A client must set both memory hooks or neither, since a block from one allocator would
  // otherwise be released by the other.
  const auto [hook, user_data] = call_outs_.allocate;
  if (!hook) return std::malloc(size);
  // A size of 2^31 or more turns negative in the payload, so a hook has to read it as unsigned.
  JPG_TagItem tags[] = {{MemoryTagSize, static_cast<int32_t>(size)},
                        {MemoryTagType, static_cast<int32_t>(type)},
                        {MemoryTagAllocUserData, user_data},
                        {TagListEnd, 0}};
  return hook->CallAPtr(tags);
}

void Environ::CoreFreeMem(void* memory, uint32_t size) {
  const auto [hook, user_data] = call_outs_.release;
  if (!hook) return std::free(memory);
  JPG_TagItem tags[] = {{MemoryTagSize, static_cast<int32_t>(size)},
                        {MemoryTagPointer, memory},
                        {MemoryTagFreeUserData, user_data},
                        {TagListEnd, 0}};
  hook->CallLong(tags);
}

void* Environ::AllocMem(size_t size) {
  if (size == 0) return nullptr;
  void* memory = size <= kMaxAllocation ? CoreAllocMem(static_cast<uint32_t>(size), 0) : nullptr;
  if (!memory) FailIn(this, ErrorOutOfMemory, "Environ::AllocMem", kOutOfMemory);
  return memory;
}

void Environ::FreeMem(void* memory, size_t size) {
  if (memory) CoreFreeMem(memory, static_cast<uint32_t>(size));
}

void* Environ::AllocVec(size_t size) {
  // With a 64-bit size_t the clip keeps the sum from wrapping: a size at the limit or above ends
  // up over it, and AllocMem refuses it. Size 0 yields a real block, a header with nothing behind
  // it.
  const size_t total = std::min(size, kMaxAllocation) + sizeof(uint64_t);
  return new (AllocMem(total)) uint64_t(total) + 1;
}

void Environ::FreeVec(void* memory) {
  if (!memory) return;
  uint64_t* header = static_cast<uint64_t*>(memory) - 1;
  FreeMem(header, *header);
}

void Environ::Throw(int32_t code, const char* object, int32_t line, const char* source,
                    const char* reason) {
  Throw(Exception(code, object, line, source, reason));
}

void Environ::Throw(const Exception& error) {
  errors_.last = error;
  throw Exception(error);
}

int32_t Environ::LastException(const char*& reason) const {
  reason = errors_.last.ReasonOf();
  return errors_.last.ErrorOf();
}

void Environ::PostLastError() {
  ForwardMessage(call_outs_.error, MessageTagErrorUserData, errors_.last);
}

void Environ::Warn(int32_t code, const char* object, int32_t line, const char* source,
                   const char* reason) {
  if (code != 0) Warn(Exception(code, object, line, source, reason));
}

void Environ::Warn(const Exception& warning) {
  last_warning_ = warning;
  // isWarned also enters a new warning into the table, which therefore stays unused while repeats
  // are let through.
  if (suppress_repeats_ && isWarned(warning)) return;
  ForwardMessage(call_outs_.warning, MessageTagWarningUserData, warning);
}

// Every hit moves a warning one place to the front, so the last slot, which a full queue
// overwrites, holds a rare one.
bool Environ::isWarned(const Exception& warning) {
  size_t slot = 0;
  for (; slot < warned_.size() && !warned_[slot].isEmpty(); ++slot) {
    if (warned_[slot] == warning) {
      if (slot > 0) std::swap(warned_[slot], warned_[slot - 1]);
      return true;
    }
  }
  // Takes the first empty slot. In a full table `slot` has reached size() and is clipped to the
  // last one.
  warned_[std::min(slot, warned_.size() - 1)] = warning;
  return false;
}

void Environ::CleanWarnQueue() { warned_.fill({}); }

void Environ::MergeWarningQueueFrom(Environ* child) {
  if (!suppress_repeats_) return;
  for (const Exception& warning : child->warned_) {
    // Called for its effect on the table alone: the child has already dealt with sending these.
    if (!warning.isEmpty()) isWarned(warning);
  }
  child->CleanWarnQueue();
}

void Environ::ForwardMessage(const CallOut& call_out, uint32_t user_tag, const Exception& message) {
  if (!call_out.hook) return;
  // The tags live on the stack, so a hook must not keep a pointer to them after it returns.
  JPG_TagItem tags[] = {{MessageTagError, message.ErrorOf()},
                        {MessageTagObject, message.ObjectOf()},
                        {MessageTagLine, message.LineOf()},
                        {MessageTagSource, message.SourceOf()},
                        {MessageTagReason, message.ReasonOf()},
                        {user_tag, call_out.user_data},
                        {TagListEnd, 0}};
  call_out.hook->CallLong(tags);
}

}  // namespace vorkel
