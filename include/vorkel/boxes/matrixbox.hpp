#pragma once

#include <array>
#include <optional>

#include "vorkel/boxes/box.hpp"

namespace vorkel {

// A 3x3 colour matrix, which a merging specification refers to by its identifier.
class MatrixBox : public Box {
 public:
  static constexpr uint8_t kFirstId = 5;  // lower numbers name the built-in transformations

  // From 5 to 15, or 0 until the box has been parsed or defined.
  uint8_t IdOf() const { return id_; }

 protected:
  using Box::Box;

  uint8_t id_ = 0;
};

// Its entries, row by row: floats, or integers with 13 fractional bits.
template <typename T>
class TransformationBox : public MatrixBox {
 public:
  static constexpr uint32_t kType = std::is_integral_v<T> ? FourCC("MTRX") : FourCC("FTRX");

  TransformationBox(Environ* env, Box*& list) : MatrixBox(env, list, kType) {}

  bool ParseBoxContent(ByteStream* stream, uint64_t size) override;
  bool CreateBoxContent(MemoryStream* stream) override;

  void DefineMatrix(uint8_t id, const T* matrix);
  // Both raise ErrorNotDefined for a box without a matrix.
  const T* MatrixOf() const;
  const T* InverseMatrixOf();
  // Raises ErrorInvalidRequest for a matrix that is singular or nearly so.
  void InvertMatrix();

 private:
  std::array<T, 9> matrix_{};
  std::optional<std::array<T, 9>> inverse_;
};

extern template class TransformationBox<int32_t>;
extern template class TransformationBox<float>;

class LinearTransformationBox : public TransformationBox<int32_t> {
 public:
  using TransformationBox::TransformationBox;
};

class FloatTransformationBox : public TransformationBox<float> {
 public:
  using TransformationBox::TransformationBox;
};

}  // namespace vorkel
