/*
 * Serves the memory and message requests of a codec through recording hooks, and turns raised
 * exceptions into test results. Each hook finds its Watcher through the hook's data pointer. A
 * granted request enters its block in two maps, by size and by number; a release takes it out of
 * both, and whatever is left at the end fails the test. FailEachAllocation joins the two halves,
 * refusing one request per run and expecting the exception.
 */
#include "support/testenviron.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace vorkel::test {

Watcher::Watcher()
    : tags_{{MemoryTagAllocHook, &allocate_},
            {MemoryTagFreeHook, &release_},
            {MessageTagWarningHook, &warning_},
            {MessageTagErrorHook, &error_},
            {TagListEnd, 0}} {}

// In a TestEnviron the Environ member is destroyed before this base, so blocks it gives back on
// its way out are not counted as leaks.
Watcher::~Watcher() { EXPECT_EQ(blocks_.size(), 0u) << "blocks were never released"; }

JPG_Hook::Word Watcher::Allocate(JPG_Hook* hook, JPG_TagItem* tags) {
  Watcher& self = *static_cast<Watcher*>(hook->data);
  // Numbers start at 0, and a refused request uses one up too; the default of SIZE_MAX refuses
  // none.
  if (self.allocations++ == self.failing) return 0;
  const auto size = static_cast<uint32_t>(tags->GetTagData(MemoryTagSize));
  self.largest = std::max<size_t>(self.largest, size);
  self.sizes.push_back(size);
  void* block = std::memset(std::malloc(size), 0xA5, size);  // exposes reads of unset memory
  self.blocks_[block] = size;
  self.numbers_[block] = self.allocations - 1;
  return reinterpret_cast<JPG_Hook::Word>(block);
}

JPG_Hook::Word Watcher::Release(JPG_Hook* hook, JPG_TagItem* tags) {
  Watcher& self = *static_cast<Watcher*>(hook->data);
  void* block = tags->GetTagPtr(MemoryTagPointer);
  // Extracting the entry makes a second release of the same block come up empty, which fails the
  // check and skips the free below. A wrong size also fails, but the block is still freed.
  const auto entry = self.blocks_.extract(block);
  EXPECT_TRUE(entry && entry.mapped() == static_cast<uint32_t>(tags->GetTagData(MemoryTagSize)))
      << "a block was released twice or with the wrong size";
  if (entry) self.released.push_back(self.numbers_.extract(block).mapped());
  if (entry) std::free(block);
  return 0;
}

size_t Watcher::NumberOf(const void* object) const {
  const auto* address = static_cast<const char*>(object);
  // Only the last block that starts at or before the address can hold it. With blocks of 16 bytes
  // at 100 and 200, address 110 finds 200 here, steps back to 100 and passes, as 110 < 116;
  // address 116 is in none.
  const auto after = blocks_.upper_bound(const_cast<char*>(address));
  if (after == blocks_.begin()) return SIZE_MAX;
  const auto& [block, size] = *std::prev(after);
  if (address >= static_cast<const char*>(block) + size) return SIZE_MAX;
  return numbers_.at(block);
}

int Watcher::ReleasedAt(size_t number) const {
  const auto found = std::ranges::find(released, number);
  return found == released.end() ? -1 : static_cast<int>(found - released.begin());
}

JPG_Hook::Word Watcher::OnWarning(JPG_Hook* hook, JPG_TagItem* tags) {
  const auto* reason = static_cast<const char*>(tags->GetTagPtr(MessageTagReason));
  static_cast<Watcher*>(hook->data)->warnings.emplace_back(reason);
  return 0;
}

JPG_Hook::Word Watcher::OnError(JPG_Hook* hook, JPG_TagItem* tags) {
  static_cast<Watcher*>(hook->data)->errors.push_back(tags->GetTagData(MessageTagError));
  return 0;
}

testing::AssertionResult Raises(int32_t code, std::string_view reason,
                                const std::function<void()>& work) {
  try {
    work();
  } catch (const Exception& error) {
    // A string_view must not be made from a null pointer, so a missing reason becomes an empty
    // one.
    const std::string_view raised = error.ReasonOf() ? error.ReasonOf() : "";
    if (error.ErrorOf() == code && (reason.empty() || raised == reason)) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << error.ObjectOf() << " raised " << error.ErrorOf() << " \"" << raised << '"';
  }
  return testing::AssertionFailure() << "nothing was raised";
}

testing::AssertionResult Raises(int32_t code, const std::function<void()>& work) {
  return Raises(code, "", work);
}

void FailEachAllocation(const std::function<void(Environ*)>& work) {
  // This run refuses nothing and counts the requests. The work must make the same requests each
  // time, or a number counted here might not come up again.
  TestEnviron counter;
  work(counter);
  EXPECT_GT(counter.allocations, 0u);
  for (size_t number = 0; number < counter.allocations; ++number) {
    SCOPED_TRACE("allocation " + std::to_string(number));
    // A new environment for each run restarts the numbering, and its destructor checks that this
    // very failure left no block behind.
    TestEnviron env;
    env.failing = number;
    EXPECT_TRUE(Raises(ErrorOutOfMemory, [&] { work(env); }));
  }
}

}  // namespace vorkel::test
