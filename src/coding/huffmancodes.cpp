#include "vorkel/coding/huffmancodes.hpp"

#include <algorithm>
#include <numeric>
#include <span>
#include <utility>

namespace vorkel {
namespace {

// One more than there are symbols: the last takes the code of all ones and is never sent.
constexpr int kLeaves = 257;
using Frequencies = std::array<uint64_t, kLeaves>;

// The rarest of the trees that are left, the last of equals; -1 if there is none.
int Rarest(const Frequencies& frequencies, int except) {
  int rarest = -1;
  for (int i = kLeaves - 1; i >= 0; --i) {
    if (i == except || frequencies[i] == 0) continue;
    if (rarest < 0 || frequencies[i] < frequencies[rarest]) rarest = i;
  }
  return rarest;
}

// ITU-T T.81, figure K.1.
std::array<int, kLeaves> DepthsFor(Frequencies frequencies) {
  std::array<int, kLeaves> depths{}, trees{};
  std::iota(trees.begin(), trees.end(), 0);
  for (;;) {
    const int first = Rarest(frequencies, -1), second = Rarest(frequencies, first);
    if (second < 0) return depths;
    frequencies[first] += std::exchange(frequencies[second], 0);
    std::replace(trees.begin(), trees.end(), second, first);
    for (int i = 0; i < kLeaves; ++i) depths[i] += trees[i] == first;
  }
}

// Makes the tree shallower by raising the rarest symbols above, or at least to, the next rarest.
void Flatten(Frequencies& frequencies) {
  const auto symbols = std::span(frequencies).first<kLeaves - 1>();
  const auto least_above = [&](uint64_t bound) {
    uint64_t least = UINT64_MAX;
    for (const uint64_t frequency : symbols) {
      least = frequency > bound ? std::min(least, frequency) : least;
    }
    return least;
  };
  const uint64_t rarest = least_above(0), next = least_above(rarest);
  const uint64_t floor = next == rarest + 1 ? next : next + 1;
  for (uint64_t& frequency : symbols) frequency = frequency ? std::max(frequency, floor) : 0;
}

}  // namespace

HuffmanCoder::HuffmanCoder(const uint8_t* counts, const uint8_t* symbols) {
  uint32_t code = 0;
  for (uint8_t length = 1; length <= kMaxCodeLength; ++length, code <<= 1) {
    for (int i = 0; i < counts[length - 1]; ++i, ++symbols) {
      lengths_[*symbols] = length;
      codes_[*symbols] = static_cast<uint16_t>(code++);
    }
  }
}

void HuffmanDecoder::Define(uint32_t code, Entry entry) {
  const uint32_t lead = code >> 8;
  if (entry.length <= 8) {
    std::fill_n(&first_.entries[lead], 1 << (8 - entry.length), entry);
    return;
  }
  if (!second_[lead]) second_[lead] = MakeOwned<Level>(EnvironOf());
  first_.entries[lead] = {entry.symbol, kContinued};
  std::fill_n(&second_[lead]->entries[code & 0xFF], 1 << (16 - entry.length), entry);
}

const uint8_t* HuffmanStatistics::CodesizesOf() {
  Frequencies frequencies{};
  std::ranges::copy(counts_, frequencies.begin());
  frequencies.back() = 1;
  auto depths = DepthsFor(frequencies);
  while (std::ranges::max(depths) > kMaxCodeLength) {
    Flatten(frequencies);
    depths = DepthsFor(frequencies);
  }
  for (size_t i = 0; i < sizes_.size(); ++i) sizes_[i] = static_cast<uint8_t>(depths[i]);
  return sizes_.data();
}

}  // namespace vorkel
