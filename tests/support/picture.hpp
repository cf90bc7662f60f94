#pragma once

#include <vector>

#include "support/bytes.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/codestream/rectanglerequest.hpp"
#include "vorkel/control/bitmapctrl.hpp"
#include "vorkel/interface/imagebitmap.hpp"

namespace vorkel::test {

// A client's pixels. Every component has an allocation of its exact size, so that a sanitizer sees
// any access beyond it.
class Picture {
 public:
  // All samples are 0.
  Picture(const std::vector<uint32_t>& widths, uint32_t height, uint8_t type = PixelTypeU8);

  // Smooth waves with some noise on top, different in each component.
  Picture& Paint(int bits = 8, int noise = 0);

  int At(size_t c, uint32_t x, uint32_t y) const;
  void Set(size_t c, uint32_t x, uint32_t y, int value);
  int MaxDifference(const Picture& other) const;

  // These offer the top `rows` of the picture to the library.
  void EncodeInto(Image& image, uint32_t rows = UINT32_MAX);
  void EncodeInto(BitmapCtrl& buffer, RectAngle<int32_t> region = {0, 0, INT32_MAX, INT32_MAX});
  void DecodeFrom(Image& image, const std::vector<JPG_TagItem>& request = {},
                  uint32_t rows = UINT32_MAX);
  void DecodeFrom(BitmapCtrl& buffer, const RectangleRequest& request);

  // If set, these serve the alpha channel and the low-dynamic-range image.
  Picture* alpha = nullptr;
  Picture* ldr = nullptr;

 private:
  static JPG_Hook::Word Serve(JPG_Hook* hook, JPG_TagItem* tags);

  template <typename Work>
  void WithHook(uint32_t rows, Work work);

  std::vector<uint32_t> widths_;
  uint32_t height_, offered_rows_ = 0;
  uint8_t type_;
  std::vector<Bytes> planes_;
};

// The tags that narrow a request to a rectangle.
std::vector<JPG_TagItem> Within(const RectAngle<int32_t>& rect);

RectangleRequest RequestOf(const Image& image, std::vector<JPG_TagItem> tags = {});

}  // namespace vorkel::test
