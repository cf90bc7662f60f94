// A fortified <cstdio> would define snprintf itself, in the way of the definition below.
#undef _FORTIFY_SOURCE

#include "vorkel/tools/platform.hpp"

#include <chrono>
#include <cstdarg>
#include <cstdio>

namespace vorkel {

int64_t OS_Microseconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

bool isspace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int64_t longseek(int, long long, int) { return -1; }

}  // namespace vorkel

// Hosts link to this symbol, and it may stand in for the C library's: it must do just the same.
extern "C" int snprintf(char* buffer, size_t size, const char* format, ...) noexcept {
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}
