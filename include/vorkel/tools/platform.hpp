#pragma once

#include <cstdint>

namespace vorkel {

// The time of day in microseconds.
int64_t OS_Microseconds();

// White space whatever the locale.
bool isspace(int c);

// Seeking by file descriptor is not provided: always -1.
int64_t longseek(int handle, int64_t offset, int mode);

}  // namespace vorkel
