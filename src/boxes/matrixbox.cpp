/*
 * Reads, writes and inverts 3x3 matrices, stored either as fixed point numbers or as floats. One
 * template does the work for both, and Entries supplies what differs: the size of an entry, its
 * coding and the arithmetic. DefineMatrix sets the id and the entries, whether they come from a
 * stream or from a caller. The inverse is computed at the first request and kept until the matrix
 * is defined anew.
 */
#include "vorkel/boxes/matrixbox.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "io/fieldreader.hpp"
#include "tools/report.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

// What the two kinds of entry do differently.
template <typename T>
struct Entries;

// Fixed point with 13 fractional bits: 8192 stands for 1.0.
template <>
struct Entries<int32_t> {
  static constexpr char kSource[] = "boxes/lineartransformationbox";
  static constexpr char kParse[] = "LinearTransformationBox::ParseBoxContent";
  static constexpr char kInvert[] = "LinearTransformationBox::InvertMatrix";
  static constexpr char kDefine[] = "LinearTransformationBox::DefineMatrix";
  static constexpr char kMatrix[] = "LinearTransformationBox::MatrixOf";
  static constexpr int kBytes = 2;
  static constexpr int kFractionalBits = 13;
  static constexpr int32_t kOne = 1 << kFractionalBits;

  // The cast to 16 bits restores the sign: 0xE000 is read as -8192, which is -1.0.
  static int32_t Read(FieldReader& in) { return static_cast<int16_t>(in.Word()); }
  static void Write(ByteStream* stream, int32_t entry) {
    stream->PutWord(static_cast<uint16_t>(entry));
  }

  static std::optional<int32_t> Quotient(int32_t entry, int32_t pivot) {
    // Scaled in 64 bits before dividing, to keep the fractional bits. 8192 by 16384 gives
    // (67108864 + 8192) / 16384 = 4096, which is 0.5.
    const int64_t quotient = (int64_t{entry} * kOne + (pivot >> 1)) / pivot;
    return std::in_range<int32_t>(quotient) ? std::optional(static_cast<int32_t>(quotient))
                                            : std::nullopt;
  }
  // The product has twice the fractional bits, so it is shifted back: 8192 - ((4096 * 8192) >> 13)
  // = 4096, or 1 - 0.5 * 1 = 0.5.
  static int32_t MinusProduct(int32_t entry, int32_t a, int32_t b) {
    return static_cast<int32_t>(entry - ((int64_t{a} * b) >> kFractionalBits));
  }
};

template <>
struct Entries<float> {
  static constexpr char kSource[] = "boxes/floattransformationbox";
  static constexpr char kParse[] = "FloatTransformationBox::ParseBoxContent";
  static constexpr char kInvert[] = "FloatTransformationBox::InvertMatrix";
  static constexpr char kDefine[] = "FloatTransformationBox::DefineMatrix";
  static constexpr char kMatrix[] = "FloatTransformationBox::MatrixOf";
  static constexpr int kBytes = 4;
  static constexpr int kFractionalBits = 0;
  static constexpr float kOne = 1;

  static float Read(FieldReader& in) { return IEEEDecode(in.Long()); }
  static void Write(ByteStream* stream, float entry) { stream->PutLong(IEEEEncode(entry)); }

  // Has a value in every case, so the failure for large entries arises with fixed point only.
  static std::optional<float> Quotient(float entry, float pivot) {
    return static_cast<float>(entry * (1.0 / pivot));
  }
  static float MinusProduct(float entry, double a, double b) {
    return static_cast<float>(std::fma(-a, b, double{entry}));
  }
};

struct Place {
  int row, column;
};

// The largest entry in the rows and columns that have had no pivot; none if they are all 0.
template <typename T>
std::optional<Place> FindPivot(const std::array<T, 9>& matrix, const std::array<bool, 3>& used) {
  std::optional<Place> pivot;
  double largest = 0;
  for (int i = 0; i < 9; ++i) {
    const double size = std::fabs(static_cast<double>(matrix[i]));
    // The strict comparison skips zeros and NaN, and keeps the first of several equally large
    // entries.
    if (used[i / 3] || used[i % 3] || !(size > largest)) continue;
    largest = size;
    pivot = {i / 3, i % 3};
  }
  return pivot;
}

// Clears column `c` of the matrix but for a 1 on the diagonal, and stores in its place that column
// of the inverse. False if an entry grows too large.
template <typename T>
bool Eliminate(std::array<T, 9>& a, int c) {
  // The 1 put in place of the pivot is divided along with the row and so becomes the reciprocal: a
  // pivot of 16384 (2.0) leaves 4096 (0.5).
  const T pivot = std::exchange(a[3 * c + c], Entries<T>::kOne);
  for (int j = 0; j < 3; ++j) {
    const std::optional<T> quotient = Entries<T>::Quotient(a[3 * c + j], pivot);
    if (!quotient) return false;
    a[3 * c + j] = *quotient;
  }
  for (int i = 0; i < 3; ++i) {
    if (i == c) continue;
    // With the factor taken out and 0 put in, the loop below leaves the entry of the inverse in
    // this column.
    const T factor = std::exchange(a[3 * i + c], T{0});
    for (int j = 0; j < 3; ++j) {
      a[3 * i + j] = Entries<T>::MinusProduct(a[3 * i + j], a[3 * c + j], factor);
    }
  }
  return true;
}

}  // namespace

