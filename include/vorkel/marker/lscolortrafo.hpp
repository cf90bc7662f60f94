#pragma once

#include <cstdint>

#include "vorkel/io/bytestream.hpp"

namespace vorkel {

// The colour transformation of JPEG-LS: the LSE segment with id 13. Each position handles one
// component, correcting it by a weighted sum of the others.
class LSColorTrafo : public JKeeper {
 public:
  static constexpr uint8_t kId = 13;

  explicit LSColorTrafo(Environ* env)
      : JKeeper(env), labels_(env), shifts_(env), centered_(env), matrix_(env) {}

  // Starts behind the id.
  void ParseMarker(ByteStream* stream, uint16_t length);
  // Starts with the length.
  void WriteMarker(ByteStream* stream) const;
  // The reversible transformation of three components, on the second.
  void InstallDefaults(uint8_t precision, uint8_t near);

  size_t ComponentCountOf() const { return count_; }
  uint16_t MaxTransOf() const { return max_trans_; }
  uint16_t NearOf() const { return near_; }
  // An entry for each position.
  const uint8_t* LabelsOf() const { return labels_.data(); }
  const uint8_t* RightShiftOf() const { return shifts_.data(); }
  const uint8_t* CenteredFlagsOf() const { return centered_.data(); }
  // A row for each position, with a weight for each of the other positions.
  const uint16_t* MatrixOf() const { return matrix_.data(); }

 private:
  void ProvidePositions(size_t count);

  uint16_t max_trans_ = 0;
  uint16_t near_ = 0;
  size_t count_ = 0;
  EnvVector<uint8_t> labels_, shifts_, centered_;
  EnvVector<uint16_t> matrix_;
};

}  // namespace vorkel
