#pragma once

#include <cstdint>
#include <utility>

namespace vorkel {

// Base of the elements T of a list in ascending priority; equal priorities keep their order of
// arrival. A list is named by the cell that holds its first element.
template <typename T>
class PriorityQueue {
 public:
  T* NextOf() const { return static_cast<T*>(next_); }

  // The element must be in the list.
  void Remove(T*& head) {
    PriorityQueue* previous = head;
    if (previous == this) {
      head = NextOf();
      return;
    }
    while (previous->next_ != this) previous = previous->next_;
    previous->next_ = next_;
  }

  // Moves all of `other` behind the last element, whatever the priorities.
  static void AttachQueue(T*& head, T*& other) {
    T* const tail = std::exchange(other, nullptr);
    if (PriorityQueue* last = LastUpTo(head, UINT32_MAX)) {
      last->next_ = tail;
    } else {
      head = tail;
    }
  }

 protected:
  PriorityQueue(T*& head, uint32_t priority) : priority_(priority) {
    if (PriorityQueue* previous = LastUpTo(head, priority)) {
      next_ = std::exchange(previous->next_, this);
    } else {
      next_ = std::exchange(head, static_cast<T*>(this));
    }
  }

 private:
  // The element in front of the first one above this priority.
  static PriorityQueue* LastUpTo(PriorityQueue* element, uint32_t priority) {
    PriorityQueue* last = nullptr;
    for (; element && element->priority_ <= priority; element = element->next_) last = element;
    return last;
  }

  PriorityQueue* next_;
  uint32_t priority_;
};

}  // namespace vorkel
