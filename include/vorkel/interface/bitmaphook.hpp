#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vorkel/interface/imagebitmap.hpp"
#include "vorkel/tools/hook.hpp"
#include "vorkel/tools/rectangle.hpp"
#include "vorkel/tools/tagitem.hpp"

namespace vorkel {

// The fields of an ImageBitMap: the defaults when a BitMapHook is set up, and the client's answer
// to a request.
inline constexpr uint32_t BitmapTagBase = 0x80000401;
inline constexpr uint32_t BitmapTagWidth = 0x80000402;
inline constexpr uint32_t BitmapTagHeight = 0x80000403;
inline constexpr uint32_t BitmapTagBytesPerRow = 0x80000404;
inline constexpr uint32_t BitmapTagBytesPerPixel = 0x80000405;
inline constexpr uint32_t BitmapTagPixelType = 0x80000406;
inline constexpr uint32_t BitmapTagUserData = 0x80000440;
// Further items of a call-out. The Sub items are the rectangle in the component's own resolution.
inline constexpr uint32_t BitmapTagMinX = 0x80000410;
inline constexpr uint32_t BitmapTagMinY = 0x80000411;
inline constexpr uint32_t BitmapTagMaxX = 0x80000412;
inline constexpr uint32_t BitmapTagMaxY = 0x80000413;
inline constexpr uint32_t BitmapTagSubMinX = 0x80000418;
inline constexpr uint32_t BitmapTagSubMinY = 0x80000419;
inline constexpr uint32_t BitmapTagSubMaxX = 0x8000041A;
inline constexpr uint32_t BitmapTagSubMaxY = 0x8000041B;
inline constexpr uint32_t BitmapTagSpare1C = 0x8000041C;
inline constexpr uint32_t BitmapTagSpare1D = 0x8000041D;
inline constexpr uint32_t BitmapTagAlpha = 0x8000041E;
inline constexpr uint32_t BitmapTagSpare20 = 0x80000420;
inline constexpr uint32_t BitmapTagSpare21 = 0x80000421;
inline constexpr uint32_t BitmapTagAction = 0x80000441;
// The call-outs, each a JPG_Hook*.
inline constexpr uint32_t BitmapTagDataHook0 = 0x80000501;
inline constexpr uint32_t BitmapTagLDRHook = 0x80000502;
inline constexpr uint32_t BitmapTagAlphaHook = 0x80000503;
inline constexpr uint32_t BitmapTagDataHook1 = 0x80000504;
inline constexpr uint32_t BitmapTagDataHook2 = 0x80000505;

inline constexpr int32_t BitmapActionRequest = 'R';
inline constexpr int32_t BitmapActionRelease = 'r';

class Component;

// Asks the client where the samples of a rectangle of one component live, and tells it when the
// rectangle is done. The hooks are borrowed.
class BitMapHook {
 public:
  // The items of a call-out list, its end included. Their order is fixed: the component's index is
  // the payload of the 17th, a TagNoOp, and can only be found by position.
  static constexpr size_t kListLength = 24;

  explicit BitMapHook(const JPG_TagItem* tags);

  // Takes over the defaults and hooks that the list names. Later items override earlier ones.
  void ParseTags(const JPG_TagItem* tags);
  // Lays out a call-out list of kListLength items.
  void InitHookTags(JPG_TagItem* list);

  // Offers the defaults to the hook, if there is one, and fills the bitmap with what it left.
  void Request(JPG_Hook* hook, JPG_TagItem* list, uint8_t pixel_type,
               const RectAngle<int32_t>& rect, ImageBitMap* bitmap, const Component* component,
               bool alpha);
  // Hands the bitmap back, unchanged. Returns the hook's result, or 0 without a hook.
  int32_t Release(JPG_Hook* hook, JPG_TagItem* list, uint8_t pixel_type,
                  const RectAngle<int32_t>& rect, ImageBitMap* bitmap, const Component* component,
                  bool alpha);

  // Only components 0 to 2 can have a data hook; the others get the defaults.
  void RequestClientData(const RectAngle<int32_t>& rect, ImageBitMap* bitmap,
                         const Component* component);
  int32_t ReleaseClientData(const RectAngle<int32_t>& rect, ImageBitMap* bitmap,
                            const Component* component);

  void RequestClientAlpha(const RectAngle<int32_t>& rect, ImageBitMap* bitmap,
                          const Component* component);
  int32_t ReleaseClientAlpha(const RectAngle<int32_t>& rect, ImageBitMap* bitmap,
                             const Component* component);

  // The 8-bit low-dynamic-range image that an encoder may be given beside the full one.
  void RequestLDRData(const RectAngle<int32_t>& rect, ImageBitMap* bitmap,
                      const Component* component);
  int32_t ReleaseLDRData(const RectAngle<int32_t>& rect, ImageBitMap* bitmap,
                         const Component* component);
  bool providesLDRImage() const;

 private:
  JPG_Hook* DataHookOf(const Component* component) const;

  std::array<JPG_Hook*, 3> data_hooks_{};
  JPG_Hook* ldr_hook_ = nullptr;
  JPG_Hook* alpha_hook_ = nullptr;
  ImageBitMap defaults_;
  std::array<JPG_TagItem, kListLength> data_list_;  // also serves the alpha hook
  std::array<JPG_TagItem, kListLength> ldr_list_;
};

}  // namespace vorkel