template <typename T>
bool TransformationBox<T>::ParseBoxContent(ByteStream* stream, uint64_t size) {
  constexpr const char *kSource = Entries<T>::kSource, *kObject = Entries<T>::kParse;
  // One byte for the id and the fractional bits, then nine entries: 19 bytes for fixed point and
  // 37 for float.
  if (size != 1 + 9 * Entries<T>::kBytes) {
    Fail(ErrorMalformedStream, kObject,
         "malformed JPEG stream, size of the linear transformation box is inccorrect");
  }
  FieldReader in(
      stream, kSource, kObject, ErrorMalformedStream,
      "malformed JPEG stream, unexpected EOF while parsing the linear transformation box");
  const auto [id, fractional_bits] = in.SplitByte();
  if (id < kFirstId) {
    Fail(ErrorMalformedStream, kObject,
         "malformed JPEG stream, the M value of a linear transformation box is out of range");
  }
  if (fractional_bits != Entries<T>::kFractionalBits) {
    Fail(ErrorMalformedStream, kObject,
         "malformed JPEG stream, the t value of a linear transformation box is invalid");
  }
  T matrix[9];
  for (T& entry : matrix) entry = Entries<T>::Read(in);
  DefineMatrix(id, matrix);
  return true;
}

template <typename T>
bool TransformationBox<T>::CreateBoxContent(MemoryStream* stream) {
  // An id of 0 marks a matrix that has not been defined, and such a box is not written.
  if (id_ == 0) return false;
  stream->PutNibbles(id_, Entries<T>::kFractionalBits);
  for (const T entry : matrix_) Entries<T>::Write(stream, entry);
  return true;
}

template <typename T>
void TransformationBox<T>::DefineMatrix(uint8_t id, const T* matrix) {
  // An id below kFirstId gives a negative difference, which Checked refuses as too large. The
  // upper end is 15 because the id is written as four bits.
  id_ = kFirstId + Checked(id - kFirstId, 15 - kFirstId, Entries<T>::kDefine, Entries<T>::kSource);
  std::copy_n(matrix, matrix_.size(), matrix_.begin());
  // The stored inverse belongs to the old entries.
  inverse_.reset();
}

template <typename T>
const T* TransformationBox<T>::MatrixOf() const {
  constexpr const char* kSource = Entries<T>::kSource;
  if (id_ == 0) Fail(ErrorNotDefined, Entries<T>::kMatrix, "the matrix has not been defined");
  return matrix_.data();
}

// The pointer stays good only until DefineMatrix is called again. An undefined matrix fails in
// MatrixOf.
template <typename T>
const T* TransformationBox<T>::InverseMatrixOf() {
  if (!inverse_) InvertMatrix();
  return inverse_->data();
}

// Gauss-Jordan elimination with full pivoting.
template <typename T>
void TransformationBox<T>::InvertMatrix() {
  constexpr const char *kSource = Entries<T>::kSource, *kObject = Entries<T>::kInvert;
  std::array<T, 9> a{};
  std::copy_n(MatrixOf(), a.size(), a.begin());
  std::array<bool, 3> used{};
  std::array<Place, 3> pivots{};
  for (Place& pivot : pivots) {
    const std::optional<Place> found = FindPivot(a, used);
    // Only zeros left means that the matrix is singular. Falling back on an entry that has been a
    // pivot before would give a wrong inverse: diag(1, 0, 0) for itself.
    if (!found) {
      Fail(ErrorInvalidRequest, kObject,
           "Invalid decorrelation matrix provided, the matrix is not invertible");
    }
    pivot = *found;
    // The swap below brings the pivot onto the diagonal, so this one flag marks both its row and
    // its column as used.
    used[pivot.column] = true;
    for (int j = 0; j < 3; ++j) std::swap(a[3 * pivot.row + j], a[3 * pivot.column + j]);
    if (!Eliminate(a, pivot.column)) {
      Fail(ErrorInvalidRequest, kObject,
           "Invalid decorrelation matrix provided, the matrix is close to singlar, cannot invert");
    }
  }
  // Swapping rows of a matrix swaps the columns of its inverse, so the swaps are undone on
  // columns, the last one first.
  for (auto pivot = pivots.rbegin(); pivot != pivots.rend(); ++pivot) {
    for (int i = 0; i < 3; ++i) std::swap(a[3 * i + pivot->row], a[3 * i + pivot->column]);
  }
  inverse_ = a;
}

// The member templates are defined in this source file, so both kinds are instantiated here for
// use elsewhere.
template class TransformationBox<int32_t>;
template class TransformationBox<float>;

}  // namespace vorkel
