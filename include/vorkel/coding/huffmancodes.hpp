#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "vorkel/tools/object.hpp"

namespace vorkel {

// The forms that a HuffmanTemplate takes for coding, for decoding and for being optimised.

inline constexpr int kMaxCodeLength = 16;

// The code length of each symbol; 0 for one that has no code.
using CodeSizes = std::array<uint8_t, 256>;

// The code of each symbol.
class HuffmanCoder : public JObject {
 public:
  // The number of codes of each length from 1 to 16, and the symbols in the order of their codes.
  HuffmanCoder(const uint8_t* counts, const uint8_t* symbols);

  uint8_t LengthOf(uint8_t symbol) const { return lengths_[symbol]; }
  uint16_t CodeOf(uint8_t symbol) const { return codes_[symbol]; }

 private:
  CodeSizes lengths_{};
  std::array<uint16_t, 256> codes_{};
};

// The symbol that the next 16 bits start with: one look-up for a code of up to 8 bits, else two.
class HuffmanDecoder : public JKeeper {
 public:
  static constexpr uint8_t kNoCode = 255;

  struct Entry {
    uint8_t symbol = 0;
    uint8_t length = kNoCode;
  };

  explicit HuffmanDecoder(Environ* env) : JKeeper(env) {}

  Entry Lookup(uint16_t bits) const {
    const Entry entry = first_.entries[bits >> 8];
    return entry.length != kContinued ? entry : second_[bits >> 8]->entries[bits & 0xFF];
  }

  // Enters a code, given in the top bits of 16.
  void Define(uint32_t code, Entry entry);

 private:
  static constexpr uint8_t kContinued = 0;

  struct Level : JObject {
    std::array<Entry, 256> entries;
  };

  Level first_;
  std::array<std::unique_ptr<Level>, 256> second_;
};

// How often each symbol occurred in a measuring pass.
class HuffmanStatistics : public JObject {
 public:
  explicit HuffmanStatistics(bool /*dc*/) {}

  void Put(uint8_t symbol, uint32_t times = 1) { counts_[symbol] += times; }

  // 256 optimal code lengths: none above 16, and leaving the code of all ones unused.
  const uint8_t* CodesizesOf();

 private:
  std::array<uint32_t, 256> counts_{};
  CodeSizes sizes_{};
};

}  // namespace vorkel
