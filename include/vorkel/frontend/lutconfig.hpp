#pragma once

#include <array>
#include <cstdint>

#include "vorkel/frontend/options.hpp"
#include "vorkel/marker/lutgeometry.hpp"

namespace vorkel {

// The settings of one channel.
struct LutFormat {
  int32_t SourceWidth;
  int32_t SourceHeight;  // only that of channel 0 counts
  char Endian[kOptionTextSize];
  int32_t Near[kMaxPlanes];
  uint8_t paral[kMaxPlanes];
  int32_t PixelPerCycle;
};

// The settings of one call of Vorkellut. Configuration files are shared with the encoder, so
// several of them are accepted without having any bearing on decoding.
struct LutConfig {
  int32_t Enc;  // 0: decode
  vorkel::LutFormat LutFormat[kMaxChannels];
  char EncFileName[kMaxChannels][kOptionTextSize];
  int32_t Max4LineBytes;
  char Bitstream[kOptionTextSize];
  char DecFileName[kMaxChannels][kOptionTextSize];
  int32_t LutPrecision;
  int32_t LutPlaneNumber;
  int32_t LutDepth;
  int32_t DssStaticLine;
};

// The 55 options that fill a LutConfig, and the row that ends them.
using OptionTable = std::array<ConfigMapEntry, 56>;
OptionTable OptionTableOf(LutConfig& config);

}  // namespace vorkel
