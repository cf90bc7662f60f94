/*
 * Keeps up to four quantization tables, which come either from a DQT marker or from a base matrix
 * scaled by a quality. Both ways end in Define, which creates a table on first use and refills it
 * later. Entries are stored by their place in the block, and only the marker methods go through
 * them in scan order. Whether a table is written in bytes or words is worked out from its largest
 * entry, not stored.
 */
#include "vorkel/marker/quantization.hpp"

#include "io/fieldreader.hpp"
#include "tools/report.hpp"
#include "vorkel/dct/dct.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "marker/quantization";

using Matrix = std::array<int32_t, 64>;

// Constant along each anti-diagonal: the first row as given, then a straight line to `last`.
constexpr Matrix Diagonals(std::array<int32_t, 8> row, int32_t last) {
  Matrix matrix{};
  for (int i = 0; i < 64; ++i) {
    const int frequency = i / 8 + i % 8;
    // For a row ending in 85 and a last value of 418, frequency 8 gives 85 + 333 * 1 / 7 = 132 and
    // frequency 14 gives exactly 418.
    matrix[i] = frequency < 8 ? row[frequency] : row[7] + (last - row[7]) * (frequency - 7) / 7;
  }
  return matrix;
}

// With the last value equal to the end of the row, the lower right half stays flat.
constexpr Matrix Diagonals(std::array<int32_t, 8> row) { return Diagonals(row, row[7]); }

// clang-format off
constexpr Matrix kStandardLuma = {
    16, 11, 10, 16,  24,  40,  51,  61,
    12, 12, 14, 19,  26,  58,  60,  55,
    14, 13, 16, 24,  40,  57,  69,  56,
    14, 17, 22, 29,  51,  87,  80,  62,
    18, 22, 37, 56,  68, 109, 103,  77,
    24, 35, 55, 64,  81, 104, 113,  92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103,  99,
};
constexpr Matrix kStandardChroma = {
    17, 18, 24, 47, 99, 99, 99, 99,
    18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99,
    47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
};
// clang-format on

struct MatrixPair {
  constexpr MatrixPair(const Matrix& both) : luma(both), chroma(both) {}
  constexpr MatrixPair(const Matrix& first, const Matrix& second) : luma(first), chroma(second) {}

  Matrix luma, chroma;
};

// InitDefaultTables uses the caller's matrix_type as the index here, so the order of the rows must
// not change.
constexpr MatrixPair kMatrices[] = {
    {kStandardLuma, kStandardChroma},
    {Diagonals({16, 16, 16, 16, 16, 16, 16, 16})},
    {Diagonals({12, 17, 20, 21, 30, 34, 56, 63}), Diagonals({8, 12, 15, 15, 86, 96, 96, 98})},
    {Diagonals({16, 16, 16, 18, 25, 37, 56, 85}, 418)},
    {Diagonals({9, 10, 12, 14, 27, 32, 51, 62}), Diagonals({9, 10, 17, 19, 62, 89, 91, 97})},
    {Diagonals({10, 12, 14, 19, 26, 38, 57, 86}, 419)},
    {Diagonals({7, 8, 10, 14, 23, 44, 95, 241}, 255)},
    {Diagonals({15, 11, 11, 12, 15, 19, 25, 32})},
    {Diagonals({14, 10, 11, 14, 19, 25, 34, 45})},
};

// In percent.
int64_t ScaleOf(int quality) {
  // 25 gives 200, 50 gives 100, 75 gives 50, and 100 or more gives 0. Zero has its own case
  // because it cannot be a divisor.
  return quality == 0   ? UINT16_MAX
         : quality < 50 ? 5000 / quality
                        : 200 - 2 * std::min(quality, 100);
}

// A single entry above 255 turns the whole table into words.
bool needsWords(const QuantizationTable& table) {
  return *std::max_element(table.DeltasOf(), table.DeltasOf() + 64) > UINT8_MAX;
}

}  // namespace

QuantizationTable* Quantization::QuantizationTable(uint8_t index) const {
  if (index >= tables_.size()) {
    Fail(ErrorOutOfRange, "Quantization::QuantizationTable",
         "the table index must be between 0 and 3");
  }
  // Null for a slot that has not been defined.
  return tables_[index].get();
}

void Quantization::Define(int index, const std::array<uint16_t, 64>& deltas) {
  auto& table = tables_[index];
  // An existing object is refilled, not replaced, so a pointer from the getter outlives a new
  // definition. The index is not checked here; callers keep it below four.
  if (!table) table = MakeOwned<vorkel::QuantizationTable>(EnvironOf(), EnvironOf());
  table->DefineBucketSizes(deltas.data());
}

