#pragma once

#include <cstdint>
#include <span>

#include "vorkel/tools/object.hpp"

namespace vorkel {

// For each of `size` outputs, the input whose position is nearest: the upper of two that are
// equally near, and the middle of a run of equal ones. Positions must be below `size`.
EnvVector<int32_t> InvertTable(Environ* env, std::span<const int32_t> positions, size_t size);

}  // namespace vorkel
