#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace vorkel {

// The arithmetic coder's tables, those of ITU-T H.265.
struct TComCABACTables {
  TComCABACTables() = delete;

  // The range of the less probable symbol, by state and quarter of the range.
  static const uint8_t sm_aucLPSTable[64][4];
  // The shift that brings that range back to 256 or more, by range / 8.
  static const uint8_t sm_aucRenormTable[32];
};

// An engine numbers its bins and codes them in cycles of this many.
inline constexpr uint32_t kBinsPerCycle = 3;

// An adaptive probability as in H.265, except that its transitions take effect late.
// States are packed as pStateIdx << 1 | valMps.
class ContextModel {
 public:
  static const std::array<uint8_t, 128> m_aucNextStateMPS;
  static const std::array<uint8_t, 128> m_aucNextStateLPS;

  // The state that a most probable symbol no longer changes.
  static constexpr uint8_t kLastState = 62;

  void init(int qp, int init_value);

  uint8_t getState() const { return stages_[kCurrent].packed >> 1; }
  uint8_t getMps() const { return stages_[kCurrent].mps; }
  // The share of the less probable symbol in a range.
  // Picked from a word rather than looked up, because the range waits for it.
  uint32_t LPSRangeOf(uint32_t range) const {
    return (stages_[kCurrent].lps >> ((range >> 3) & 24)) & 0xFF;
  }

  void updateMPS() { SetLatest(stages_[kLatest].after_mps); }
  void updateLPS() { SetLatest(stages_[kLatest].after_lps); }

  // A transition shows two cycles (six bins) later, so the three bins of a cycle never wait for
  // each other. Call this before coding a bin of the given cycle.
  void updateState(uint32_t cycle) {
    const size_t age = std::min(cycle - tag_, 2u);
    stages_[kCurrent] = stages_[kCurrent + age];
    stages_[kDelayed] = stages_[kDelayed + age];
    setTag(cycle);
  }

  // Whether the model is as sure of a 1 as it can be, with no transition on its way.
  bool isSettledOnOne() const {
    constexpr uint8_t kSure = kLastState << 1 | 1;
    return stages_[kLatest].packed == kSure && stages_[kDelayed].packed == kSure &&
           stages_[kCurrent].packed == kSure;
  }

  void setTag(uint32_t cycle) { tag_ = cycle; }
  void setBinsCoded(uint32_t count) { bins_coded_ = count; }

 private:
  // All that the tables say about a state, in one word, so that a bin takes a single look-up.
  struct alignas(8) State {
    uint32_t lps;  // by quarter of the range, the first in the lowest byte
    uint8_t packed, mps, after_mps, after_lps;
  };
  static const std::array<State, 128> kStates;

  enum Stage { kCurrent, kDelayed, kLatest };

  void SetLatest(uint8_t packed) { stages_[kLatest] = stages_[kLatest + 1] = kStates[packed]; }

  // The delay line. The latest state is there twice, so that the line moves on without a branch.
  std::array<State, 4> stages_ = {kStates[0], kStates[0], kStates[0], kStates[0]};
  uint32_t tag_ = 0;  // the cycle of the last use
  uint32_t bins_coded_ = 0;
};

}  // namespace vorkel
