#pragma once

#include <array>
#include <cstdint>

#include "vorkel/control/bufferctrl.hpp"
#include "vorkel/interface/imagebitmap.hpp"

namespace vorkel {

class BitMapHook;
class Frame;
class RectangleRequest;

// A buffer that exchanges rectangles of pixels with the client. For each rectangle the image crops
// it, requests the client's bitmaps, has the pixels moved and releases the bitmaps.
class BitmapCtrl : public BufferCtrl {
 public:
  static constexpr uint8_t kMaxComponents = 4;

  explicit BitmapCtrl(Frame* frame);

  void PostImageHeight(uint32_t height) override { height_ = height; }

  // Also moves the top up to the first row that has not been encoded.
  virtual void CropEncodingRegion(RectAngle<int32_t>& region, const RectangleRequest* request) = 0;
  // Also moves the bottom up to the last row that the client supplies.
  virtual void RequestUserDataForEncoding(BitMapHook* hook, RectAngle<int32_t>& region,
                                          bool alpha) = 0;
  virtual void RequestUserDataForDecoding(BitMapHook* hook, RectAngle<int32_t>& region,
                                          const RectangleRequest* request, bool alpha) = 0;
  virtual void EncodeRegion(const RectAngle<int32_t>& region) = 0;
  virtual void ReconstructRegion(const RectAngle<int32_t>& region,
                                 const RectangleRequest* request) = 0;
  // The lines from the top that can be reconstructed.
  virtual uint32_t BufferedLines(const RectangleRequest* request) const = 0;
  // Whether the client has supplied enough for the next row of a scan.
  virtual bool isNextMCULineReady() const = 0;
  virtual void ResetToStartOfImage() = 0;
  virtual bool isImageComplete() const = 0;

  // Takes the geometry from the frame.
  void BuildCommon();

  void ClipToImage(RectAngle<int32_t>& region) const;
  void CropDecodingRegion(RectAngle<int32_t>& region, const RectangleRequest*) const {
    ClipToImage(region);
  }
  // For a request without upsampling, maps the region onto the grid of its one component.
  void SubsampledRegion(RectAngle<int32_t>& region, const RectangleRequest* request) const;

  // With the bitmap of the low-dynamic-range image, if the hook has one.
  void RequestUserData(BitMapHook* hook, const RectAngle<int32_t>& region, uint8_t component,
                       bool alpha);
  void ReleaseUserData(BitMapHook* hook, const RectAngle<int32_t>& region, uint8_t component,
                       bool alpha);
  void ReleaseUserDataFromEncoding(BitMapHook* hook, const RectAngle<int32_t>& region, bool alpha);
  void ReleaseUserDataFromDecoding(BitMapHook* hook, const RectangleRequest* request, bool alpha);
  // Forgets where the client's memory is, but for the LDR image.
  void ResetBitmaps();

  // The part of a component's bitmap within the region.
  void ExtractBitmap(ImageBitMap* target, const RectAngle<int32_t>& region,
                     uint8_t component) const;
  void ExtractLDRBitmap(ImageBitMap* target, const RectAngle<int32_t>& region,
                        uint8_t component) const;
  const ImageBitMap& BitmapOf(uint8_t component) const { return bitmaps_[Checked(component)]; }
  const ImageBitMap& LDRBitmapOf(uint8_t component) const {
    return ldr_bitmaps_[Checked(component)];
  }
  // Of the bitmaps that are requested now; 0 if none has memory.
  uint8_t PixelTypeOf() const { return pixel_type_; }
  // From the first request whose client supplies a low-dynamic-range image on. Its bitmaps lose
  // their memory when they are released.
  bool hasLDRImage() const { return has_ldr_; }

 protected:
  // Raises ErrorNotDefined for a component that BuildCommon has not set up.
  uint8_t Checked(uint8_t component) const;

  Frame* const frame_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;  // 0 while unknown
  uint8_t depth_ = 0;

 private:
  // Keeps the size only.
  static void Forget(ImageBitMap& bitmap);

  std::array<ImageBitMap, kMaxComponents> bitmaps_, ldr_bitmaps_;
  uint8_t pixel_type_ = 0;
  bool has_ldr_ = false;
};

}  // namespace vorkel
