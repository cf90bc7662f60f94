#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace vorkel {

// The decimal integer that comes next in a text file. Unlike "%d", safe for any number of digits.
inline std::optional<int64_t> ReadInteger(std::FILE* file) {
  char digits[32];
  if (std::fscanf(file, " %31[-+0-9]", digits) != 1) return std::nullopt;
  char* end = nullptr;
  const int64_t number = std::strtoll(digits, &end, 10);
  return *end == '\0' ? std::optional(number) : std::nullopt;
}

}  // namespace vorkel
