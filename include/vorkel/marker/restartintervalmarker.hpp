#pragma once

#include <cstdint>

#include "vorkel/io/bytestream.hpp"

namespace vorkel {

// The DRI segment. JPEG-LS allows it intervals beyond 16 bits.
class RestartIntervalMarker : public JKeeper {
 public:
  RestartIntervalMarker(Environ* env, bool jpegls) : JKeeper(env), jpegls_(jpegls) {}

  // Both start with the length.
  void ParseMarker(ByteStream* stream);
  void WriteMarker(ByteStream* stream) const;

  uint32_t RestartIntervalOf() const { return interval_; }

 private:
  uint32_t interval_ = 0;
  bool jpegls_;
};

}  // namespace vorkel
