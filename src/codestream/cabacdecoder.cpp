/*
 * Decodes bypass and terminating bins from a byte source; start() must run first, since it loads
 * two bytes and sets the range that later calls scale by.
 */
#include "vorkel/codestream/cabacdecoder.hpp"

namespace vorkel {

void TDecBinCABAC::start() {
  range_ = 510;
  ahead_ = 0;
  bin_count_ = 0;
  cycle_ = 0;
  uint32_t value = static_cast<uint32_t>(source_->Get()) << 8;
  value |= static_cast<uint32_t>(source_->Get());
  value_ = uint64_t{value} << kLow;
}

void TDecBinCABAC::decodeBinsEP(uint32_t& bins, int count) {
  if (range_ == kAlignedRange) return decodeAlignedBinsEP(bins, count);
  // Eleven bins take steps of 8 and 3, the first bin ending highest.
  for (bins = 0; count > 0; count -= 8) {
    const int step = std::min(count, 8);
    Shift(static_cast<uint32_t>(step));
    for (int bit = step - 1; bit >= 0; --bit) {
      bins = bins << 1 | TakeBypass(Scaled(range_) << bit);
    }
  }
}

void TDecBinCABAC::decodeBinTrm(uint32_t& bin) {
  Count(1);
  bin = !TakeMostProbable(2);
  if (bin) range_ -= 2;
}

}  // namespace vorkel
