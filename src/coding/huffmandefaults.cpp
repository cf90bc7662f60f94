// The Huffman tables that stand in for those a codestream does not define.

#include <initializer_list>

#include "vorkel/coding/huffmantemplate.hpp"

namespace vorkel {
namespace {

// One code length and the symbols that share it. Their order here does not matter, as DefineSizes
// sorts them by value.
struct Codes {
  uint8_t length;
  std::initializer_list<uint8_t> symbols;
};

// Alphabets. An AC symbol holds a run of zeros and, in its low four bits, a size.
constexpr bool None(int) { return false; }
constexpr bool All(int) { return true; }
// Admits size 0 with any run, as progressive scans use such symbols for runs of ended blocks: 32
// is run 2, size 0. This makes 16 * 11 = 176 symbols.
constexpr bool SizeUpToTen(int symbol) { return (symbol & 15) <= 10; }
// Leaves 16 * 10 = 160 symbols. The two of size 0 that sequential scans use, 0 and 240, are
// therefore listed in the tables by hand.
constexpr bool SizeOneToTen(int symbol) { return SizeUpToTen(symbol) && (symbol & 15) != 0; }

// The symbols listed have their own lengths, the rest of the alphabet has `rest_length`.
constexpr CodeSizes Table(std::initializer_list<Codes> listed, bool (*alphabet)(int) = None,
                          uint8_t rest_length = 0) {
  CodeSizes sizes{};
  for (int symbol = 0; symbol < 256; ++symbol) sizes[symbol] = alphabet(symbol) ? rest_length : 0;
  // Runs after the default lengths are filled in, since it overwrites them: in kAcLuma symbol 1 is
  // first set to 16, then to 2.
  for (const Codes& codes : listed) {
    for (const uint8_t symbol : codes.symbols) sizes[symbol] = codes.length;
  }
  return sizes;
}

// clang-format off
// ITU-T T.81, tables K.3 to K.6.
constexpr CodeSizes kDcLuma = Table({
    {2, {0}}, {3, {1, 2, 3, 4, 5}}, {4, {6}}, {5, {7}}, {6, {8}}, {7, {9}}, {8, {10}},
    {9, {11}}});
constexpr CodeSizes kDcChroma = Table({
    {2, {0, 1, 2}}, {3, {3}}, {4, {4}}, {5, {5}}, {6, {6}}, {7, {7}}, {8, {8}}, {9, {9}},
    {10, {10}}, {11, {11}}});
// The list has 37 of the 162 symbols, so 125 are left with 16 bits.
constexpr CodeSizes kAcLuma = Table({
    {2, {1, 2}}, {3, {3}}, {4, {0, 4, 17}}, {5, {5, 18, 33}}, {6, {49, 65}},
    {7, {6, 19, 81, 97}}, {8, {7, 34, 113}}, {9, {20, 50, 129, 145, 161}},
    {10, {8, 35, 66, 177, 193}}, {11, {21, 82, 209, 240}}, {12, {36, 51, 98, 114}}, {15, {130}}},
    SizeOneToTen, 16);
constexpr CodeSizes kAcChroma = Table({
    {2, {0, 1}}, {3, {2}}, {4, {3, 17}}, {5, {4, 5, 33, 49}}, {6, {6, 18, 65, 81}},
    {7, {7, 97, 113}}, {8, {19, 34, 50, 129}}, {9, {8, 20, 66, 145, 161, 177, 193}},
    {10, {9, 35, 51, 82, 240}}, {11, {21, 98, 114, 209}}, {12, {10, 22, 36, 52}}, {14, {225}},
    {15, {37, 241}}},
    SizeOneToTen, 16);

// Symbol n has n + 1 bits: 0 gets the code 0, 1 gets 10, 2 gets 110. Luminance and chrominance
// share this table.
constexpr CodeSizes kDcProgressive = Table({
    {1, {0}}, {2, {1}}, {3, {2}}, {4, {3}}, {5, {4}}, {6, {5}}, {7, {6}}, {8, {7}}, {9, {8}},
    {10, {9}}, {11, {10}}, {12, {11}}});
constexpr CodeSizes kDcLuma12 = Table({
    {3, {5, 6, 7, 8, 9, 10}}, {4, {4, 11}}, {5, {2, 3, 12}}, {6, {1}}, {7, {0}}, {8, {13}},
    {9, {14}}, {10, {15}}});
constexpr CodeSizes kDcChroma12 = Table({
    {2, {5}}, {3, {3, 4, 6, 7}}, {4, {2, 8}}, {5, {1, 9, 10}}, {6, {0}}, {7, {11}}, {8, {12}},
    {9, {13}}, {10, {14}}, {11, {15}}});
// The listed lengths up to 8 leave 1/256 of the code space, or 256 codes of 16 bits. The fifteen
// 15-bit codes take 30 of these places and the remaining 224 symbols one each, so two stay free.
constexpr CodeSizes kLosslessLuma = Table({
    {3, {0, 1, 2, 7}}, {4, {3, 4, 5, 6, 8, 9}}, {5, {10, 15}}, {6, {11, 13, 14}}, {7, {12}},
    {8, {16}}, {15, {241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255}}},
    All, 16);
// Here `rest_length` is not the longest: 241 symbols have 9 bits and symbol 10 has 10, which
// leaves the 10-bit code of all ones unused.
constexpr CodeSizes kLosslessChroma = Table({
    {3, {0}}, {4, {1, 2, 5, 6}}, {5, {3, 4, 7}}, {6, {8, 15}}, {7, {9, 13, 14}}, {8, {12}},
    {10, {10}}},
    All, 9);
constexpr CodeSizes kAcProgressive = Table({
    {2, {0, 1, 17}}, {4, {33}}, {5, {16, 49}}, {6, {2, 32, 65, 81}}, {7, {3, 18, 48, 97}},
    {8, {64, 113, 129}}, {9, {34, 80, 145, 161}}, {10, {4, 19, 50, 96, 177}},
    {11, {112, 193, 209, 240}}, {12, {20, 51, 66, 225}}, {13, {35, 128, 241}}, {14, {82, 114}},
    {15, {5, 52, 98, 144}}},
    SizeUpToTen, 16);
// Symbol 255 has one bit more than the rest. At 15 bits it would fill the code space to the last
// place and get the code of all ones.
constexpr CodeSizes kAcLuma12 = Table({
    {2, {1}}, {3, {2, 3, 4}}, {4, {5, 6, 17}}, {5, {7, 18}}, {6, {0, 8, 9, 33}},
    {7, {10, 19, 34, 49}}, {8, {20, 65}}, {9, {11, 21, 50, 81, 97}}, {10, {35, 113, 129}},
    {11, {12, 22, 66, 145}}, {12, {23, 36, 51, 82, 161, 177}}, {13, {13, 98, 193, 209, 240}},
    {14, {24, 37, 67, 114, 225, 241}}, {16, {255}}},
    All, 15);
constexpr CodeSizes kAcChroma12 = Table({
    {2, {1}}, {3, {2, 3, 4}}, {4, {5, 17}}, {5, {0, 6, 18, 33}}, {6, {7, 19, 49, 65}},
    {7, {8, 34, 81, 97}}, {8, {20, 113}}, {9, {9, 35, 50, 129, 145, 161}},
    {10, {21, 66, 177, 193, 240}}, {11, {10, 22, 209, 225}}, {12, {36, 51, 82, 241}},
    {13, {11, 23, 98}}, {14, {37, 67, 114}}, {15, {12, 13, 14, 15, 24, 52, 130, 146}}},
    All, 16);
// clang-format on

// The table for a DCT scan, or null.
const CodeSizes* Choose(ScanType type, uint8_t precision, const CodeSizes& sequential,
                        const CodeSizes& progressive, const CodeSizes& twelve_bits) {
  if (type != HuffmanBaseline && type != HuffmanSequential && type != HuffmanProgressive) {
    return nullptr;
  }
  // Progressive scans have a table of their own only at 8 bits; at 12 they share `twelve_bits`
  // with the sequential ones.
  if (precision == 8) return type == HuffmanProgressive ? &progressive : &sequential;
  return precision == 12 ? &twelve_bits : nullptr;
}

// Differential frames have the same AC tables, but no default for DC.
ScanType ForAc(ScanType type) { return type == HuffmanDiffSequential ? HuffmanSequential : type; }

}  // namespace

void HuffmanTemplate::DefineDefault(const CodeSizes* sizes) {
  if (sizes) {
    DefineSizes(sizes->data());
  } else {
    // One symbol but no counts: EncoderOf and DecoderOf then return objects without codes, where
    // an empty symbol array would make them return null.
    ResetEntries(1);
  }
}

void HuffmanTemplate::InitDCLuminanceDefault(ScanType type, uint8_t precision, uint8_t, uint8_t) {
  if (type == HuffmanLossless) return DefineDefault(&kLosslessLuma);
  DefineDefault(Choose(type, precision, kDcLuma, kDcProgressive, kDcLuma12));
}

void HuffmanTemplate::InitDCChrominanceDefault(ScanType type, uint8_t precision, uint8_t, uint8_t) {
  // At other precisions lossless falls through to Choose, which returns null for that type; the
  // luminance default above has no such limit.
  if (type == HuffmanLossless && precision == 8) return DefineDefault(&kLosslessChroma);
  DefineDefault(Choose(type, precision, kDcChroma, kDcProgressive, kDcChroma12));
}

void HuffmanTemplate::InitACLuminanceDefault(ScanType type, uint8_t precision, uint8_t, uint8_t) {
  DefineDefault(Choose(ForAc(type), precision, kAcLuma, kAcProgressive, kAcLuma12));
}

void HuffmanTemplate::InitACChrominanceDefault(ScanType type, uint8_t precision, uint8_t, uint8_t) {
  DefineDefault(Choose(ForAc(type), precision, kAcChroma, kAcProgressive, kAcChroma12));
}

}  // namespace vorkel
