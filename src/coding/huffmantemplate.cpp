/*
 * Keeps a Huffman table as the number of codes per length and the symbols in code order, and
 * derives a coder and a decoder from it when first asked for them. The table comes from a marker
 * or from a list of code lengths, and both ways go through ResetEntries, which drops the derived
 * objects so that they are rebuilt from the new table. Statistics outlive that reset;
 * AdjustToStatistics turns them into a table and then frees them.
 */
#include "vorkel/coding/huffmantemplate.hpp"

#include <numeric>

#include "io/fieldreader.hpp"
#include "tools/report.hpp"

namespace vorkel {

constexpr char kSource[] = "coding/huffmantemplate";

// Can be less than the size of symbols_: after ResetEntries(1) it is 0.
uint32_t HuffmanTemplate::CodeCountOf() const {
  return std::accumulate(counts_.begin(), counts_.end(), 0u);
}

// In this order, which a client's memory hook can see.
HuffmanTemplate::~HuffmanTemplate() {
  symbols_ = EnvVector<uint8_t>(EnvironOf());
  decoder_.reset();
  coder_.reset();
  statistics_.reset();
}

// The old symbols go back first; the new array is taken afresh rather than kept from them.
void HuffmanTemplate::ResetEntries(uint32_t count) {
  symbols_ = EnvVector<uint8_t>(EnvironOf());
  decoder_.reset();
  coder_.reset();
  counts_ = {};
  symbols_.assign(count, 0);
}

// The counts are stored last, so a table that fails to parse has no codes.
void HuffmanTemplate::ParseMarker(ByteStream* stream) {
  decoder_.reset();
  coder_.reset();
  FieldReader in(stream, kSource, "HuffmanTemplate::ParseMarker", ErrorMalformedStream,
                 "huffman table marker run out of data");
  decltype(counts_) counts{};
  for (uint8_t& count : counts) count = in.Byte();
  ResetEntries(std::accumulate(counts.begin(), counts.end(), 0u));
  for (uint8_t& symbol : symbols_) symbol = in.Byte();
  counts_ = counts;
}

void HuffmanTemplate::WriteMarker(ByteStream* stream) const {
  stream->Write(counts_.data(), kMaxCodeLength);
  stream->Write(symbols_.data(), CodeCountOf());
}

// Counts what WriteMarker writes: with 12 codes, 16 + 12 = 28 bytes.
uint32_t HuffmanTemplate::MarkerOverhead() const {
  const uint32_t size = kMaxCodeLength + CodeCountOf();
  if (size > UINT16_MAX) {
    Fail(ErrorOutOfRange, "HuffmanTemplate::MarkerOverhead", "DHT huffman table too long");
  }
  return size;
}

// Takes the code lengths of 256 symbols. Within a length, symbols get their codes in order.
void HuffmanTemplate::DefineSizes(const uint8_t* sizes) {
  // Zeroes counts_, which the loop below increments.
  ResetEntries(0);
  for (int symbol = 0; symbol < 256; ++symbol) {
    if (sizes[symbol] >= 1 && sizes[symbol] <= kMaxCodeLength) ++counts_[sizes[symbol] - 1];
  }
  symbols_.reserve(CodeCountOf());
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    for (int symbol = 0; symbol < 256; ++symbol) {
      if (sizes[symbol] == length) symbols_.push_back(static_cast<uint8_t>(symbol));
    }
  }
}

void HuffmanTemplate::AdjustToStatistics() {
  if (!statistics_) return;
  // The sizes belong to the statistics object, so it must live until DefineSizes has read them.
  DefineSizes(statistics_->CodesizesOf());
  statistics_.reset();
}

void HuffmanTemplate::BuildEncoder() {
  if (!symbols_.empty()) {
    coder_ = MakeOwned<HuffmanCoder>(EnvironOf(), counts_.data(), symbols_.data());
  }
}

void HuffmanTemplate::BuildDecoder() {
  constexpr const char* kObject = "HuffmanTemplate::BuildDecoder";
  if (symbols_.empty()) return;
  if (CodeCountOf() > symbols_.size()) {
    Fail(ErrorMalformedStream, kObject, "Huffman table marker depends on undefined data");
  }
  auto decoder = MakeOwned<HuffmanDecoder>(EnvironOf(), EnvironOf());
  const uint8_t* symbol = symbols_.data();
  // Left-aligned codes need no shift between lengths. For lengths 2, 3, 3 they are 0x0000, 0x4000
  // and 0x6000.
  uint32_t code = 0;  // in the top bits of 16
  for (uint8_t length = 1; length <= kMaxCodeLength; ++length) {
    for (int i = 0; i < counts_[length - 1]; ++i, code += 1u << (kMaxCodeLength - length)) {
      // Three codes of length 1 would reach 0x10000 here, and Define would take 256 as its
      // first-level index. Filling the space exactly is allowed.
      if (code > UINT16_MAX) {
        Fail(
            ErrorMalformedStream, kObject,
            "Huffman table corrupt - entry depends on more bits than available for the bit length");
      }
      decoder->Define(code, {*symbol++, length});
    }
  }
  decoder_ = std::move(decoder);
}

void HuffmanTemplate::BuildStatistics(bool dc) {
  statistics_ = MakeOwned<HuffmanStatistics>(EnvironOf(), dc);
}

// Null if the table has no symbols.
HuffmanCoder* HuffmanTemplate::EncoderOf() {
  if (!coder_) BuildEncoder();
  return coder_.get();
}

HuffmanDecoder* HuffmanTemplate::DecoderOf() {
  if (!decoder_) BuildDecoder();
  return decoder_.get();
}

// `dc` counts only when the statistics are created; later calls get the same object whatever they
// pass.
HuffmanStatistics* HuffmanTemplate::StatisticsOf(bool dc) {
  if (!statistics_) BuildStatistics(dc);
  return statistics_.get();
}

}  // namespace vorkel
