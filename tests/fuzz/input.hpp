#pragma once

#include <cstdint>

#include "support/bytes.hpp"

namespace vorkel::test {

// A fuzzer's input: settings from the front, then the data.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : next_(data), end_(data + size) {}

  // 0 once it is used up.
  uint8_t Byte() { return next_ < end_ ? *next_++ : 0; }
  Bytes Rest() const { return Bytes(next_, end_); }

 private:
  const uint8_t *next_, *end_;
};

}  // namespace vorkel::test
