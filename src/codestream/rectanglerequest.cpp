/*
 * Turns a client's tag list into a request that fits the image, and keeps requests in a linked
 * queue by falling priority. Parsing starts from the whole image, lets tags narrow the rectangle
 * and the components, and then settles what depends on several tags. Enqueueing takes the request
 * over: it ends up linked or deleted.
 */
#include "vorkel/codestream/rectanglerequest.hpp"

#include <algorithm>

#include "tools/report.hpp"
#include "vorkel/codestream/image.hpp"

namespace vorkel {

constexpr char kSource[] = "codestream/rectanglerequest";
constexpr char kObject[] = "RectangleRequest::ParseFromTagList";

void RectangleRequest::ParseTags(const JPG_TagItem* tags, const Image* image) {
  const auto width = static_cast<int32_t>(image->WidthOf()),
             height = static_cast<int32_t>(image->HeightOf());
  // The bounds are inclusive, hence the - 1. A height of 0 leaves the lower edge open instead of
  // making the rectangle empty.
  wanted_ = {.rect = {0, 0, width - 1, height != 0 ? height - 1 : INT32_MAX},
             .last = static_cast<uint16_t>(image->DepthOf() - 1)};
  for (const JPG_TagItem& item : TagList(tags)) {
    Apply(image->EnvironOf(), item.tag, item.payload.value);
  }
  // Done after the loop, so that the order of the two tags in the list does not matter.
  if (!wanted_.upsample) wanted_.color_transform = false;
  if (wanted_.rect.IsEmpty()) {
    FailIn(image->EnvironOf(), ErrorInvalidRequest, kObject, "the requested rectangle is empty");
  }
}

void RectangleRequest::Apply(Environ* env, uint32_t tag, int32_t value) {
  const auto edge = [&](const char* reason) {
    if (value < 0) FailIn(env, ErrorOutOfRange, kObject, reason);
    return value;
  };
  const auto component = [&](const char* reason) {
    if (value < 0 || value > UINT16_MAX) FailIn(env, ErrorOutOfRange, kObject, reason);
    return static_cast<uint16_t>(value);
  };
  RectAngle<int32_t>& rect = wanted_.rect;
  switch (tag) {
    case RegionTagMinX:
      // Taking the maximum means that a tag can shrink the rectangle but not widen it: MinX 20
      // followed by MinX 10 stays at 20.
      rect.min_x = std::max(rect.min_x, edge("Rectangle MinX underflow, must be >= 0"));
      break;
    case RegionTagMinY:
      rect.min_y = std::max(rect.min_y, edge("Rectangle MinY underflow, must be >= 0"));
      break;
    case RegionTagMaxX:
      rect.max_x = std::min(rect.max_x, edge("Rectangle MaxX underflow, must be >= 0"));
      break;
    case RegionTagMaxY:
      rect.max_y = std::min(rect.max_y, edge("Rectangle MaxY underflow, must be >= 0"));
      break;
    case RegionTagMinComponent:
      wanted_.first =
          std::max(wanted_.first, component("MinComponent overflow, must be >= 0 && < 65536"));
      break;
    case RegionTagMaxComponent:
      wanted_.last =
          std::min(wanted_.last, component("MaxComponent overflow, must be >= 0 && < 65536"));
      break;
    case RegionTagUpsample:
      wanted_.upsample = value != 0;
      break;
    case RegionTagAlpha:
      wanted_.alpha = value != 0;
      break;
    case RegionTagColorTransform:
      wanted_.color_transform = value != 0;
      break;
  }
}

bool RectangleRequest::Contains(const RectangleRequest* other) const {
  const RectAngle<int32_t>& rect = other->wanted_.rect;
  // The other rectangle lies inside this one exactly if clipping it to this one changes nothing.
  return wanted_.rect.Intersected(rect) == rect && other->wanted_.first >= wanted_.first &&
         other->wanted_.last <= wanted_.last;
}

void RectangleRequest::Enqueue(RectangleRequest*& queue) {
  // Stops at the first request of lower priority, so requests of equal priority keep their order
  // of arrival. Holding the address of the link makes the head no special case.
  RectangleRequest** link = &queue;
  while (*link && (*link)->wanted_.priority >= wanted_.priority) link = &(*link)->next_;
  if (*link && (*link)->Contains(this)) {
    // The caller's pointer is dead after this, so it must not be used once the request was
    // enqueued.
    delete this;
  } else {
    next_ = std::exchange(*link, this);
  }
}

}  // namespace vorkel
