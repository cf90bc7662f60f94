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

  // A loop that works on a copy holds the stream's window in it, so that the cursor stays in a
  // register. Until it is given back, the stream's cursor lags behind the bytes taken; ShowWindow
  // brings it up to date for anyone who looks at the stream in between (a warning's call-out).
  void HoldWindow() {
    cursor_ = source_->window_.cursor;
    end_ = source_->window_.end;
  }
  void ShowWindow() const {
    if (cursor_ != nullptr) source_->window_.cursor = cursor_;
  }
  void GiveWindowBack() {
    ShowWindow();
    cursor_ = end_ = nullptr;
  }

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
      value_ |= DueBits(static_cast<uint32_t>(step));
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

  void Narrow(uint32_t range, uint32_t shift) {
    range_ = range << shift;
    Shift(shift);
  }

  uint32_t TakeBypass(uint32_t half) {
    const bool upper = value_ >= half;
    value_ -= upper ? half : 0;
    return upper;
  }

  void Shift(uint32_t bits) { value_ = (value_ << bits) + DueBits(bits); }

  // What enters the register when it moves up by at most 8 bits: the next byte, if one is due.
  // While the engine holds the window and a byte is left in it, the byte under the cursor is looked
  // at either way and taken only if due, with masks, so that no branch follows the shifts.
  uint32_t DueBits(uint32_t bits) {
    shifted_ += bits;
    if (cursor_ == end_) [[unlikely]] {
      return DueBitsFromStream();
    }
    const uint32_t due = shifted_ >> 3;
    const uint32_t entering = (static_cast<uint32_t>(*cursor_) << (shifted_ & 7)) & (0u - due);
    cursor_ += due;
    shifted_ &= 7;
    return entering;
  }

  // The same with the window empty or not held: the stream fills it, or answers EndOfStream.
  uint32_t DueBitsFromStream() {
    if (shifted_ < 8) return 0;
    shifted_ &= 7;
    const bool held = cursor_ != nullptr;
    if (held) source_->window_.cursor = cursor_;
    const uint32_t byte = static_cast<uint32_t>(source_->Get()) << shifted_;
    if (held) {
      cursor_ = source_->window_.cursor;
      end_ = source_->window_.end;
    }
    return byte;
  }

  ByteStream* source_ = nullptr;
  uint32_t range_ = 510;
  uint32_t value_ = 0;
  // The shifts since the last byte entered, 0 to 7: one more byte is due at 8, and with at most 8
  // at a time, 8 to 15 leave the byte's place in the low 3 bits.
  uint32_t shifted_ = 0;
  uint32_t bin_count_ = 0;
  uint32_t cycle_ = 0;  // bin_count_ / kBinsPerCycle
  // The stream's window while the engine holds it, both null otherwise.
  uint8_t* cursor_ = nullptr;
  uint8_t* end_ = nullptr;
};

}  // namespace vorkel
