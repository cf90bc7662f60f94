#pragma once

#include <cstdint>

#include "vorkel/tools/tagitem.hpp"

namespace vorkel {

// One tag list can carry the scan settings of several frames: each frame adds its own offset to the
// tags, and the plain tags apply wherever it finds none.
class ScanTags {
 public:
  ScanTags(const JPG_TagItem* tags, uint32_t offset) : list_(tags), offset_(offset) {}

  const JPG_TagItem* Find(uint32_t id) const {
    const JPG_TagItem* item = list_.Find(id + offset_);
    return item ? item : list_.Find(id);
  }

  int32_t DataOf(uint32_t id, int32_t fallback = 0) const {
    const JPG_TagItem* item = Find(id);
    return item ? item->payload.value : fallback;
  }

 private:
  TagList list_;
  uint32_t offset_;
};

}  // namespace vorkel
