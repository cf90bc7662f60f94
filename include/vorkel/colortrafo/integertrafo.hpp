#pragma once

#include <algorithm>
#include <array>

#include "vorkel/colortrafo/colortrafo.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {

// A transformer made of matrices and look-up tables; see MergingSpecBox for the names of the steps.
class IntegerTrafo : public ColorTrafo {
 public:
  // Row by row, with 13 fractional bits.
  using Matrix = std::array<int32_t, 9>;

  static constexpr Matrix kIdentity = {8192, 0, 0, 0, 8192, 0, 0, 0, 8192};
  // ITU-T T.871.
  static constexpr Matrix kYCbCrToRGB = {8192, 0, 11485, 8192, -2819, -5850, 8192, 14516, 0};
  static constexpr Matrix kRGBToYCbCr = {2449, 4809, 934, -1382, -2714, 4096, 4096, -3430, -666};

  // A borrowed table for each component; null skips the step.
  struct TableSet {
    std::array<const int32_t*, 4> tables{};
    uint32_t size = 0;
  };

  // All that is needed in one direction.
  struct Direction {
    Matrix l = kIdentity, r = kIdentity, c = kIdentity;
    TableSet base, residual, residual2;
  };

  IntegerTrafo(Environ* env, int32_t dc, int32_t max, int32_t rdc, int32_t rmax, int32_t odc,
               int32_t omax)
      : ColorTrafo(env, dc, max, rdc, rmax, odc, omax), table_shift_(odc) {
    AllowEncoding(false);
  }

  // Four pointers each, borrowed. These tables must cover the whole range of their step.
  void DefineDecodingTables(const int32_t** tables);
  void DefineResidualDecodingTables(const int32_t** tables);
  void DefineResidual2DecodingTables(const int32_t** tables);
  void DefineEncodingTables(const int32_t** tables);
  void DefineResidualEncodingTables(const int32_t** tables);
  void DefineResidual2EncodingTables(const int32_t** tables);

  // The same for tables of `size` entries: an index beyond them reads the last entry.
  static constexpr uint32_t kWholeRange = UINT32_MAX;
  void DefineDecodingTables(const int32_t* const* tables, uint32_t size) {
    Define(decoding_.base, tables, size);
  }
  void DefineResidualDecodingTables(const int32_t* const* tables, uint32_t size) {
    Define(decoding_.residual, tables, size);
  }
  void DefineResidual2DecodingTables(const int32_t* const* tables, uint32_t size) {
    Define(decoding_.residual2, tables, size);
  }
  void DefineEncodingTables(const int32_t* const* tables, uint32_t size) {
    Define(encoding_.base, tables, size);
  }
  void DefineResidualEncodingTables(const int32_t* const* tables, uint32_t size) {
    Define(encoding_.residual, tables, size);
  }
  void DefineResidual2EncodingTables(const int32_t* const* tables, uint32_t size) {
    Define(encoding_.residual2, tables, size);
  }

  // Nine entries each, which are copied.
  void DefineLTransformation(const int32_t* matrix) { Define(decoding_.l, matrix); }
  void DefineRTransformation(const int32_t* matrix) { Define(decoding_.r, matrix); }
  void DefineCTransformation(const int32_t* matrix) { Define(decoding_.c, matrix); }
  void DefineFwdLTransformation(const int32_t* matrix) {
    Define(encoding_.l, matrix);
    AllowEncoding(true);
  }
  void DefineFwdRTransformation(const int32_t* matrix) { Define(encoding_.r, matrix); }
  void DefineFwdCTransformation(const int32_t* matrix) { Define(encoding_.c, matrix); }

  // What the encoder adds to a difference, beyond the output's DC offset, before its tables.
  void DefineTableShift(int32_t shift) { table_shift_ = WrapAdd(shift, RangesOf().odc); }

  const Direction& DecodingOf() const { return decoding_; }
  const Direction& EncodingOf() const { return encoding_; }
  int32_t TableShiftOf() const { return table_shift_; }

 private:
  static void Define(Matrix& target, const int32_t* matrix) {
    std::copy_n(matrix, target.size(), target.begin());
  }
  static void Define(TableSet& target, const int32_t* const* tables, uint32_t size) {
    target = {{tables[0], tables[1], tables[2], tables[3]}, size};
  }

  Direction decoding_, encoding_;
  int32_t table_shift_;
};

}  // namespace vorkel
