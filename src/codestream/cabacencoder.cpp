#include "vorkel/codestream/cabacencoder.hpp"

#include <cstdio>

#include "vorkel/io/bytestream.hpp"

namespace vorkel {

constexpr int32_t kMaxWindowBits = 256;

void TEncBinCABAC::start() {
  low_ = 0;
  range_ = 510;
  bits_left_ = 23;
  held_byte_ = 0xFF;
  held_count_ = 0;
  window_.fill(0);  // all of it, though a window may be shorter
  failed_ = false;
}

void TEncBinCABAC::resetBits() {
  low_ = 0;
  bits_left_ = 23;
  held_byte_ = 0xFF;
  held_count_ = 0;
  if (bin_increment_) bin_count_ = 0;
}

void TEncBinCABAC::setStreamNum(int count) {
  window_length_ = std::clamp(count, -2, kMaxWindow - 3) + 3;
}

void TEncBinCABAC::encodeBin(uint32_t bin, ContextModel& model) {
  model.updateState(bin_count_ / kBinsPerCycle);
  model.setBinsCoded(1);
  const uint32_t lps = model.LPSRangeOf(range_);
  range_ -= lps;
  int shift = range_ < kAlignedRange;
  if (bin == model.getMps()) {
    model.updateMPS();
  } else {
    model.updateLPS();
    shift = TComCABACTables::sm_aucRenormTable[lps >> 3];
    low_ += range_;
    range_ = lps;
  }
  range_ <<= shift;
  Shift(shift);
  CountBin(shift, kDecision);
}

// At the aligned range the bin's low bit is coded, as encodeAlignedBinsEP codes it; at any other
// range only a bin of 1 adds the range.
void TEncBinCABAC::encodeBinEP(uint32_t bin) {
  CountBin(1, kBypass);
  EncodeBypass(range_ == kAlignedRange ? bin & 1 : uint32_t{bin == 1}, 1, range_);
}

void TEncBinCABAC::encodeBinsEP(uint32_t bins, int count) {
  bin_count_ += bin_increment_ * count;
  EncodeBypass(bins, count, range_);
}

void TEncBinCABAC::encodeAlignedBinsEP(uint32_t bins, int count) {
  EncodeBypass(bins, count, kAlignedRange);
}

// Up to eight bins at a time, from the top. Bits above `count` are no bins and are left out: added
// to the interval, they would corrupt what was coded before.
void TEncBinCABAC::EncodeBypass(uint32_t bins, int count, uint32_t range) {
  while (count > 0) {
    const int step = std::min(count, 8);
    count -= step;
    Shift(step, range * ((bins >> count) & ((1u << step) - 1)));
  }
}

void TEncBinCABAC::encodeBinTrm(uint32_t bin) {
  bin_count_ += bin_increment_;
  range_ -= 2;
  if (bin) {
    low_ += range_;
    range_ = kAlignedRange;
    Shift(7);
  } else if (range_ < kAlignedRange) {
    range_ <<= 1;
    Shift(1);
  }
}

void TEncBinCABAC::Shift(int bits, uint32_t addend) {
  low_ = (low_ << bits) + addend;
  bits_left_ -= bits;
  testAndWriteOut();
}

// Enters a bin and the bits it produced into the window. A decision bin looks at the window when
// the count it leaves is a multiple of 3, a bypass bin when it is the last of its cycle; while bins
// are counted, both are the bin that ends the cycle.
void TEncBinCABAC::CountBin(int bits, BinKind kind) {
  const uint32_t phase = bin_count_ % kBinsPerCycle;
  int32_t& slot = window_[bin_count_ / kBinsPerCycle % window_length_];
  slot = (phase == 0 ? 0 : slot) + bits;
  bin_count_ += bin_increment_;
  const bool ends_cycle =
      kind == kDecision ? bin_count_ % kBinsPerCycle == 0 : phase == kBinsPerCycle - 1;
  if (ends_cycle) CheckWindow();
}

void TEncBinCABAC::CheckWindow() {
  int32_t sum = 0;
  for (uint32_t i = 0; i < window_length_; ++i) {
    sum += window_[i];
    if (sum > kMaxWindowBits) {
      std::fprintf(stderr, "Error! bitsum overflow 256 bits. bitsum: %d\n", sum);
      failed_ = true;
    }
  }
}

void TEncBinCABAC::writeOut() {
  const uint32_t lead = low_ >> (24 - bits_left_);
  bits_left_ += 8;
  low_ &= UINT32_MAX >> bits_left_;
  if (lead != 0xFF) {
    WriteHeldBytes(lead >> 8);
    held_byte_ = lead & 0xFF;
  }
  ++held_count_;
}

void TEncBinCABAC::WriteHeldBytes(uint32_t carry) {
  for (uint32_t byte = held_byte_; held_count_ > 0; --held_count_, byte = 0xFF) {
    sink_->Put(static_cast<uint8_t>(byte + carry));
  }
}

void TEncBinCABAC::finish() {
  WriteHeldBytes(low_ >> (32 - bits_left_));
  low_ &= UINT32_MAX >> bits_left_;

  const int bits = 24 - bits_left_ + 1;
  const uint32_t tail = ((low_ >> 8) << 1 | 1) << (-bits & 7);
  for (int byte = (bits + 7) / 8 - 1; byte >= 0; --byte) {
    sink_->Put(static_cast<uint8_t>(tail >> (8 * byte)));
  }
}

void TEncBinCABAC::flush() {
  encodeBinTrm(1);
  finish();
  start();
}

uint32_t TEncBinCABAC::getNumWrittenBits() const {
  const uint64_t bytes = (sink_ ? sink_->FilePosition() : 0) + held_count_;
  return static_cast<uint32_t>(8 * bytes + 23 - bits_left_);
}

}  // namespace vorkel