void Quantization::ParseMarker(ByteStream* stream) {
  constexpr const char* kObject = "Quantization::ParseMarker";
  // The length counts its own two bytes.
  int left = FieldReader(stream, kSource, kObject).Word() - 2;
  if (left < 0) Fail(ErrorMalformedStream, kObject, "DQT marker must be at least two bytes long");

  FieldReader in(stream, kSource, kObject, ErrorMalformedStream, "DQT marker run out of data");
  // One or two leftover bytes cannot hold an entry; they end the loop and fail the check below it.
  while (left > 2) {
    const auto [words, index] = in.SplitByte();
    if (words > 1) {
      Fail(ErrorMalformedStream, kObject, "DQT marker entry type must be either 0 or 1");
    }
    if (index > 3) {
      Fail(ErrorMalformedStream, kObject, "DQT marker target table must be between 0 and 3");
    }
    // An entry takes its head byte and 64 bytes or 128, so 65 or 129. It is taken off before
    // reading, so an entry cannot run past the end of its marker.
    left -= 1 + (64 << words);
    if (left < 0) Fail(ErrorMalformedStream, kObject, "DQT marker contains insufficient data");
    std::array<uint16_t, 64> deltas{};
    for (const int32_t place : DCT::ScanOrder) deltas[place] = words ? in.Word() : in.Byte();
    // Takes effect at once: tables ahead of a bad entry stay defined.
    Define(index, deltas);
  }
  if (left != 0) Fail(ErrorMalformedStream, kObject, "DQT marker size corrupt");
}

void Quantization::WriteMarker(ByteStream* stream) const {
  int length = 2;
  // Must count just what the loop below writes: two byte tables give 2 + 65 + 65 = 132.
  for (const auto& table : tables_) length += table ? 1 + (64 << needsWords(*table)) : 0;
  stream->PutWord(static_cast<uint16_t>(length));

  for (size_t index = 0; index < tables_.size(); ++index) {
    if (!tables_[index]) continue;
    const bool words = needsWords(*tables_[index]);
    stream->PutNibbles(words, index);
    for (const int32_t place : DCT::ScanOrder) {
      const uint16_t delta = tables_[index]->DeltasOf()[place];
      if (words) stream->Put(static_cast<uint8_t>(delta >> 8));
      stream->Put(static_cast<uint8_t>(delta));
    }
  }
}

void Quantization::InitDefaultTables(uint8_t quality, uint8_t hdr_quality, bool color, bool,
                                     bool residual, bool doubled, int matrix_type,
                                     uint8_t precision, const int32_t* custom_luma,
                                     const int32_t* custom_chroma) {
  constexpr const char* kObject = "Quantization::InitDefaultTables";
  if (matrix_type < -1 || matrix_type >= std::ssize(kMatrices)) {
    Fail(ErrorInvalidRequest, kObject, "an invalid quantization matrix type has been specified");
  }
  // Without a custom chroma matrix, luma serves for both. A matrix_type of -1 keeps these custom
  // bases, any other replaces them.
  const int32_t* bases[] = {custom_luma, custom_chroma ? custom_chroma : custom_luma};
  if (matrix_type >= 0) {
    bases[0] = kMatrices[matrix_type].luma.data();
    bases[1] = kMatrices[matrix_type].chroma.data();
  } else if (!custom_luma) {
    Fail(ErrorMissingArgument, kObject,
         "custom quantization has been specified, but the custom luma quantization matrix is not "
         "present");
  }

  // Only the residual quality can reach the case for zero, as the other is raised to at least 1.
  const int64_t scale = ScaleOf(residual ? hdr_quality : std::max<int>(quality, 1));
  const int count = color ? 2 : 1;
  for (int index = 0; index < count; ++index) {
    std::array<uint16_t, 64> deltas{};
    for (int i = 0; i < 64; ++i) {
      // Rounds to nearest: 16 at 50 percent is 850 / 100 = 8. The lower limit keeps a scale of 0
      // from giving zero deltas, and the upper one leaves room for doubling, as 2 * 32767 still
      // fits 16 bits.
      int64_t delta = std::clamp<int64_t>((bases[index][i] * scale + 50) / 100, 1, INT16_MAX);
      // A chroma delta of 1 stays 1, while luma is always doubled.
      if (doubled && residual && (index == 0 || delta > 1)) delta *= 2;
      // Below 12 bits of precision the cap of 255 keeps the table in byte form.
      deltas[i] =
          static_cast<uint16_t>(precision < 12 ? std::min<int64_t>(delta, UINT8_MAX) : delta);
    }
    Define(index, deltas);
  }
  // Slots left from an earlier setup would otherwise still be written by WriteMarker.
  std::fill(tables_.begin() + count, tables_.end(), nullptr);
}

}  // namespace vorkel
