#pragma once

#include <array>
#include <cstdint>

#include "vorkel/codestream/contextmodel.hpp"

namespace vorkel {

class ByteStream;
class Checksum;

// The counterpart of TDecBinCABAC, which needs bin counting switched on to agree with it.
//
// It also watches what a decoder with a fixed input rate could not keep up with: more than 256 bits
// within a window of cycles sets the fail flag and prints a line on the standard error.
class TEncBinCABAC {
 public:
  void init(ByteStream* sink, Checksum*) { sink_ = sink; }
  void uninit() { sink_ = nullptr; }
  ByteStream* ByteStreamOf() const { return sink_; }

  void start();
  void resetBac() { start(); }
  // Forgets the pending output and the bin count, but not the range.
  void resetBits();
  // Writes the pending output, a stop bit, and zeros up to a byte boundary.
  void finish();
  // Ends the sub-stream with a terminating bin and starts afresh.
  void flush();

  void encodeBin(uint32_t bin, ContextModel& model);
  void encodeBinEP(uint32_t bin);
  // Up to 32 bypass bins, the first most significant; they stay out of the window.
  void encodeBinsEP(uint32_t bins, int count);
  void encodeAlignedBinsEP(uint32_t bins, int count);
  void encodeBinTrm(uint32_t bin);
  void align() { range_ = kAlignedRange; }
  void encodePCMAlignBits() { finish(); }
  // This format has no raw bits.
  void xWritePCMCode(uint32_t, uint32_t) {}

  uint32_t getNumWrittenBits() const;
  void setBinCountingEnableFlag(bool enable) { bin_increment_ = enable; }
  void setBinsCoded(uint32_t count) { bin_count_ = count; }
  uint32_t getBinsCoded() const { return bin_count_; }

  // The window is three cycles longer than the number of sub-streams.
  void setStreamNum(int count);
  bool TestBacFail() const { return failed_; }

  void testAndWriteOut() {
    if (bits_left_ < 12) writeOut();
  }

 private:
  static constexpr uint32_t kAlignedRange = 256;
  static constexpr int kMaxWindow = 78;

  void writeOut();
  void WriteHeldBytes(uint32_t carry);
  void EncodeBypass(uint32_t bins, int count, uint32_t range);
  void Shift(int bits, uint32_t addend = 0);
  enum BinKind { kDecision, kBypass };
  void CountBin(int bits, BinKind kind);
  void CheckWindow();

  ByteStream* sink_ = nullptr;
  uint32_t low_ = 0;
  uint32_t range_ = 510;
  int32_t bits_left_ = 23;
  // A byte and the 0xFF bytes behind it, held back until it is known whether a carry reaches them.
  uint32_t held_byte_ = 0xFF;
  uint32_t held_count_ = 0;

  uint32_t bin_increment_ = 0;
  uint32_t bin_count_ = 0;
  uint32_t window_length_ = 4;
  std::array<int32_t, kMaxWindow> window_{};  // bits produced in each cycle
  bool failed_ = false;
};

}  // namespace vorkel
