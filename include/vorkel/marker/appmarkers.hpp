#pragma once

#include <cstdint>
#include <string_view>

#include "vorkel/io/bytestream.hpp"

namespace vorkel {

// The application segments that are understood. Each ParseMarker starts behind the identifier and
// is given the length of the whole segment; each WriteMarker starts with the length.

// APP0: the pixel density. A thumbnail is dropped.
class JFIFMarker : public JKeeper {
 public:
  static constexpr std::string_view kIdentifier{"JFIF\0", 5};
  static constexpr uint16_t kLength = 16;

  explicit JFIFMarker(Environ* env) : JKeeper(env) {}

  void ParseMarker(ByteStream* stream, uint16_t length);
  void WriteMarker(ByteStream* stream) const;

 private:
  uint8_t units_ = 0;
  uint16_t density_x_ = 1, density_y_ = 1;
};

// APP1: only its presence is kept, and it is written with an empty directory.
class EXIFMarker : public JKeeper {
 public:
  static constexpr std::string_view kIdentifier{"Exif\0\0", 6};
  static constexpr uint16_t kLength = 22;

  explicit EXIFMarker(Environ* env) : JKeeper(env) {}

  void ParseMarker(ByteStream* stream, uint16_t length);
  void WriteMarker(ByteStream* stream) const;
};

// APP14: whether the components are colour-transformed.
class AdobeMarker : public JKeeper {
 public:
  static constexpr std::string_view kIdentifier = "Adobe";
  static constexpr uint16_t kLength = 14;
  static constexpr uint8_t kUntransformed = 0;

  explicit AdobeMarker(Environ* env) : JKeeper(env) {}

  void ParseMarker(ByteStream* stream, uint16_t length);
  void WriteMarker(ByteStream* stream) const;

  uint8_t EnumeratedColorSpaceOf() const { return color_space_; }

 private:
  uint8_t color_space_ = 1;  // YCbCr, as without the segment
};

}  // namespace vorkel
