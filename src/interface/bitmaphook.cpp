/*
 * Asks client hooks for bitmap memory and tells them when it is no longer needed. A request writes
 * the default bitmap and the wanted rectangle into a tag list, calls the hook, and reads the
 * possibly changed list back as the bitmap to use. A release sends that bitmap back through the
 * same kind of list. Data and alpha calls share one list while LDR calls have their own, so a list
 * only holds the latest call, and callers keep the ImageBitMap instead.
 */
#include "vorkel/interface/bitmaphook.hpp"

#include <algorithm>

#include "vorkel/marker/component.hpp"

namespace vorkel {
namespace {

// What a call-out is about.
struct Subject {
  // The defaults describe an empty subject, which is what the lists hold before the first call.
  uint8_t pixel_type = 0;
  RectAngle<int32_t> rect{};
  RectAngle<int32_t> subsampled{};
  int32_t component = 0;
  bool alpha = false;
};

Subject SubjectOf(uint8_t pixel_type, const RectAngle<int32_t>& rect, const Component& component,
                  bool alpha) {
  return {pixel_type, rect, component.Subsampled(rect), component.IndexOf(), alpha};
}

// Rewrites the whole list for each call, since a hook may have changed tags or values in the last
// one. The order is fixed: ReadAnswer takes base, width, height, bytes per row, bytes per pixel
// and pixel type from positions 1 to 6 and the user data from position 9. An entry inserted before
// one of these would shift them all. The component index sits in a TagNoOp entry, so a hook has to
// find it by position, at 16.
void WriteList(JPG_TagItem* list, int32_t action, const ImageBitMap& bitmap,
               const Subject& subject) {
  const JPG_TagItem items[BitMapHook::kListLength] = {
      {BitmapTagAction, action},
      {BitmapTagBase, bitmap.base},
      {BitmapTagWidth, static_cast<int32_t>(bitmap.width)},
      {BitmapTagHeight, static_cast<int32_t>(bitmap.height)},
      {BitmapTagBytesPerRow, bitmap.bytes_per_row},
      {BitmapTagBytesPerPixel, bitmap.bytes_per_pixel},
      {BitmapTagPixelType, subject.pixel_type},
      {BitmapTagSpare21, 0},
      {BitmapTagSpare20, 0},
      {BitmapTagUserData, bitmap.user_data},
      {BitmapTagMinX, subject.rect.min_x},
      {BitmapTagMinY, subject.rect.min_y},
      {BitmapTagMaxX, subject.rect.max_x},
      {BitmapTagMaxY, subject.rect.max_y},
      {BitmapTagAlpha, subject.alpha},
      {TagNoOp, 0},
      {TagNoOp, subject.component},
      {BitmapTagSubMinX, subject.subsampled.min_x},
      {BitmapTagSubMinY, subject.subsampled.min_y},
      {BitmapTagSubMaxX, subject.subsampled.max_x},
      {BitmapTagSubMaxY, subject.subsampled.max_y},
      {BitmapTagSpare1C, 0},
      {BitmapTagSpare1D, 0},
      {TagListEnd, 0}};
  std::copy_n(items, BitMapHook::kListLength, list);
}

// Reads by position, whatever the hook did to the tags.
ImageBitMap ReadAnswer(const JPG_TagItem* list) {
  // The casts narrow what the hook wrote: the bytes per pixel keep 8 signed bits and the pixel
  // type 8 unsigned ones.
  return {.width = static_cast<uint32_t>(list[2].payload.value),
          .height = static_cast<uint32_t>(list[3].payload.value),
          .bytes_per_pixel = static_cast<int8_t>(list[5].payload.value),
          .pixel_type = static_cast<uint8_t>(list[6].payload.value),
          .bytes_per_row = list[4].payload.value,
          .base = list[1].payload.pointer,
          .user_data = list[9].payload.pointer};
}

}  // namespace

// The lists are filled before the tags are parsed, so they start with the built-in defaults.
// Nothing is lost by that, as each request writes the parsed ones.
BitMapHook::BitMapHook(const JPG_TagItem* tags) {
  InitHookTags(data_list_.data());
  InitHookTags(ldr_list_.data());
  ParseTags(tags);
}

void BitMapHook::InitHookTags(JPG_TagItem* list) {
  WriteList(list, BitmapActionRequest, defaults_, Subject{});
}

// Collects the default bitmap and the hooks. Other tags are ignored, and if a tag occurs twice the
// later one wins.
void BitMapHook::ParseTags(const JPG_TagItem* tags) {
  for (const auto& [tag, payload] : TagList(tags)) {
    switch (tag) {
      case BitmapTagBase:
        defaults_.base = payload.pointer;
        break;
      case BitmapTagWidth:
        defaults_.width = static_cast<uint32_t>(payload.value);
        break;
      case BitmapTagHeight:
        defaults_.height = static_cast<uint32_t>(payload.value);
        break;
      case BitmapTagBytesPerRow:
        defaults_.bytes_per_row = payload.value;
        break;
      case BitmapTagBytesPerPixel:
        defaults_.bytes_per_pixel = static_cast<int8_t>(payload.value);
        break;
      case BitmapTagPixelType:
        defaults_.pixel_type = static_cast<uint8_t>(payload.value);
        break;
      case BitmapTagUserData:
        defaults_.user_data = payload.pointer;
        break;
      case BitmapTagDataHook0:
        data_hooks_[0] = static_cast<JPG_Hook*>(payload.pointer);
        break;
      case BitmapTagDataHook1:
        data_hooks_[1] = static_cast<JPG_Hook*>(payload.pointer);
        break;
      case BitmapTagDataHook2:
        data_hooks_[2] = static_cast<JPG_Hook*>(payload.pointer);
        break;
      case BitmapTagLDRHook:
        ldr_hook_ = static_cast<JPG_Hook*>(payload.pointer);
        break;
      case BitmapTagAlphaHook:
        alpha_hook_ = static_cast<JPG_Hook*>(payload.pointer);
        break;
    }
  }
}

// The component must not be null, even without a hook, because the subject is built first.
void BitMapHook::Request(JPG_Hook* hook, JPG_TagItem* list, uint8_t pixel_type,
                         const RectAngle<int32_t>& rect, ImageBitMap* bitmap,
                         const Component* component, bool alpha) {
  WriteList(list, BitmapActionRequest, defaults_, SubjectOf(pixel_type, rect, *component, alpha));
  // Without a hook the list still holds the defaults, so they become the answer: a default width
  // of 640 comes back as 640. The hook's return value is not used here.
  if (hook) hook->CallLong(list);
  *bitmap = ReadAnswer(list);
}

int32_t BitMapHook::Release(JPG_Hook* hook, JPG_TagItem* list, uint8_t pixel_type,
                            const RectAngle<int32_t>& rect, ImageBitMap* bitmap,
                            const Component* component, bool alpha) {
  // With no hook there is nobody to tell, and zero is returned.
  if (!hook) return 0;
  // Sends the caller's bitmap rather than the defaults, so the hook gets back the base and user
  // data it answered with. The pixel type comes from the argument, not from the bitmap.
  WriteList(list, BitmapActionRelease, *bitmap, SubjectOf(pixel_type, rect, *component, alpha));
  return hook->CallLong(list);
}

// An index past the end of data_hooks_ gives null, which makes the request fall back to the
// defaults.
JPG_Hook* BitMapHook::DataHookOf(const Component* component) const {
  return component->IndexOf() < data_hooks_.size() ? data_hooks_[component->IndexOf()] : nullptr;
}

void BitMapHook::RequestClientData(const RectAngle<int32_t>& rect, ImageBitMap* bitmap,
                                   const Component* component) {
  Request(DataHookOf(component), data_list_.data(), defaults_.pixel_type, rect, bitmap, component,
          false);
}

int32_t BitMapHook::ReleaseClientData(const RectAngle<int32_t>& rect, ImageBitMap* bitmap,
                                      const Component* component) {
  return Release(DataHookOf(component), data_list_.data(), defaults_.pixel_type, rect, bitmap,
                 component, false);
}

void BitMapHook::RequestClientAlpha(const RectAngle<int32_t>& rect, ImageBitMap* bitmap,
                                    const Component* component) {
  // Reuses the list of the data calls. That works because the answer has been copied into the
  // bitmap before the next call overwrites the list.
  Request(alpha_hook_, data_list_.data(), defaults_.pixel_type, rect, bitmap, component, true);
}

int32_t BitMapHook::ReleaseClientAlpha(const RectAngle<int32_t>& rect, ImageBitMap* bitmap,
                                       const Component* component) {
  return Release(alpha_hook_, data_list_.data(), defaults_.pixel_type, rect, bitmap, component,
                 true);
}

void BitMapHook::RequestLDRData(const RectAngle<int32_t>& rect, ImageBitMap* bitmap,
                                const Component* component) {
  // The request names PixelTypeU8 whatever the default pixel type is, while the other bitmap
  // fields still start from the defaults.
  Request(ldr_hook_, ldr_list_.data(), PixelTypeU8, rect, bitmap, component, false);
}

int32_t BitMapHook::ReleaseLDRData(const RectAngle<int32_t>& rect, ImageBitMap* bitmap,
                                   const Component* component) {
  return Release(ldr_hook_, ldr_list_.data(), PixelTypeU8, rect, bitmap, component, false);
}

bool BitMapHook::providesLDRImage() const { return ldr_hook_ != nullptr; }

}  // namespace vorkel
