#pragma once

#include <array>
#include <cstdint>

#include "vorkel/tools/environment.hpp"

namespace vorkel {

inline constexpr int kMaxChannels = 3;
inline constexpr int kMaxPlanes = 5;
inline constexpr int kMaxSubStreams = 5;
inline constexpr int kMaxDimension = 65535;

// Everything in a LUT file is padded to this many bytes, and chunk lengths count in it.
inline constexpr int kChunkUnit = 16;
constexpr int64_t Padded(int64_t bytes) {
  return (bytes + kChunkUnit - 1) / kChunkUnit * kChunkUnit;
}

// The shape of a LUT file, which the file itself does not carry.
inline constexpr uint32_t LutTagWidth0 = 0x80000201;
inline constexpr uint32_t LutTagWidth1 = 0x80000260;
inline constexpr uint32_t LutTagWidth2 = 0x80000270;
inline constexpr uint32_t LutTagHeight = 0x80000202;
inline constexpr uint32_t LutTagDepth = 0x80000203;
inline constexpr uint32_t LutTagPrecision = 0x80000204;
inline constexpr uint32_t LutTagPlaneNumber = 0x8000028F;
inline constexpr uint32_t LutTagParal = 0x80000280;  // + 5 * channel + plane: sub-stream counts

// These settings as a client gave them, before they are narrowed to the frame's fields.
struct LutGeometry {
  LutGeometry() : LutGeometry(nullptr) {}
  // Missing tags give no channels, no size, 8 bits and five planes of 3, 2, 2, 2, 2 sub-streams.
  explicit LutGeometry(const JPG_TagItem* tags);

  // Raises ErrorOutOfRange, naming the setting. Unused channels and planes are not looked at.
  void CheckDecodable(Environ* env, const char* object) const;

  // Narrows a setting without letting a value out of range pass for a valid one.
  static uint8_t Narrow(int32_t value) {
    return value >= 0 && value < 255 ? static_cast<uint8_t>(value) : 255;
  }

  int32_t depth;
  int32_t height;
  int32_t precision;
  int32_t planes;
  std::array<int32_t, kMaxChannels> widths;
  std::array<std::array<int32_t, kMaxPlanes>, kMaxChannels> sub_streams;  // [channel][plane]
};

}  // namespace vorkel
