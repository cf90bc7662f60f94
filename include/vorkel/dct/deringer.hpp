#pragma once

#include "vorkel/dct/dct.hpp"

namespace vorkel {

class Frame;

// Hides the ringing at edges to black or white. The decoder clamps its samples, so those at a limit
// may be coded beyond it, where their ringing is clamped away as well.
class DeRinger : public JKeeper {
 public:
  // The transform is borrowed.
  DeRinger(Frame* frame, DCT* dct);

  // Stands in for DCT::TransformBlock. No AC coefficient comes out needing more bits than it would.
  void DeRing(const int32_t* source, int32_t* target, int32_t dc_offset);
  // Blurs the samples whose entry in `clipped` is not 0, without bringing them back into range.
  void Smooth(int32_t* output, const int32_t* input, const int32_t* clipped) const;

 private:
  void Overshoot(Block& samples, const Block& clipped, int64_t sum, int64_t most) const;

  DCT* dct_;
  int32_t unit_;  // one step of a sample
  int32_t low_limit_, high_limit_;
};

}  // namespace vorkel
