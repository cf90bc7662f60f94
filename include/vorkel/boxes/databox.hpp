#pragma once

#include "vorkel/boxes/box.hpp"

namespace vorkel {

// A box that holds a codestream, which stays in its streams until an image or a frame gets to it.
class DataBox : public Box {
 public:
  static constexpr uint32_t kResidual = FourCC("RESI");
  static constexpr uint32_t kRefinement = FourCC("FINE");
  static constexpr uint32_t kResidualRefinement = FourCC("RFIN");
  static constexpr uint32_t kAlpha = FourCC("ALFA");
  static constexpr uint32_t kAlphaResidual = FourCC("ARES");
  static constexpr uint32_t kAlphaRefinement = FourCC("AFIN");
  static constexpr uint32_t kAlphaResidualRefinement = FourCC("ARRF");

  using Box::Box;

  bool ParseBoxContent(ByteStream*, uint64_t) override { return false; }
  bool CreateBoxContent(MemoryStream*) override { return false; }

  DecoderStream* DecoderBufferOf() { return InputStreamOf(); }
  MemoryStream* EncoderBufferOf() { return OutputStreamOf(); }
  void Flush(ByteStream* stream, uint16_t instance) { WriteBoxContent(stream, instance); }
};

}  // namespace vorkel
