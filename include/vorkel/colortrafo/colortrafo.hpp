#pragma once

#include <cstdint>

#include "vorkel/interface/imagebitmap.hpp"
#include "vorkel/tools/object.hpp"
#include "vorkel/tools/rectangle.hpp"

namespace vorkel {

// The fractional bits of the samples in blocks and lines, wherever they have more than one.
inline constexpr uint8_t kColorBits = 4;

// Converts between the client's samples and the codec's blocks of 8 x 8 values in row order.
//
// Every operation takes one bitmap and one block for each component, and a rectangle that lies
// within one block; only its coordinates modulo 8 matter. The base of a bitmap addresses the
// rectangle's top-left sample, and the caller vouches for its size and its sample type. A bitmap
// without memory is skipped when decoding and raises ErrorInvalidRequest when encoding.
class ColorTrafo : public JKeeper {
 public:
  // The DC offset and the largest value of the base, the residual and the output samples.
  struct Ranges {
    int32_t dc, max;
    int32_t rdc, rmax;
    int32_t odc, omax;
  };

  ColorTrafo(Environ* env, int32_t dc, int32_t max, int32_t rdc, int32_t rmax, int32_t odc,
             int32_t omax)
      : JKeeper(env), ranges_{dc, max, rdc, rmax, odc, omax} {}
  virtual ~ColorTrafo();

  // Encodes samples into base blocks. Entries outside the rectangle get a neutral value.
  virtual void RGB2YCbCr(const RectAngle<int32_t>& rect, const ImageBitMap* const* source,
                         int32_t** target) = 0;
  // The same from the low-dynamic-range image that the client supplies beside the full one.
  virtual void LDRRGB2YCbCr(const RectAngle<int32_t>& rect, const ImageBitMap* const* source,
                            int32_t** target) = 0;
  // Copies samples into blocks as they are.
  virtual void RGB2RGB(const RectAngle<int32_t>& rect, const ImageBitMap* const* source,
                       int32_t** target) = 0;
  // Encodes what the base blocks, as the decoder will see them, miss of the samples.
  virtual void RGB2Residual(const RectAngle<int32_t>& rect, const ImageBitMap* const* source,
                            int32_t** reconstructed, int32_t** residual) = 0;
  // Decodes into the samples of the rectangle; `residual` may be null. Raises ErrorOutOfRange if
  // the output range does not fit the sample type.
  virtual void YCbCr2RGB(const RectAngle<int32_t>& rect, const ImageBitMap* const* dest,
                         int32_t** source, int32_t** residual) = 0;
  // Of the samples that are read and written.
  virtual int PixelTypeOf() const = 0;

  // False if it has been set up for decoding only. Not virtual: hosts rely on the order of the
  // virtual operations, and no other belongs between them.
  bool canEncode() const { return can_encode_; }

  const Ranges& RangesOf() const { return ranges_; }

 protected:
  void AllowEncoding(bool allowed) { can_encode_ = allowed; }

 private:
  Ranges ranges_;
  bool can_encode_ = true;
};

}  // namespace vorkel
