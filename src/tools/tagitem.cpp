/*
 * Walks tag lists, in which parameters are mixed with control items that end the list, link to
 * another one or skip ahead. SkipControlItems resolves the control items for the iterator and for
 * NextTagItem, and the lookups build on the iterator.
 */
#include "vorkel/tools/tagitem.hpp"

#include <algorithm>
#include <utility>

namespace vorkel {
namespace {

bool isParameter(const JPG_TagItem& item) { return (item.tag >> 31) != 0; }

// The first parameter at or behind this item, or null.
const JPG_TagItem* SkipControlItems(const JPG_TagItem* item) {
  while (item && !isParameter(*item)) {
    switch (item->tag) {
      case TagListEnd:
        return nullptr;
      case TagLink:
        // A null link ends the list through the loop condition.
        item = static_cast<const JPG_TagItem*>(item->payload.pointer);
        break;
      case TagSkipNext:
        // A payload of 2 passes this item and two more; a negative one counts as 0.
        item = item + 1 + std::max(item->payload.value, 0);
        break;
      default:
        ++item;
    }
  }
  return item;
}

}  // namespace

const JPG_TagItem* JPG_TagItem::NextTagItem() const {
  // A parameter is stepped over, but a control item is resolved where it stands, since it may lead
  // to the next parameter.
  return SkipControlItems(isParameter(*this) ? this + 1 : this);
}

JPG_TagItem* JPG_TagItem::NextTagItem() {
  return const_cast<JPG_TagItem*>(std::as_const(*this).NextTagItem());
}

const JPG_TagItem* JPG_TagItem::FindTagItem(uint32_t id) const {
  for (const JPG_TagItem& item : TagList(this)) {
    // The first match wins, so an item in front overrides later ones with the same id.
    if (item.tag == id) return &item;
  }
  return nullptr;
}

JPG_TagItem* JPG_TagItem::FindTagItem(uint32_t id) {
  return const_cast<JPG_TagItem*>(std::as_const(*this).FindTagItem(id));
}

int32_t JPG_TagItem::GetTagData(uint32_t id, int32_t fallback) const {
  const JPG_TagItem* item = FindTagItem(id);
  return item ? item->payload.value : fallback;
}

void* JPG_TagItem::GetTagPtr(uint32_t id, void* fallback) const {
  const JPG_TagItem* item = FindTagItem(id);
  return item ? item->payload.pointer : fallback;
}

TagList::Iterator TagList::begin() const { return {SkipControlItems(first_)}; }

}  // namespace vorkel
