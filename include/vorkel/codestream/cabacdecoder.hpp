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
  // register, and may load bytes of the window into the register before they are due. Until it is
  // given back, the stream's cursor differs from the bytes taken; ShowWindow brings it to the byte
  // that is due next for anyone who looks at the stream in between (a warning's call-out).
  void HoldWindow() {
    cursor_ = source_->window_.cursor;
    end_ = source_->window_.end;
  }
  void ShowWindow() const {
    if (cursor_ != nullptr) source_->window_.cursor = cursor_ - AheadBytes();
  }
  void GiveWindowBack() {
    ShowWindow();
    // Leaves the register as if the bytes ahead had never been loaded.
    const int32_t ahead = 8 * static_cast<int32_t>(AheadBytes());
    ahead_ -= ahead;
    value_ &= ~uint64_t{0} << (kLow - ahead_);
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
    if (value_ < Scaled(rest)) {
      model.updateMPS();
      Narrow(rest, rest < kAlignedRange);  // too often either way to be worth a branch
    } else {
      bin ^= 1;
      model.updateLPS();
      value_ -= Scaled(rest);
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
    bin = TakeBypass(Scaled(range_));
  }

  // Up to 32 bypass bins, the first most significant. These two do not count towards the cycles.
  void decodeBinsEP(uint32_t& bins, int count);
  void decodeAlignedBinsEP(uint32_t& bins, int count) {
    for (bins = 0; count > 0; count -= 8) {
      const int step = std::min(count, 8);
      bins =
          bins << step | static_cast<uint32_t>((value_ >> (kLow + 15 - step)) & ((1u << step) - 1));
      value_ = (value_ << step) & (uint64_t{0x7FFF} << kLow | kAheadMask);
      Shifted<kOr>(static_cast<uint32_t>(step));
    }
  }

  void decodeBinTrm(uint32_t& bin);
  void align() { range_ = kAlignedRange; }
  // This format has no raw bits.
  void xReadPCMCode(uint32_t, uint32_t&) {}

 private:
  static constexpr uint32_t kAlignedRange = 256;  // also the least range
  static constexpr int kLookAhead = 7;            // bits of the register below the range
  // The register is the 32 bits of H.265's, above as many bits again of bytes loaded ahead.
  static constexpr int kLow = 32;
  static constexpr uint64_t kAheadMask = (uint64_t{1} << kLow) - 1;

  static uint64_t Scaled(uint32_t range) { return uint64_t{range} << (kLow + kLookAhead); }

  // If the value lies below the top `lps` of the range, narrows the range to the rest.
  bool TakeMostProbable(uint32_t lps) {
    const uint32_t rest = range_ - lps;
    if (value_ >= Scaled(rest)) return false;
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

  uint32_t TakeBypass(uint64_t half) {
    const bool upper = value_ >= half;
    value_ -= upper ? half : 0;
    return upper;
  }

  void Shift(uint32_t bits) {
    value_ <<= bits;
    Shifted(bits);
  }

  // How a due byte enters: added, as H.265 does after a shift, or or-ed in after the masked shift
  // of aligned bins. The two differ only for EndOfStream.
  enum Entry { kAdd, kOr };

  // H.265's register needs its bits down to the one below the range, which its next byte enters
  // once 8 or more of them are missing. Bits loaded ahead fill in first; only when they run out is
  // a byte due, the one that H.265 would take at this point.
  template <Entry entry = kAdd>
  void Shifted(uint32_t bits) {
    ahead_ -= static_cast<int32_t>(bits);
    if (ahead_ < -kLookAhead) [[unlikely]] {
      TakeDueByte(entry);
    }
  }

  // The byte from the window, or the stream fills it or answers EndOfStream, which enters the
  // register like a byte.
  void TakeDueByte(Entry entry) {
    if (end_ - cursor_ >= 8) {
      // With the due byte, the next four are loaded ahead, as many as the register has room for.
      uint64_t bytes = 0;
      for (int i = 0; i < 8; ++i) bytes = bytes << 8 | cursor_[i];
      value_ |= bytes >> 24 << (-kLookAhead - 1 - ahead_);
      ahead_ += 40;
      cursor_ += 5;
      return;
    }
    uint32_t byte = 0;
    if (cursor_ != end_) {
      byte = *cursor_++;
    } else {
      const bool held = cursor_ != nullptr;
      if (held) source_->window_.cursor = cursor_;
      byte = static_cast<uint32_t>(source_->Get());
      if (held) {
        cursor_ = source_->window_.cursor;
        end_ = source_->window_.end;
      }
    }
    // Where H.265 puts it, modulo its 32 bits.
    const uint64_t entering = uint64_t{byte << ((-ahead_) & 7)} << kLow;
    value_ = entry == kOr ? value_ | entering : value_ + entering;
    ahead_ += 8;
  }

  // The whole bytes among the bits loaded ahead.
  size_t AheadBytes() const { return ahead_ > 0 ? static_cast<size_t>(ahead_ + 7) >> 3 : 0; }

  ByteStream* source_ = nullptr;
  uint32_t range_ = 510;
  // H.265's register in the upper half, the bits after it in the lower; each of those 64 bits that
  // is not loaded yet is 0. The bins are H.265's: comparisons and subtractions look only at the
  // register's bits from the one below the range up, which hold the same there, bytes loaded early
  // or not; and shifts of the upper half wrap as H.265's do. Bytes are only loaded early from the
  // window, so the stream is asked for a byte just when H.265 would ask.
  uint64_t value_ = 0;
  // How many bits below H.265's register are loaded, -7 to 32; a negative count -n says that its
  // lowest n bits are still missing.
  int32_t ahead_ = 0;
  uint32_t bin_count_ = 0;
  uint32_t cycle_ = 0;  // bin_count_ / kBinsPerCycle
  // The stream's window while the engine holds it, both null otherwise.
  uint8_t* cursor_ = nullptr;
  uint8_t* end_ = nullptr;
};

}  // namespace vorkel
