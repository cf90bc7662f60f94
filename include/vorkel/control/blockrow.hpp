#pragma once

#include <cstdint>

#include "vorkel/tools/object.hpp"

namespace vorkel {

class QuantizedRow;

// A row of 8x8 blocks in a chain. Exists for int32_t and float.
template <typename T>
class BlockRow : public JKeeper {
 public:
  explicit BlockRow(Environ* env) : JKeeper(env), values_(env) {}

  // Blocks of zeros for this many samples across. A row keeps its first width.
  void AllocateRow(uint32_t samples);
  // In blocks.
  uint32_t WidthOf() const { return static_cast<uint32_t>(values_.size() / 64); }
  // Raises ErrorOutOfRange beyond the width.
  T* BlockAt(uint32_t index);

  QuantizedRow* NextOf() const { return next_; }
  QuantizedRow*& NextOf() { return next_; }
  void TagOn(QuantizedRow* row) { next_ = row; }

 private:
  EnvVector<T> values_;
  QuantizedRow* next_ = nullptr;
};

// Quantised coefficients, or residual samples.
class QuantizedRow : public BlockRow<int32_t> {
 public:
  using BlockRow::BlockRow;
};

}  // namespace vorkel
