// Exchanging rectangles of pixels with the client.

#include "tools/report.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/codestream/rectanglerequest.hpp"
#include "vorkel/control/bitmapctrl.hpp"

namespace vorkel {
namespace {

// Moves rectangles of pixels between the client's hook and the buffers of the image, in
// ReconstructRegion for decoding and in EncodeRegion for encoding. Both crop the region, request
// the client's memory, process the region and release the memory. An alpha channel that takes part
// goes through the same steps on the same rectangle. The last methods report how far the buffers
// have come.
constexpr char kSource[] = "codestream/image";

// The alpha channel has component 0 only, while the client's choice of components is meant for the
// image. The request itself stays unchanged.
RectangleRequest FirstComponentOnly(const RectangleRequest& request) {
  RectangleRequest copy(request);
  copy.SelectComponents(0, 0);
  return copy;
}

}  // namespace

// Null if the alpha channel takes no part in the request.
BitmapCtrl* Image::AlphaBufferFor(const RectangleRequest& request, const char* object) const {
  if (!alpha_ || !request.includesAlpha()) return nullptr;
  // An alpha channel that exists but has no buffer yet is an error, not a reason to leave it out
  // silently.
  if (!alpha_->buffer_) {
    Fail(ErrorNotDefined, object, "alpha channel not loaded, or not yet available");
  }
  return alpha_->buffer_.get();
}

void Image::ReconstructRegion(BitMapHook* hook, const RectangleRequest* request) {
  constexpr const char* kObject = "Image::ReconstructRegion";
  if (!buffer_) Fail(ErrorNotDefined, kObject, "no image loaded that could be reconstructed");
  // Looked up before the hook is called, so a missing alpha buffer fails while no client memory is
  // held.
  BitmapCtrl* alpha = AlphaBufferFor(*request, kObject);
  const RectangleRequest for_image(*request), for_alpha = FirstComponentOnly(*request);

  RectAngle<int> region = request->RectangleOf();
  // Both buffers crop the same rectangle in turn, so the later steps work on what is left after
  // both.
  buffer_->CropDecodingRegion(region, &for_image);
  if (alpha) alpha->CropDecodingRegion(region, &for_alpha);
  buffer_->RequestUserDataForDecoding(hook, region, &for_image, false);
  if (alpha) alpha->RequestUserDataForDecoding(hook, region, &for_alpha, true);
  // An empty region is still requested and released, so the client sees its calls in pairs.
  if (!region.IsEmpty()) {
    buffer_->ReconstructRegion(region, &for_image);
    if (alpha) alpha->ReconstructRegion(region, &for_alpha);
  }
  // Released in the reverse order of the requests, and only after both buffers are done.
  if (alpha) alpha->ReleaseUserDataFromDecoding(hook, &for_alpha, true);
  buffer_->ReleaseUserDataFromDecoding(hook, &for_image, false);
}

void Image::EncodeRegion(BitMapHook* hook, const RectangleRequest* request) {
  constexpr const char* kObject = "Image::EncodeRegion";
  if (!buffer_) {
    Fail(ErrorNotDefined, kObject, "no image constructed into which data could be loaded");
  }
  BitmapCtrl* alpha = AlphaBufferFor(*request, kObject);
  const RectangleRequest for_alpha = FirstComponentOnly(*request);

  // Cropping moves the top up to the first row that is still missing.
  RectAngle<int> region = {0, INT32_MAX, INT32_MAX, INT32_MAX};
  buffer_->CropEncodingRegion(region, request);
  // Starts from the rectangle that the image buffer has left, so both load the same rows.
  if (alpha) alpha->CropEncodingRegion(region, &for_alpha);
  buffer_->RequestUserDataForEncoding(hook, region, false);
  if (alpha) alpha->RequestUserDataForEncoding(hook, region, true);
  if (!region.IsEmpty()) {
    buffer_->EncodeRegion(region);
    if (alpha) alpha->EncodeRegion(region);
  }
  if (alpha) alpha->ReleaseUserDataFromEncoding(hook, region, true);
  buffer_->ReleaseUserDataFromEncoding(hook, region, false);
}

uint32_t Image::BufferedLines(const RectangleRequest* request) const {
  return buffer_ ? buffer_->BufferedLines(request) : 0;
}

bool Image::isNextMCULineReady() const { return buffer_ && buffer_->isNextMCULineReady(); }

// An alpha channel counts as well: one without a buffer is incomplete, and so is the image then.
bool Image::isImageComplete() const {
  return buffer_ && (!alpha_ || alpha_->isImageComplete()) && buffer_->isImageComplete();
}

}  // namespace vorkel
