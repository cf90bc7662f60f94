/*
 * Finds curve and matrix boxes across two linked lists and picks indices for new ones. Lookups,
 * allocation and uniqueness tests all run through the Find template, which walks the lists in
 * order and stops at the first box of the wanted class that passes a test. Allocation and
 * uniqueness use tests that gather a maximum or a count on the way. No result is cached, so an
 * answer holds only until the lists change.
 */
#include "vorkel/boxes/namespace.hpp"

#include <algorithm>

#include "tools/report.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "boxes/namespace";
constexpr int kMaxIndex = 15;

using Lists = std::array<Box**, 2>;

// -1 for a box that is not defined.
int IndexOf(const ToneMapperBox& box) { return box.isDefined() ? box.TableDestinationOf() : -1; }
// An id of zero marks a matrix without a definition. It becomes -1, which no uint8_t index can
// equal.
int IndexOf(const MatrixBox& box) { return box.IdOf() != 0 ? box.IdOf() : -1; }

// The first box of kind T that passes the test.
template <typename T, typename Test>
T* Find(const Lists& lists, Test test) {
  for (Box** list : lists) {
    // A slot may hold no list and then counts as empty. The head is read through the pointer at
    // each call, so boxes put in front later are found too.
    for (Box& box : Chain(list ? *list : nullptr)) {
      auto* candidate = dynamic_cast<T*>(&box);
      if (candidate && test(*candidate)) return candidate;
    }
  }
  return nullptr;
}

// The test always returns false, so Find visits every box. The result is one above the highest
// index in use and never below least; gaps stay unused: 0 and 5 taken give 6. Undefined boxes add
// -1 + 1 = 0 and change nothing.
template <typename T>
int FirstFreeIndex(const Lists& lists, int least) {
  Find<T>(lists, [&](const T& box) {
    least = std::max(least, IndexOf(box) + 1);
    return false;
  });
  return least;
}

// The count starts anew for each list, so the same index once in both lists is still unique, and
// so is an index that no box has. Find stops at the second match within one list.
template <typename T>
bool isUnique(const Lists& lists, int index) {
  return std::ranges::none_of(lists, [index](Box** list) {
    int count = 0;
    return Find<T>({list}, [&](const T& box) { return IndexOf(box) == index && ++count == 2; }) !=
           nullptr;
  });
}

}  // namespace

ToneMapperBox* NameSpace::FindNonlinearity(uint8_t index) const {
  return Find<ToneMapperBox>(lists_, [=](const auto& box) { return IndexOf(box) == index; });
}

// CompareCurve looks only at the parameters that the curve type uses, so the others may differ.
ParametricToneMappingBox* NameSpace::FindNonlinearity(CurveType type, uint8_t e, float p0, float p1,
                                                      float p2, float p3) const {
  return Find<ParametricToneMappingBox>(
      lists_, [=](const auto& box) { return box.CompareCurve(type, e, p0, p1, p2, p3); });
}

MatrixBox* NameSpace::FindMatrix(uint8_t id) const {
  return Find<MatrixBox>(lists_, [=](const auto& box) { return IndexOf(box) == id; });
}

uint8_t NameSpace::AllocateNonlinearityID() const {
  const int index = FirstFreeIndex<ToneMapperBox>(lists_, 0);
  // Tested as an int before the narrowing. Once 15 is taken the result is 16 and the request
  // fails, even if a lower index is free.
  if (index > kMaxIndex) {
    Fail(ErrorOutOfRange, "NameSpace::AllocateNonlinearityID",
         "cannot create more than 16 nonlinear point transformations");
  }
  return static_cast<uint8_t>(index);
}

uint8_t NameSpace::AllocateMatrixID() const {
  const int id = FirstFreeIndex<MatrixBox>(lists_, MatrixBox::kFirstId);
  if (id > kMaxIndex) {
    Fail(ErrorOutOfRange, "NameSpace::AllocateMatrixID",
         "cannot create more than 11 linear transformations");
  }
  return static_cast<uint8_t>(id);
}

bool NameSpace::isUniqueNonlinearity(uint8_t index) const {
  return isUnique<ToneMapperBox>(lists_, index);
}

bool NameSpace::isUniqueMatrix(uint8_t id) const { return isUnique<MatrixBox>(lists_, id); }

}  // namespace vorkel
