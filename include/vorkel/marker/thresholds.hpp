#pragma once

#include <cstdint>

#include "vorkel/io/bytestream.hpp"

namespace vorkel {

class LineBuffer;

// The preset coding parameters of JPEG-LS: the LSE segment with id 1.
class Thresholds : public JKeeper {
 public:
  static constexpr uint8_t kId = 1;

  explicit Thresholds(Environ* env) : JKeeper(env) {}

  // Starts behind the id.
  void ParseMarker(ByteStream* stream, uint16_t length);
  // Starts with the length.
  void WriteMarker(ByteStream* stream) const;
  // The defaults of ITU-T T.87.
  void InstallDefaults(uint8_t precision, uint16_t near);
  // The pel offsets belong to the Scan; this does nothing.
  void InstallPelOffset(uint8_t, LineBuffer*, LineBuffer*) {}

  uint16_t MaxValOf() const { return maxval_; }
  uint16_t T1Of() const { return t1_; }
  uint16_t T2Of() const { return t2_; }
  uint16_t T3Of() const { return t3_; }
  uint16_t ResetOf() const { return reset_; }

 private:
  static constexpr uint16_t kDefaultReset = 64;

  uint16_t maxval_ = 255, t1_ = 3, t2_ = 7, t3_ = 21, reset_ = kDefaultReset;
};

}  // namespace vorkel
