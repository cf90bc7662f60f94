#pragma once

#include <cstdint>

namespace vorkel {

// The time of day in microseconds.
int64_t OS_Microseconds();

// White space whatever the locale.
bool isspace(int c);

// Seeking by file descriptor is not provided: always -1. The offset is a long long, not the
// int64_t of the 64-bit targets, for the exported name.
int64_t longseek(int handle, long long offset, int mode);

}  // namespace vorkel
