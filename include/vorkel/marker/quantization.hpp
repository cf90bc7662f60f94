#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "vorkel/io/bytestream.hpp"

namespace vorkel {

// The step sizes of the 64 coefficients of a block, in row-major order.
class QuantizationTable : public JKeeper {
 public:
  explicit QuantizationTable(Environ* env) : JKeeper(env) {}

  void DefineBucketSizes(const uint16_t* sizes) {
    std::copy_n(sizes, deltas_.size(), deltas_.begin());
  }
  const uint16_t* DeltasOf() const { return deltas_.data(); }

 private:
  std::array<uint16_t, 64> deltas_{};
};

// The four quantisation tables of the DQT segment.
class Quantization : public JKeeper {
 public:
  explicit Quantization(Environ* env) : JKeeper(env) {}

  // Both start with the length.
  void ParseMarker(ByteStream* stream);
  void WriteMarker(ByteStream* stream) const;

  // Null while undefined. Raises ErrorOutOfRange for an index above 3.
  vorkel::QuantizationTable* QuantizationTable(uint8_t index) const;

  // Makes table 0, and with `color` table 1, for a quality from 1 to 100: `hdr_quality` for a
  // residual, else `quality`. The matrix type is 0 for the tables of ITU-T T.81, 1 for flat ones, 2
  // to 8 for others built in, and -1 for the 64 entries given.
  void InitDefaultTables(uint8_t quality, uint8_t hdr_quality, bool color, bool, bool residual,
                         bool doubled, int matrix_type, uint8_t precision,
                         const int32_t* custom_luma, const int32_t* custom_chroma);

 private:
  void Define(int index, const std::array<uint16_t, 64>& deltas);

  std::array<std::unique_ptr<vorkel::QuantizationTable>, 4> tables_;
};

}  // namespace vorkel
