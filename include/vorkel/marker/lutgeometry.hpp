#pragma once

#include <array>
#include <cstdint>

#include "vorkel/tools/environment.hpp"

namespace vorkel {

inline constexpr int kMaxChannels = 3;
inline constexpr int kMaxPlanes = 5;
inline constexpr int kMaxSubStreams = 5;
inline constexpr int kMaxDimension = 65535;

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

  // Raise ErrorOutOfRange, naming the setting, unless a file can have this layout (the depth, the
  // height and the counts), or unless it can also be decoded. Unused settings are not looked at.
  void CheckLayout(Environ* env, const char* object) const;
  void CheckDecodable(Environ* env, const char* object) const;

  int32_t depth;
  int32_t height;
  int32_t precision;
  int32_t planes;
  std::array<int32_t, kMaxChannels> widths;
  std::array<std::array<int32_t, kMaxPlanes>, kMaxChannels> sub_streams;  // [channel][plane]
};

}  // namespace vorkel
