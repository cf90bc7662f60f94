#pragma once

#include <cstdint>

#include "vorkel/io/bytestream.hpp"

namespace vorkel {

// The conditioning of one arithmetic-coding table: two thresholds for DC, a band limit for AC.
class ACTemplate : public JKeeper {
 public:
  explicit ACTemplate(Environ* env) : JKeeper(env) {}

  // Each reads the one byte of a DAC entry.
  void ParseDCMarker(ByteStream* stream);
  void ParseACMarker(ByteStream* stream);
  void InitDefaults() { *this = ACTemplate(EnvironOf()); }

  uint8_t LowerThresholdOf() const { return lower_; }
  uint8_t UpperThresholdOf() const { return upper_; }
  uint8_t BandDiscriminatorOf() const { return band_; }

 private:
  uint8_t lower_ = 0, upper_ = 1, band_ = 5;
};

}  // namespace vorkel
