#pragma once

#include <cstdint>

#include "vorkel/codestream/contextmodel.hpp"
#include "vorkel/io/bytestream.hpp"

namespace vorkel {

class Checksum;

// The arithmetic decoder of ITU-T H.265, with the delayed models of ContextModel.
//
// It has no error path. Past the end of the data EndOfStream enters the register like a byte, and
// damaged data may drive the register to wrap; bins keep coming either way. The engine is a small
// value: a loop that works on a local copy keeps all of it in registers.
class TDecBinCABAC {
 public:
  void init(ByteStream* source, Checksum*) { source_ = source; }
  void uninit() { source_ = nullptr; }
  ByteStream* ByteStreamOf() const { return source_; }

  // Reads the first two bytes.
  void start();
  void finish() {}

  void decodeBin(uint32_t& bin, ContextModel& model) {
    model.updateState(cycle_);
    Count(1);
    const uint32_t lps = model.LPSRangeOf(range_);
    const uint32_t rest = range_ - lps;
    bin = model.getMps();
    if (value_ < rest << kLookAhead) {
      model.updateMPS();
      Narrow(rest, rest < kAlignedRange);  // too often either way to be worth a branch
    } else {
      bin ^= 1;
      model.updateLPS();
      value_ -= rest << kLookAhead;
      Narrow(lps, TComCABACTables::sm_aucRenormTable[lps >> 3]);
    }
  }

  // Decodes bins of one model up to and including the first 0, but at most `limit`. Returns the
  // number of 1s.
  uint32_t decodeOnes(ContextModel& model, uint32_t limit) {
    uint32_t ones = 0;
    for (uint32_t bin = 1; bin && ones < limit; ones += bin) {
      if (model.isSettledOnOne()) {
        ones += TakeSettledOnes(limit - ones);
        if (ones == limit) break;
      }
      decodeBin(bin, model);
    }
    return ones;
  }

  void decodeBinEP(uint32_t& bin) {
    Count(1);
    if (range_ == kAlignedRange) [[unlikely]] {
      return decodeAlignedBinsEP(bin, 1);
    }
    Shift(1);
    bin = TakeBypass(range_ << kLookAhead);
  }

  // Up to 32 bypass bins, the first most significant. These two do not count towards the cycles.
  void decodeBinsEP(uint32_t& bins, int count);
  void decodeAlignedBinsEP(uint32_t& bins, int count) {
    for (bins = 0; count > 0; count -= 8) {
      const int step = std::min(count, 8);
      bins = bins << step | ((value_ >> (15 - step)) & ((1u << step) - 1));
      value_ = (value_ << step) & 0x7FFF;
      value_ |= DueBits(step);
    }
  }

  void decodeBinTrm(uint32_t& bin);
  void align() { range_ = kAlignedRange; }
  // This format has no raw bits.
  void xReadPCMCode(uint32_t, uint32_t&) {}

 private:
  static constexpr uint32_t kAlignedRange = 256;  // also the least range
  static constexpr int kLookAhead = 7;            // bits of value_ below the range

  // If the value lies below the top `lps` of the range, narrows the range to the rest.
  bool TakeMostProbable(uint32_t lps) {
    const uint32_t rest = range_ - lps;
    if (value_ >= rest << kLookAhead) return false;
    range_ = rest;
    if (rest < kAlignedRange) Narrow(rest, 1);
    return true;
  }

  // The 1s that come next, for a model that they would not change.
  uint32_t TakeSettledOnes(uint32_t limit) {
    uint32_t ones = 0;
    // The table's row for the last state is 6, 7, 8, 9.
    while (ones < limit && TakeMostProbable((range_ >> 6) + 2)) ++ones;
    Count(ones);
    return ones;
  }

  // The cycle of the next bin is worked out as soon as the count moves, ahead of the bin: after a
  // mispredicted bin, the next one then does not wait for the division.
  void Count(uint32_t bins) {
    bin_count_ += bins;
    cycle_ = bin_count_ / kBinsPerCycle;
  }

  void Narrow(uint32_t range, int shift) {
    range_ = range << shift;
    Shift(shift);
  }

  uint32_t TakeBypass(uint32_t half) {
    const bool upper = value_ >= half;
    value_ -= upper ? half : 0;
    return upper;
  }

  void Shift(int bits) { value_ = (value_ << bits) + DueBits(bits); }

  // What enters the register when it moves up by at most 8 bits: the next byte, if one is due.
  uint32_t DueBits(int bits) {
    bits_needed_ += bits;
    if (bits_needed_ < 0) [[likely]] {
      return 0;
    }
    const uint32_t byte = static_cast<uint32_t>(source_->Get()) << bits_needed_;
    bits_needed_ -= 8;
    return byte;
  }

  ByteStream* source_ = nullptr;
  uint32_t range_ = 510;
  uint32_t value_ = 0;
  int32_t bits_needed_ = -8;  // minus the shifts until the next byte is due
  uint32_t bin_count_ = 0;
  uint32_t cycle_ = 0;  // bin_count_ / kBinsPerCycle
};

}  // namespace vorkel
