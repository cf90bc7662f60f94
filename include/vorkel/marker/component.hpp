#pragma once

#include <cstdint>

#include "vorkel/tools/object.hpp"
#include "vorkel/tools/rectangle.hpp"

namespace vorkel {

class ByteStream;

// One colour component of a frame; in a LUT frame, one channel.
class Component : public JKeeper {
 public:
  Component(Environ* env, uint8_t index, uint8_t precision, uint8_t sub_x, uint8_t sub_y)
      : JKeeper(env),
        index_(index),
        id_(index),
        precision_(precision),
        sub_x_(sub_x),
        sub_y_(sub_y) {}

  // Sets what a LUT file implies: identifier 0, sampling factors 1 x 1, table 0. Reads nothing.
  void ParseMarker(ByteStream* stream);
  // The component's three bytes of a frame header.
  void WriteMarker(ByteStream* stream) const;

  // Given the frame's largest sampling factors, the first derives the subsampling factors from the
  // sampling factors, and the second does the reverse.
  void SetSubsampling(uint8_t max_h, uint8_t max_v);
  void SetMCUSize(uint8_t max_h, uint8_t max_v);

  void SetComponentID(uint8_t id) { id_ = id; }
  void SetQuantizer(uint8_t table) { quantizer_ = table; }

  // The full-resolution lines, of `height`, that can be reconstructed once the MCU row that starts
  // at this line of the component is there.
  uint32_t CompleteLines(uint32_t row_start, uint32_t height) const;

  // The samples that lie on these pixels.
  RectAngle<int32_t> Subsampled(const RectAngle<int32_t>& pixels) const;
  bool isSubsampled() const { return sub_x_ > 1 || sub_y_ > 1; }

  uint8_t IndexOf() const { return index_; }
  uint8_t IDOf() const { return id_; }
  uint8_t PrecisionOf() const { return precision_; }
  // The sampling factors: blocks in an MCU.
  uint8_t MCUWidthOf() const { return mcu_width_; }
  uint8_t MCUHeightOf() const { return mcu_height_; }
  uint8_t SubXOf() const { return sub_x_; }
  uint8_t SubYOf() const { return sub_y_; }
  uint8_t QuantizerOf() const { return quantizer_; }

 private:
  uint8_t index_;
  uint8_t id_;
  uint8_t precision_;
  uint8_t sub_x_, sub_y_;
  uint8_t mcu_width_ = 1, mcu_height_ = 1;
  uint8_t quantizer_ = 0;
};

}  // namespace vorkel
