#pragma once

#include <cstdint>

#include "vorkel/tools/object.hpp"
#include "vorkel/tools/rectangle.hpp"

namespace vorkel {

class Image;

// Each of these narrows a request.
inline constexpr uint32_t RegionTagMinX = 0x80000F01;
inline constexpr uint32_t RegionTagMinY = 0x80000F02;
inline constexpr uint32_t RegionTagMaxX = 0x80000F03;
inline constexpr uint32_t RegionTagMaxY = 0x80000F04;
inline constexpr uint32_t RegionTagMinComponent = 0x80000F05;
inline constexpr uint32_t RegionTagMaxComponent = 0x80000F06;
// Switches, all on by default. Without upsampling there is no colour transformation.
inline constexpr uint32_t RegionTagUpsample = 0x80000F08;
inline constexpr uint32_t RegionTagAlpha = 0x80000F16;
inline constexpr uint32_t RegionTagColorTransform = 0x80000600;

// Marks a class whose copies are not mere duplicates.
class Explicit {};

// The part of an image that a client wants.
class RectangleRequest : public Explicit, public JObject {
 public:
  RectangleRequest() = default;
  // The copy is in no queue.
  RectangleRequest(const RectangleRequest& other) : wanted_(other.wanted_) {}
  RectangleRequest& operator=(const RectangleRequest&) = delete;

  // Becomes the whole image, narrowed by the tags.
  void ParseTags(const JPG_TagItem* tags, const Image* image);

  // Goes by the rectangle and the components.
  bool Contains(const RectangleRequest* other) const;
  // Hands a request made by `new (env)` over to a queue in descending priority. It is deleted at
  // once if the request that would follow it contains it.
  void Enqueue(RectangleRequest*& queue);
  RectangleRequest* NextOf() const { return next_; }

  const RectAngle<int32_t>& RectangleOf() const { return wanted_.rect; }
  uint16_t FirstComponentOf() const { return wanted_.first; }
  uint16_t LastComponentOf() const { return wanted_.last; }
  bool includesComponent(uint32_t index) const {
    return index >= wanted_.first && index <= wanted_.last;
  }
  bool includesAlpha() const { return wanted_.alpha; }
  bool wantsUpsampling() const { return wanted_.upsample; }
  bool wantsColorTransform() const { return wanted_.color_transform; }

  void SelectComponents(uint16_t first, uint16_t last) {
    wanted_.first = first;
    wanted_.last = last;
  }
  void SetPriority(int8_t priority) { wanted_.priority = priority; }

 private:
  struct Wanted {
    RectAngle<int32_t> rect{};
    uint16_t first = 0, last = 0;
    int8_t priority = 0;
    bool alpha = true, upsample = true, color_transform = true;
  };

  void Apply(Environ* env, uint32_t tag, int32_t value);

  RectangleRequest* next_ = nullptr;
  Wanted wanted_;
};

}  // namespace vorkel
