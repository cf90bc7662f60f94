#pragma once

#include <cstdint>

namespace vorkel {

// Control tags steer the walk over a list. Any tag with its top bit set is a parameter.
inline constexpr uint32_t TagListEnd = 0;
inline constexpr uint32_t TagNoOp = 1;
inline constexpr uint32_t TagLink = 2;      // continues in the list pointed to; null ends the walk
inline constexpr uint32_t TagSkipNext = 3;  // passes over this item and the next `value` items

// One item of a parameter list. Look-ups return the first match, so a caller overrides a list by
// putting its own items in front and linking the list behind them.
struct JPG_TagItem {
  union TagContents {
    TagContents() = default;
    explicit TagContents(const void* address) : pointer(const_cast<void*>(address)) {}
    explicit TagContents(int32_t number) : pointer(nullptr) { value = number; }

    void* pointer;
    int32_t value;
  };

  JPG_TagItem() = default;
  JPG_TagItem(uint32_t id, const void* pointer) : tag(id), payload(pointer) {}
  JPG_TagItem(uint32_t id, int32_t value) : tag(id), payload(value) {}

  // The next parameter after this item, or null.
  const JPG_TagItem* NextTagItem() const;
  JPG_TagItem* NextTagItem();

  // The first parameter with this tag from this item on, or null.
  const JPG_TagItem* FindTagItem(uint32_t id) const;
  JPG_TagItem* FindTagItem(uint32_t id);

  int32_t GetTagData(uint32_t id, int32_t fallback = 0) const;
  void* GetTagPtr(uint32_t id, void* fallback = nullptr) const;

  uint32_t tag;
  TagContents payload;
};

// A view of a list that may be null, which is the empty list. Iterates over the parameters.
class TagList {
 public:
  struct Iterator {
    const JPG_TagItem& operator*() const { return *item; }
    void operator++() { item = item->NextTagItem(); }
    bool operator==(const Iterator&) const = default;

    const JPG_TagItem* item;
  };

  explicit TagList(const JPG_TagItem* first) : first_(first) {}

  Iterator begin() const;
  Iterator end() const { return {nullptr}; }

  const JPG_TagItem* Find(uint32_t id) const { return first_ ? first_->FindTagItem(id) : nullptr; }

  int32_t DataOf(uint32_t id, int32_t fallback = 0) const {
    return first_ ? first_->GetTagData(id, fallback) : fallback;
  }

  template <typename T>
  T* PointerOf(uint32_t id) const {
    return first_ ? static_cast<T*>(first_->GetTagPtr(id)) : nullptr;
  }

 private:
  const JPG_TagItem* first_;
};

}  // namespace vorkel
