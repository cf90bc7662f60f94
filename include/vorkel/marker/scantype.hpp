#pragma once

namespace vorkel {

// The coding process of a frame and its scans.
enum ScanType : int {
  HuffmanBaseline = 0,
  HuffmanSequential = 1,
  HuffmanProgressive = 2,
  HuffmanLossless = 3,
  HuffmanDiffSequential = 4,
  HuffmanDiffProgressive = 5,
  HuffmanDiffLossless = 6,
  HierarchicalDHP = 7,
  ArithSequential = 8,
  ArithProgressive = 9,
  ArithLossless = 10,
  ArithDiffSequential = 11,
  ArithDiffProgressive = 12,
  ArithDiffLossless = 13,
  HuffmanResidual = 14,
  ArithResidual = 15,
  HuffmanResidualProgressive = 16,
  ArithResidualProgressive = 17,
  HuffmanResidualB3 = 18,
  ArithResidualBB = 19,
  LSNearLossless = 20,  // the process of every LUT file
};

// A scan type taken apart. All false and kNone for HierarchicalDHP and for unknown values.
struct ScanTraits {
  enum class Mode { kNone, kSequential, kProgressive, kLossless };

  Mode mode = Mode::kNone;
  bool huffman = false;
  bool differential = false;
  bool residual = false;
};

ScanTraits TraitsOf(ScanType type);

}  // namespace vorkel
