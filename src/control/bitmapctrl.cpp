/*
 * Borrows image memory from a client hook, one bitmap slot per component plus an optional LDR
 * slot, for the region being coded. A request fills the slots, the extract methods cut windows out
 * of them, and a release returns the same descriptors to the hook and clears them. The slots of
 * one image share a pixel type, which is settled by the request and dropped again on release.
 * BuildCommon has to run first, because the depth it copies from the frame bounds the component
 * checks.
 */
#include "vorkel/control/bitmapctrl.hpp"

#include <algorithm>

#include "tools/report.hpp"
#include "vorkel/codestream/rectanglerequest.hpp"
#include "vorkel/interface/bitmaphook.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel {

constexpr char kSource[] = "control/bitmapctrl";

BitmapCtrl::BitmapCtrl(Frame* frame) : BufferCtrl(frame->EnvironOf()), frame_(frame) {}

void BitmapCtrl::BuildCommon() {
  if (frame_->DepthOf() > kMaxComponents) {
    Fail(ErrorOutOfRange, "BitmapCtrl::BuildCommon", "image depth must be between 1 and 4");
  }
  width_ = frame_->WidthOf();
  height_ = frame_->HeightOf();
  depth_ = frame_->DepthOf();
  pixel_type_ = 0;
}

uint8_t BitmapCtrl::Checked(uint8_t component) const {
  // The bound is the depth copied by BuildCommon, so with a depth of 3 component 2 passes and
  // component 3 fails.
  if (component >= depth_) Fail(ErrorNotDefined, "BitmapCtrl::Checked", kNotPrepared);
  return component;
}

void BitmapCtrl::ClipToImage(RectAngle<int32_t>& region) const {
  // Rectangle edges are inclusive, so a width of 17 limits max_x to 16. A height of 0 means that
  // it is not known yet, and the region then stays open at the bottom.
  region = region.Intersected({0, 0, static_cast<int32_t>(width_ - 1),
                               height_ != 0 ? static_cast<int32_t>(height_ - 1) : INT32_MAX});
}

void BitmapCtrl::SubsampledRegion(RectAngle<int32_t>& region,
                                  const RectangleRequest* request) const {
  constexpr const char* kObject = "BitmapCtrl::SubsampledRegion";
  // With upsampling the region stays in image coordinates. Without it, the region moves to the
  // grid of one component, which is why a request that spans several components is refused.
  if (request->wantsUpsampling()) return;
  if (request->wantsColorTransform()) {
    Fail(ErrorInvalidRequest, kObject, "cannot color transform non-upsampled data");
  }
  if (request->FirstComponentOf() != request->LastComponentOf()) {
    Fail(ErrorInvalidRequest, kObject,
         "if upsampling is disabled, components can only be reconstructed one by one");
  }
  region =
      frame_->ComponentOf(static_cast<uint8_t>(request->FirstComponentOf()))->Subsampled(region);
}

void BitmapCtrl::RequestUserData(BitMapHook* hook, const RectAngle<int32_t>& region,
                                 uint8_t component, bool alpha) {
  ImageBitMap& bitmap = bitmaps_[Checked(component)];
  if (alpha) {
    hook->RequestClientAlpha(region, &bitmap, frame_->ComponentOf(component));
  } else {
    hook->RequestClientData(region, &bitmap, frame_->ComponentOf(component));
  }
  // The first component that reports a type sets it for the rest. A bitmap whose type is 0 passes
  // the check below.
  if (pixel_type_ == 0) pixel_type_ = bitmap.pixel_type;
  if (bitmap.pixel_type != 0 && bitmap.pixel_type != pixel_type_) {
    // The slot is emptied before failing, so that the rejected descriptor does not stay behind in
    // it.
    bitmap = {};
    Fail(ErrorInvalidRequest, "BitmapCtrl::RequestUserData",
         "pixel types must be consistent across components");
  }
  if (alpha) return;
  // A request that failed before its release leaves the memory of its client here, which that
  // client may have taken back since.
  Forget(ldr_bitmaps_[component]);
  if (hook->providesLDRImage()) {
    has_ldr_ = true;
    hook->RequestLDRData(region, &ldr_bitmaps_[component], frame_->ComponentOf(component));
  }
}

void BitmapCtrl::ReleaseUserData(BitMapHook* hook, const RectAngle<int32_t>& region,
                                 uint8_t component, bool alpha) {
  const Component* subject = frame_->ComponentOf(Checked(component));
  // Only the pass for the image data has an LDR slot to return; the alpha pass must leave it
  // alone.
  if (has_ldr_ && !alpha) {
    hook->ReleaseLDRData(region, &ldr_bitmaps_[component], subject);
    // A later client that supplies no LDR image must not be read from this one's memory.
    Forget(ldr_bitmaps_[component]);
  }
  if (alpha) {
    hook->ReleaseClientAlpha(region, &bitmaps_[component], subject);
  } else {
    hook->ReleaseClientData(region, &bitmaps_[component], subject);
  }
  // The next request may then settle on another pixel type.
  pixel_type_ = 0;
}

void BitmapCtrl::ReleaseUserDataFromEncoding(BitMapHook* hook, const RectAngle<int32_t>& region,
                                             bool alpha) {
  for (uint8_t c = 0; c < depth_; ++c) ReleaseUserData(hook, region, c, alpha);
  ResetBitmaps();
}

void BitmapCtrl::ReleaseUserDataFromDecoding(BitMapHook* hook, const RectangleRequest* request,
                                             bool alpha) {
  for (uint8_t c = 0; c < depth_; ++c) {
    // Only the components named by the request go back to the hook, whereas the reset below
    // empties the slots of all of them.
    if (request->includesComponent(c)) ReleaseUserData(hook, request->RectangleOf(), c, alpha);
  }
  ResetBitmaps();
}

void BitmapCtrl::ResetBitmaps() {
  for (ImageBitMap& bitmap : bitmaps_) Forget(bitmap);
  pixel_type_ = 0;
}

void BitmapCtrl::Forget(ImageBitMap& bitmap) {
  // Width and height survive, and the remaining members return to their defaults. The right side
  // is complete before the assignment, so reading the old size from the same object works.
  bitmap = {.width = bitmap.width, .height = bitmap.height};
}

void BitmapCtrl::ExtractBitmap(ImageBitMap* target, const RectAngle<int32_t>& region,
                               uint8_t component) const {
  target->ExtractBitMap(&BitmapOf(component), region);
}

void BitmapCtrl::ExtractLDRBitmap(ImageBitMap* target, const RectAngle<int32_t>& region,
                                  uint8_t component) const {
  target->ExtractBitMap(&LDRBitmapOf(component), region);
}

}  // namespace vorkel
