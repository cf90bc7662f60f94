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

  uint8_t getState() const { return states_[kCurrent] >> 1; }
  uint8_t getMps() const { return states_[kCurrent] & 1; }

  void updateMPS() { SetLatest(m_aucNextStateMPS[states_[kLatest]]); }
  void updateLPS() { SetLatest(m_aucNextStateLPS[states_[kLatest]]); }

  // A transition shows two cycles (six bins) later, so the three bins of a cycle never wait for
  // each other. Call this before coding a bin of the given cycle.
  void updateState(uint32_t cycle) {
    const uint32_t age = std::min(cycle - tag_, 2u);
    const uint8_t current = states_[kCurrent + age], delayed = states_[kDelayed + age];
    states_[kCurrent] = current;
    states_[kDelayed] = delayed;
    setTag(cycle);
  }

  // Whether the model is as sure of a 1 as it can be, with no transition on its way.
  bool isSettledOnOne() const {
    constexpr uint8_t kSure = kLastState << 1 | 1;
    return states_[kLatest] == kSure && states_[kDelayed] == kSure && states_[kCurrent] == kSure;
  }

  void setTag(uint32_t cycle) { tag_ = cycle; }
  void setBinsCoded(uint32_t count) { bins_coded_ = count; }

 private:
  enum Stage { kCurrent, kDelayed, kLatest };

  void SetLatest(uint8_t state) { states_[kLatest] = states_[kLatest + 1] = state; }

  // The delay line. The latest state is there twice, so that the line moves on by one look-up.
  std::array<uint8_t, 4> states_{};
  uint32_t tag_ = 0;  // the cycle of the last use
  uint32_t bins_coded_ = 0;
};

}  // namespace vorkel
