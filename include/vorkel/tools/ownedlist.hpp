#pragma once

#include <utility>

namespace vorkel {

// Walks a chain of nodes linked by NextOf(): `for (Box& box : Chain(head))`.
template <typename T>
class Chain {
 public:
  struct Iterator {
    T& operator*() const { return *node; }
    void operator++() { node = node->NextOf(); }
    bool operator==(const Iterator&) const = default;

    T* node;
  };

  explicit Chain(T* first) : first_(first) {}

  Iterator begin() const { return {first_}; }
  Iterator end() const { return {nullptr}; }

 private:
  T* first_;
};

// Owns such a chain. The nodes hold the links themselves, because the class interface hands out
// link cells for callers to hang new nodes on. Frees in a loop: a chain may be 65535 lines long.
template <typename T>
class OwnedList {
 public:
  OwnedList() = default;
  OwnedList(OwnedList&& other) noexcept : head_(std::exchange(other.head_, nullptr)) {}
  ~OwnedList() { Clear(); }

  // The cell that holds the first node.
  T*& Head() { return head_; }
  T* Head() const { return head_; }

  auto begin() const { return Chain(head_).begin(); }
  auto end() const { return Chain(head_).end(); }

  void Clear() {
    while (head_) delete std::exchange(head_, head_->NextOf());
  }

 private:
  T* head_ = nullptr;
};

}  // namespace vorkel
