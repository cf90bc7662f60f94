#pragma once

#include <array>

#include "vorkel/boxes/matrixbox.hpp"
#include "vorkel/boxes/parametrictonemappingbox.hpp"

namespace vorkel {

// Resolves the indices of tone mappings and matrices: first among the sub-boxes of a merging
// specification, then among the top-level boxes. Boxes that are incomplete or malformed don't
// count.
class NameSpace : public JKeeper {
 public:
  explicit NameSpace(Environ* env) : JKeeper(env) {}

  // Take the cell that holds a list, so that boxes added later are seen.
  void DefinePrimaryLookup(Box** list) { lists_[0] = list; }
  void DefineSecondaryLookup(Box** list) { lists_[1] = list; }

  // Null if there is none.
  ToneMapperBox* FindNonlinearity(uint8_t index) const;
  ParametricToneMappingBox* FindNonlinearity(CurveType type, uint8_t e, float p0, float p1,
                                             float p2, float p3) const;
  MatrixBox* FindMatrix(uint8_t id) const;

  // One above the largest in use.
  uint8_t AllocateNonlinearityID() const;
  uint8_t AllocateMatrixID() const;

  // Each list is counted by itself: a sub-box may hide a top-level box.
  bool isUniqueNonlinearity(uint8_t index) const;
  bool isUniqueMatrix(uint8_t id) const;

 private:
  std::array<Box**, 2> lists_{};
};

}  // namespace vorkel
