#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vorkel/tools/environment.hpp"

namespace vorkel::test {

// Client hooks that watch a codec. They fail the test if a block is released with another size
// than it was taken with, or is still held when they are destroyed.
class Watcher {
 public:
  Watcher();
  Watcher(const Watcher&) = delete;
  ~Watcher();

  // For Environ or JPEG::Construct.
  JPG_TagItem* tags() { return tags_.data(); }

  size_t allocations = 0;             // requests so far
  size_t largest = 0;                 // request so far, in bytes
  std::vector<uint32_t> sizes;        // of the requests granted so far, in bytes, in order
  size_t failing = SIZE_MAX;          // the request with this number is refused
  std::vector<size_t> released;       // numbers of the requests whose blocks came back, in order
  std::vector<std::string> warnings;  // their reasons, in order
  std::vector<int32_t> errors;        // codes that were posted to the error hook

  // The number of the request whose block holds this object, while it is held; SIZE_MAX if none.
  size_t NumberOf(const void* object) const;
  // Where that number stands in `released`, or -1.
  int ReleasedAt(size_t number) const;

 private:
  static JPG_Hook::Word Allocate(JPG_Hook* hook, JPG_TagItem* tags);
  static JPG_Hook::Word Release(JPG_Hook* hook, JPG_TagItem* tags);
  static JPG_Hook::Word OnWarning(JPG_Hook* hook, JPG_TagItem* tags);
  static JPG_Hook::Word OnError(JPG_Hook* hook, JPG_TagItem* tags);

  std::map<void*, uint32_t> blocks_;
  std::map<void*, size_t> numbers_;
  JPG_Hook allocate_{Allocate, this}, release_{Release, this};
  JPG_Hook warning_{OnWarning, this}, error_{OnError, this};
  std::vector<JPG_TagItem> tags_;
};

// A watched environment, usable wherever an Environ* is wanted. Declare it before its objects.
class TestEnviron : public Watcher {
 public:
  operator Environ*() { return &env_; }
  Environ* operator->() { return &env_; }

 private:
  Environ env_{tags()};
};

// Whether the work raises this code and, if one is given, exactly this reason:
//   EXPECT_TRUE(Raises(ErrorOutOfRange, "tried to seek beyond EOF", [&] { ... }));
testing::AssertionResult Raises(int32_t code, std::string_view reason,
                                const std::function<void()>& work);
testing::AssertionResult Raises(int32_t code, const std::function<void()>& work);

// Runs the work once for each allocation it makes, with that one refused. Every such run must
// raise ErrorOutOfMemory and release all it took.
void FailEachAllocation(const std::function<void(Environ*)>& work);

}  // namespace vorkel::test
