#pragma once

#include <cstdint>
#include <optional>

#include "vorkel/marker/scantype.hpp"

// The marker words of a codestream.
namespace vorkel::Marker {

inline constexpr uint8_t kLeadByte = 0xFF;

inline constexpr uint16_t kSof0 = 0xFFC0;
inline constexpr uint16_t kDht = 0xFFC4;
inline constexpr uint16_t kJpg = 0xFFC8;
inline constexpr uint16_t kDac = 0xFFCC;
inline constexpr uint16_t kRst0 = 0xFFD0;
inline constexpr uint16_t kRst7 = 0xFFD7;
inline constexpr uint16_t kSoi = 0xFFD8;
inline constexpr uint16_t kEoi = 0xFFD9;
inline constexpr uint16_t kSos = 0xFFDA;
inline constexpr uint16_t kDqt = 0xFFDB;
inline constexpr uint16_t kDnl = 0xFFDC;
inline constexpr uint16_t kDri = 0xFFDD;
inline constexpr uint16_t kDhp = 0xFFDE;
inline constexpr uint16_t kExp = 0xFFDF;
inline constexpr uint16_t kApp0 = 0xFFE0;
inline constexpr uint16_t kApp1 = 0xFFE1;
inline constexpr uint16_t kApp11 = 0xFFEB;
inline constexpr uint16_t kApp14 = 0xFFEE;
inline constexpr uint16_t kApp15 = 0xFFEF;
inline constexpr uint16_t kSofLs = 0xFFF7;
inline constexpr uint16_t kLse = 0xFFF8;
inline constexpr uint16_t kCom = 0xFFFE;
inline constexpr uint16_t kFill = 0xFFFF;  // a fill byte in front of a marker

inline constexpr uint16_t kDnlLength = 4;
inline constexpr uint16_t kExpLength = 3;

constexpr bool isRestart(int32_t word) { return word >= kRst0 && word <= kRst7; }

// The kind of frame that this word starts (DHP included), if it starts one.
std::optional<ScanType> FrameTypeOf(int32_t word);

}  // namespace vorkel::Marker
