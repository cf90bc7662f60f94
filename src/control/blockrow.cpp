/*
 * Stores a row of blocks in one flat array, 64 values to a block; a row that already has values
 * keeps its size, and BlockAt refuses an index past the end.
 */
#include "vorkel/control/blockrow.hpp"

#include "tools/report.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {

constexpr char kSource[] = "control/blockrow";

template <typename T>
void BlockRow<T>::AllocateRow(uint32_t samples) {
  if (values_.empty()) values_.resize(size_t{64} * CeilDiv(samples, 8));
}

template <typename T>
T* BlockRow<T>::BlockAt(uint32_t index) {
  if (index >= WidthOf()) Fail(ErrorOutOfRange, "BlockRow::BlockAt", "the row has no such block");
  return &values_[size_t{64} * index];
}

template class BlockRow<int32_t>;
template class BlockRow<float>;

}  // namespace vorkel
