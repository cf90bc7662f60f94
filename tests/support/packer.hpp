#pragma once

#include <array>
#include <string>
#include <vector>

#include "support/bytes.hpp"
#include "vorkel/codestream/cabacencoder.hpp"

namespace vorkel::test {

// Makes compressed LUT files, which the library cannot. It shares only the arithmetic encoder with
// the library: prediction, quantisation and the Golomb parameter are worked out here once more.

struct LutShape {
  std::vector<int> widths = {2970, 2970, 2970};
  int height = 2790;
  std::vector<int> sub_streams = {3, 2, 2, 2, 2};  // an entry for each plane, in every channel
  std::array<int, 5> near = {1, 2, 3, 5, 8};
  int precision = 8;  // or 7 with one plane; less cannot reach every value

  // What tells Vorkellut this shape.
  std::string Options() const;
};

struct PackedLut {
  Bytes file;
  std::vector<Bytes> tables;  // what it decodes to
};

// A table for each channel. Neighbouring columns must differ by less than 128.
PackedLut Pack(const LutShape& shape, const std::vector<Bytes>& tables);

// Slow waves with noise of this amplitude, as the correction tables of a display have.
std::vector<Bytes> MakeTables(const LutShape& shape, int noise);

// Codes one plane into its sub-streams, and replaces it by what a decoder will get.
std::vector<Bytes> PackPlane(Bytes& plane, int width, int sub_streams, int near, int precision);

}  // namespace vorkel::test
