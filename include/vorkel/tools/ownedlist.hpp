#pragma once

#include <cstdint>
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
    while (head_) delete std::exchange(head_, std::as_const(*head_).NextOf());
  }

 private:
  T* head_ = nullptr;
};

// Finds the nodes of a chain by number. It goes on from the last one found, so working down the
// chain costs a step a node. The chain may grow but must not shrink; NextOf must give the link.
template <typename T>
class ListCursor {
 public:
  // The cell for this node. Calls provide(cell) to make those that are missing in front of it.
  template <typename Provide>
  T*& Reach(T*& head, uint32_t number, Provide provide) {
    if (!cell_ || number < number_) {
      cell_ = &head;
      number_ = 0;
    }
    for (; number_ < number; ++number_) {
      if (!*cell_) provide(*cell_);
      if (!*cell_) break;
      cell_ = &(*cell_)->NextOf();
    }
    return *cell_;
  }

  // Null if the chain is shorter.
  T* Find(T*& head, uint32_t number) {
    return Reach(head, number, [](T*&) {});
  }

 private:
  T** cell_ = nullptr;
  uint32_t number_ = 0;
};

}  // namespace vorkel
