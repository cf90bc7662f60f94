/*
 * Builds the tables behind the adaptive binary contexts as constants and gives a context its
 * starting state. A packed state holds the probability state in its upper bits and the most
 * probable symbol (MPS) in bit 0. The two transition tables come before kStates, which copies
 * their entries next to the LPS ranges, so one entry holds what coding a bin needs.
 */
#include "vorkel/codestream/contextmodel.hpp"

namespace vorkel {
namespace {

// clang-format off
constexpr uint8_t kTransIdxLps[64] = {
     0,  0,  1,  2,  2,  4,  4,  5,  6,  7,  8,  9,  9, 11, 11, 12,
    13, 13, 15, 15, 16, 16, 18, 18, 19, 19, 21, 21, 22, 22, 23, 24,
    24, 25, 26, 26, 27, 27, 28, 29, 29, 30, 30, 30, 31, 32, 32, 33,
    33, 33, 34, 34, 35, 35, 35, 36, 36, 36, 37, 37, 37, 38, 38, 63,
};
// clang-format on

template <typename Transition>
constexpr std::array<uint8_t, 128> PackedTransitions(Transition transition) {
  std::array<uint8_t, 128> next{};
  // Packed 13, for instance, is state 6 with MPS 1.
  for (int packed = 0; packed < 128; ++packed) {
    next[packed] = static_cast<uint8_t>(transition(packed >> 1, packed & 1));
  }
  return next;
}

}  // namespace

// clang-format off
constexpr uint8_t TComCABACTables::sm_aucLPSTable[64][4] = {
    {128, 176, 208, 240}, {128, 167, 197, 227}, {128, 158, 187, 216}, {123, 150, 178, 205},
    {116, 142, 169, 195}, {111, 135, 160, 185}, {105, 128, 152, 175}, {100, 122, 144, 166},
    { 95, 116, 137, 158}, { 90, 110, 130, 150}, { 85, 104, 123, 142}, { 81,  99, 117, 135},
    { 77,  94, 111, 128}, { 73,  89, 105, 122}, { 69,  85, 100, 116}, { 66,  80,  95, 110},
    { 62,  76,  90, 104}, { 59,  72,  86,  99}, { 56,  69,  81,  94}, { 53,  65,  77,  89},
    { 51,  62,  73,  85}, { 48,  59,  69,  80}, { 46,  56,  66,  76}, { 43,  53,  63,  72},
    { 41,  50,  59,  69}, { 39,  48,  56,  65}, { 37,  45,  54,  62}, { 35,  43,  51,  59},
    { 33,  41,  48,  56}, { 32,  39,  46,  53}, { 30,  37,  43,  50}, { 29,  35,  41,  48},
    { 27,  33,  39,  45}, { 26,  31,  37,  43}, { 24,  30,  35,  41}, { 23,  28,  33,  39},
    { 22,  27,  32,  37}, { 21,  26,  30,  35}, { 20,  24,  29,  33}, { 19,  23,  27,  31},
    { 18,  22,  26,  30}, { 17,  21,  25,  28}, { 16,  20,  23,  27}, { 15,  19,  22,  25},
    { 14,  18,  21,  24}, { 14,  17,  20,  23}, { 13,  16,  19,  22}, { 12,  15,  18,  21},
    { 12,  14,  17,  20}, { 11,  14,  16,  19}, { 11,  13,  15,  18}, { 10,  12,  15,  17},
    { 10,  12,  14,  16}, {  9,  11,  13,  15}, {  9,  11,  12,  14}, {  8,  10,  12,  14},
    {  8,   9,  11,  13}, {  7,   9,  11,  12}, {  7,   9,  10,  12}, {  7,   8,  10,  11},
    {  6,   8,   9,  11}, {  6,   7,   9,  10}, {  6,   7,   8,   9}, {  2,   2,   2,   2},
};

// Indexed by the LPS range >> 3, this is the shift that brings a range of 6 or more back to at
// least 256: 6 << 6 is 384, 128 << 1 is 256.
const uint8_t TComCABACTables::sm_aucRenormTable[32] = {
    6, 5, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
};
// clang-format on

constexpr std::array<uint8_t, 128> ContextModel::m_aucNextStateMPS =
    PackedTransitions([](int state, int mps) { return (state + (state < kLastState)) << 1 | mps; });

// An LPS in state 0 flips the MPS, so packed 1 goes to packed 0. In the other states the MPS
// stays.
constexpr std::array<uint8_t, 128> ContextModel::m_aucNextStateLPS = PackedTransitions(
    [](int state, int mps) { return kTransIdxLps[state] << 1 | (state == 0 ? 1 - mps : mps); });

constexpr std::array<ContextModel::State, 128> ContextModel::kStates = [] {
  std::array<State, 128> states{};
  for (uint8_t packed = 0; packed < states.size(); ++packed) {
    uint32_t lps = 0;
    // Runs downwards so that quarter 0 ends in the low byte: state 0 packs to 0xF0D0B080.
    for (int quarter = 3; quarter >= 0; --quarter) {
      lps = lps << 8 | TComCABACTables::sm_aucLPSTable[packed >> 1][quarter];
    }
    states[packed] = {lps, packed, static_cast<uint8_t>(packed & 1), m_aucNextStateMPS[packed],
                      m_aucNextStateLPS[packed]};
  }
  return states;
}();

void ContextModel::init(int qp, int init_value) {
  // 64 bits wide, as the product with the QP could overflow an int for a large init_value.
  const int64_t slope = int64_t{init_value >> 4} * 5 - 45;
  const int offset = ((init_value & 15) << 3) - 16;
  // The clamp to 1..126 keeps the state at 62 or below, so init never picks state 63.
  const int64_t level =
      std::clamp<int64_t>(((slope * std::clamp(qp, 0, 51)) >> 4) + offset, 1, 126);
  // Levels from 64 up have MPS 1, those below MPS 0, and the distance from the middle is the
  // state. An init_value of 154 has slope 0 and offset 64, which gives state 0 with MPS 1 at any
  // QP.
  stages_.fill(kStates[level >= 64 ? (level - 64) << 1 | 1 : (63 - level) << 1]);
  tag_ = 0;
}

}  // namespace vorkel
