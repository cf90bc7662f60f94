/*
 * Holds test pictures as separate component planes and lets the library read or write them through
 * bitmap hooks. Encoding and decoding both go through WithHook, which sets the number of rows on
 * offer, builds the tag list and runs the given work. Whenever the library calls the hook, Serve
 * answers with the plane's address and layout. The alpha and LDR pictures, if set, are served in
 * the same way.
 */
#include "support/picture.hpp"

#include <cmath>
#include <cstring>
#include <random>

#include "vorkel/interface/bitmaphook.hpp"

namespace vorkel::test {

// The pixel type doubles as the number of bytes per sample, here and in the addressing below.
// Widening to size_t first keeps the product from overflowing 32 bits.
Picture::Picture(const std::vector<uint32_t>& widths, uint32_t height, uint8_t type)
    : widths_(widths), height_(height), type_(type) {
  for (const uint32_t width : widths) planes_.emplace_back(size_t{width} * height * type);
}

// The wave stays between 0.15 and 0.75 of the range, about 38 to 192 at 8 bits, and nothing is
// clamped. Noise of up to 63 therefore still fits 8 bits. The default seed makes the picture
// repeatable.
Picture& Picture::Paint(int bits, int noise) {
  std::minstd_rand random;
  for (size_t c = 0; c < planes_.size(); ++c) {
    for (uint32_t i = 0; i < widths_[c] * height_; ++i) {
      const uint32_t x = i % widths_[c], y = i / widths_[c];
      const double wave = std::sin(x / 19.0 + y / 23.0 + static_cast<double>(c));
      Set(c, x, y,
          static_cast<int>((0.45 + 0.3 * wave) * (1 << bits)) +
              static_cast<int>(random() % (noise + 1)));
    }
  }
  return *this;
}

int Picture::At(size_t c, uint32_t x, uint32_t y) const {
  // Only type_ bytes are copied, so the rest must already be zero. They land in the low end of the
  // int on a little-endian machine, on which Set relies too.
  int value = 0;
  std::memcpy(&value, &planes_[c][(y * widths_[c] + x) * type_], type_);
  return value;
}

void Picture::Set(size_t c, uint32_t x, uint32_t y, int value) {
  std::memcpy(&planes_[c][(y * widths_[c] + x) * type_], &value, type_);
}

// Walks this picture's dimensions, so the other one must have at least the same components and
// size.
int Picture::MaxDifference(const Picture& other) const {
  int largest = 0;
  for (size_t c = 0; c < planes_.size(); ++c) {
    for (uint32_t i = 0; i < widths_[c] * height_; ++i) {
      const uint32_t x = i % widths_[c], y = i / widths_[c];
      largest = std::max(largest, std::abs(At(c, x, y) - other.At(c, x, y)));
    }
  }
  return largest;
}

// The picture comes from the hook's data pointer. The component number is read from a fixed
// position in the list, whereas the answers go to the items found by tag. The address is that of
// the whole plane, whatever part is asked for.
JPG_Hook::Word Picture::Serve(JPG_Hook* hook, JPG_TagItem* tags) {
  constexpr int kComponentItem = 16;
  auto& picture = *static_cast<Picture*>(hook->data);
  const size_t c = tags[kComponentItem].payload.value;
  const auto set = [tags](uint32_t tag, uint32_t value) {
    tags->FindTagItem(tag)->payload.value = static_cast<int32_t>(value);
  };
  tags->FindTagItem(BitmapTagBase)->payload.pointer = picture.planes_[c].data();
  set(BitmapTagWidth, picture.widths_[c]);
  set(BitmapTagHeight, picture.offered_rows_);
  set(BitmapTagBytesPerRow, picture.widths_[c] * picture.type_);
  set(BitmapTagBytesPerPixel, picture.type_);
  set(BitmapTagPixelType, picture.type_);
  return 0;
}

template <typename Work>
void Picture::WithHook(uint32_t rows, Work work) {
  // Serve reports this figure as the height, so it must be set before the work starts. The
  // attached pictures have their own copy, which must agree.
  offered_rows_ = std::min(rows, height_);
  if (alpha) alpha->offered_rows_ = offered_rows_;
  if (ldr) ldr->offered_rows_ = offered_rows_;
  const JPG_Hook serve(Serve, this), serve_alpha(Serve, alpha), serve_ldr(Serve, ldr);
  // A fourth component has no hook of its own, and gets the defaults.
  const auto width = static_cast<int32_t>(widths_.back());
  // With four components TagNoOp lets the list run on to the defaults, which describe the last
  // plane. Otherwise TagListEnd stops it there. The list and the hooks are locals, so the work
  // must be done with them when it returns.
  const JPG_TagItem tags[] = {{BitmapTagDataHook0, &serve},
                              {BitmapTagDataHook1, &serve},
                              {BitmapTagDataHook2, &serve},
                              {BitmapTagAlphaHook, alpha ? &serve_alpha : nullptr},
                              {BitmapTagLDRHook, ldr ? &serve_ldr : nullptr},
                              {planes_.size() == 4 ? TagNoOp : TagListEnd, 0},
                              {BitmapTagBase, planes_.back().data()},
                              {BitmapTagWidth, width},
                              {BitmapTagHeight, static_cast<int32_t>(offered_rows_)},
                              {BitmapTagBytesPerRow, width * type_},
                              {BitmapTagBytesPerPixel, type_},
                              {BitmapTagPixelType, type_},
                              {TagListEnd, 0}};
  BitMapHook hook(tags);
  work(&hook);
}

void Picture::EncodeInto(Image& image, uint32_t rows) {
  const RectangleRequest request = RequestOf(image);
  WithHook(rows, [&](BitMapHook* hook) { image.EncodeRegion(hook, &request); });
}

void Picture::EncodeInto(BitmapCtrl& buffer, RectAngle<int32_t> region) {
  // The buffer needs the user data before it can encode the region, and gives them back
  // afterwards.
  WithHook(height_, [&](BitMapHook* hook) {
    buffer.CropEncodingRegion(region, nullptr);
    buffer.RequestUserDataForEncoding(hook, region, false);
    buffer.EncodeRegion(region);
    buffer.ReleaseUserDataFromEncoding(hook, region, false);
  });
}

void Picture::DecodeFrom(Image& image, const std::vector<JPG_TagItem>& tags, uint32_t rows) {
  const RectangleRequest request = RequestOf(image, tags);
  WithHook(rows, [&](BitMapHook* hook) { image.ReconstructRegion(hook, &request); });
}

void Picture::DecodeFrom(BitmapCtrl& buffer, const RectangleRequest& request) {
  WithHook(height_, [&](BitMapHook* hook) {
    // A copy of the rectangle is passed along, as the request itself is const.
    RectAngle<int32_t> region = request.RectangleOf();
    buffer.RequestUserDataForDecoding(hook, region, &request, false);
    buffer.ReconstructRegion(region, &request);
    buffer.ReleaseUserDataFromDecoding(hook, &request, false);
  });
}

// The list has no end tag, so it can be extended; RequestOf adds the end.
std::vector<JPG_TagItem> Within(const RectAngle<int32_t>& rect) {
  return {{RegionTagMinX, rect.min_x},
          {RegionTagMinY, rect.min_y},
          {RegionTagMaxX, rect.max_x},
          {RegionTagMaxY, rect.max_y}};
}

RectangleRequest RequestOf(const Image& image, std::vector<JPG_TagItem> tags) {
  // The list is taken by value, so the caller's own stays without the terminator that parsing
  // needs.
  tags.emplace_back(TagListEnd, 0);
  RectangleRequest request;
  request.ParseTags(tags.data(), &image);
  return request;
}

}  // namespace vorkel::test
