#pragma once

#include <cstdint>

namespace vorkel {

// A colour transformation, as a merging specification names it.
enum class DecorrelationType : uint8_t {
  Zero = 0,
  Identity = 1,
  YCbCr = 2,
  JPEGLS = 3,    // as the LSE segment defines it
  RCT = 4,       // reversible, with one fractional bit
  FreeForm = 5,  // from here to 15: the identifier of a matrix box
  Undefined = 255,
};

}  // namespace vorkel
