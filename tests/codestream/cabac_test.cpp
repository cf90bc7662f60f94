#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "support/bytes.hpp"
#include "support/printed.hpp"
#include "support/testenviron.hpp"
#include "vorkel/codestream/cabacdecoder.hpp"
#include "vorkel/codestream/cabacencoder.hpp"

namespace vorkel::test {
namespace {

struct Cabac : testing::Test {
  Cabac() {
    encoder.init(&sink, nullptr);
    encoder.setBinCountingEnableFlag(true);
    encoder.start();
  }

  void StartDecoding(const Bytes& bytes) {
    decoder.init(&source.emplace(env, bytes), nullptr);
    decoder.start();
  }

  static ContextModel Even() {
    ContextModel model;
    model.init(0, 10);
    return model;
  }

  TestEnviron env;
  ByteSink sink{env};
  std::optional<ByteSource> source;
  TEncBinCABAC encoder;
  TDecBinCABAC decoder;
};

TEST_F(Cabac, TransitionsShowTwoCyclesLate) {
  ContextModel model = Even();
  const auto use = [&](uint32_t cycle) {
    model.updateState(cycle);
    const int state = model.getState();
    model.updateMPS();
    return state;
  };
  EXPECT_EQ((std::array{use(0), use(0), use(1), use(2), use(3), use(9)}),
            (std::array{0, 0, 0, 2, 3, 5}));

  model = Even();
  model.updateLPS();
  for (const auto& [cycle, mps] : {std::pair{1u, 1}, {2u, 0}}) {
    model.updateState(cycle);
    EXPECT_EQ(model.getMps(), mps);
  }
}

TEST_F(Cabac, ReadsBackEveryKindOfBin) {
  enum Kind { kSkewed, kEven, kBypass, kTerminate };
  std::minstd_rand random;
  std::vector<std::pair<Kind, uint32_t>> bins;
  ContextModel models[2] = {Even(), Even()};
  for (int i = 0; i < 100000; ++i) {
    const auto kind = static_cast<Kind>(random() % 4);
    const uint32_t bin = kind == kTerminate ? 0 : random() % (kind == kSkewed ? 20 : 2) == 0;
    bins.emplace_back(kind, bin);
    if (kind < kBypass) encoder.encodeBin(bin, models[kind]);
    if (kind == kBypass) encoder.encodeBinEP(bin);
    if (kind == kTerminate) encoder.encodeBinTrm(bin);
  }
  encoder.encodeBinsEP(0xDEADBEEF, 32);
  encoder.align();
  encoder.encodeAlignedBinsEP(0x155, 11);
  const uint32_t bits = encoder.getNumWrittenBits();
  encoder.flush();
  EXPECT_NEAR(8.0 * static_cast<double>(sink.Written().size()), bits + 12.0, 5);

  StartDecoding(sink.Written());
  models[0] = models[1] = Even();
  uint32_t bin = 0;
  for (const auto& [kind, expected] : bins) {
    if (kind < kBypass) decoder.decodeBin(bin, models[kind]);
    if (kind == kBypass) decoder.decodeBinEP(bin);
    if (kind == kTerminate) decoder.decodeBinTrm(bin);
    ASSERT_EQ(bin, expected);
  }
  decoder.decodeBinsEP(bin, 32);
  EXPECT_EQ(bin, 0xDEADBEEF);
  decoder.align();
  decoder.decodeAlignedBinsEP(bin, 11);
  EXPECT_EQ(bin, 0x155u);
  decoder.decodeBinTrm(bin);
  EXPECT_EQ(bin, 1u);
}

// Bits above the count asked for are no bins, and must not reach the interval.
TEST_F(Cabac, BypassBinsAreOnlyTheBitsAskedFor) {
  for (const int count : {5, 8, 13}) {
    SCOPED_TRACE(count);
    ByteSink written(env);
    TEncBinCABAC bypass;
    bypass.init(&written, nullptr);
    bypass.start();
    bypass.encodeBinsEP(0xABCD1234, count);
    bypass.encodeBinEP(1);
    bypass.flush();
    ByteSource read(env, written.Written());
    decoder.init(&read, nullptr);
    decoder.start();
    uint32_t bins = 0, bin = 0;
    decoder.decodeBinsEP(bins, count);
    decoder.decodeBinEP(bin);
    EXPECT_EQ(bins, 0xABCD1234 & ((1u << count) - 1));
    EXPECT_EQ(bin, 1u);
  }
}

// A bypass bin is a 1 only when it is 1, or at the aligned range when its low bit is. Worked by
// hand: after start, a bin coded 0 and the terminating 1 leave 9 bits 011111110 and the stop bit; a
// 1 instead gives 111111101. After align the range is 256 less 2 for the terminating bin, and 2
// and 3 leave 001111111 and 011111111.
TEST_F(Cabac, BypassBinIsOneOnlyForOne) {
  for (const auto& [bin, aligned, expected] : {std::tuple{0u, false, "7F 40"},
                                               {1u, false, "FE C0"},
                                               {2u, false, "7F 40"},
                                               {3u, false, "7F 40"},
                                               {2u, true, "3F C0"},
                                               {3u, true, "7F C0"}}) {
    SCOPED_TRACE(testing::Message() << bin << (aligned ? " aligned" : ""));
    ByteSink written(env);
    TEncBinCABAC coder;
    coder.init(&written, nullptr);
    coder.start();
    if (aligned) coder.align();
    coder.encodeBinEP(bin);
    coder.encodeBinTrm(1);
    coder.finish();
    EXPECT_EQ(written.Written(), Hex(expected));
  }
}

// The bins of 41 00 00 ... keep the encoder at 40 FF FF ... until the carry arrives.
TEST_F(Cabac, CarriesThroughARunOfOnes) {
  const Bytes bytes = Hex("41 000000000000 80 5A5A5A5A");
  StartDecoding(bytes);
  for (uint32_t i = 0, bin = 0; i < 72; ++i) {
    decoder.decodeBinEP(bin);
    encoder.encodeBinEP(bin);
  }
  encoder.finish();
  const Bytes written = sink.Written();
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 8), Bytes(bytes.begin(), bytes.begin() + 8));
}

TEST_F(Cabac, RunsOfOnesAreTheSameBinsOneByOne) {
  std::minstd_rand random;
  Bytes bytes(600);
  for (size_t i = 0; i < bytes.size(); i += 37) bytes[i] = static_cast<uint8_t>(random());
  StartDecoding(bytes);
  ByteSource again(env, bytes);
  TDecBinCABAC plain;
  plain.init(&again, nullptr);
  plain.start();

  ContextModel model = Even(), plain_model = Even();
  int settled = 0;
  for (int run = 0; run < 3000; ++run) {  // goes well past the end of the data
    const auto limit = static_cast<uint32_t>(random() % 300);
    uint32_t ones = 0;
    for (uint32_t bin = 1; bin && ones < limit; ones += bin) plain.decodeBin(bin, plain_model);
    ASSERT_EQ(decoder.decodeOnes(model, limit), ones) << run;
    settled += model.isSettledOnOne();
  }
  EXPECT_GT(settled, 10);
}

// Hands its bytes out a few at a time, and notes where each window that it opens starts.
class Trickle : public ByteStream {
 public:
  Trickle(Environ* env, Bytes bytes, size_t chunk)
      : ByteStream(env, 0), bytes_(std::move(bytes)), chunk_(chunk) {}

  uint32_t Fill() override {
    const size_t at = FilePosition();
    const size_t size = std::min(chunk_, bytes_.size() - at);
    fills.push_back(at);
    if (size > 0) window_.Advance(bytes_.data() + at, size);
    return static_cast<uint32_t>(size);
  }
  void Flush() override {}
  int32_t Query() override { return 0; }
  int32_t PeekWord() override { return EndOfStream; }

  std::vector<size_t> fills;

 private:
  Bytes bytes_;
  size_t chunk_;
};

// An engine that holds the window loads bytes before they are due. Its bins, the place that it
// shows the stream at and the windows that the stream opens must be those of one that does not,
// also past the end of the data and with a register that damaged data has driven out of range.
TEST_F(Cabac, BytesLoadedAheadChangeNeitherBinsNorTheStreamsPlace) {
  std::minstd_rand random;
  Bytes noise(700), damaged(700, 0xFF);
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
  for (size_t i = 0; i < damaged.size(); i += 3) damaged[i] = static_cast<uint8_t>(random());
  for (const Bytes& bytes : {noise, damaged}) {
    for (const size_t chunk : {1, 5, 11, 64, 4096}) {
      SCOPED_TRACE(chunk);
      Trickle held_source(env, bytes, chunk), plain_source(env, bytes, chunk);
      TDecBinCABAC held, plain;
      held.init(&held_source, nullptr);
      plain.init(&plain_source, nullptr);
      held.start();
      plain.start();
      held.HoldWindow();
      ContextModel held_models[2] = {Even(), Even()}, plain_models[2] = {Even(), Even()};
      for (int op = 0; op < 4000; ++op) {  // some 2,000 bytes: well past the end of the data
        const uint32_t choice = random() % 16;
        const auto count = static_cast<int>(random() % 20 + 1);
        uint32_t bins = 0, expected = 0;
        if (choice < 6) {
          held.decodeBin(bins, held_models[choice % 2]);
          plain.decodeBin(expected, plain_models[choice % 2]);
        } else if (choice < 10) {
          held.decodeBinEP(bins);
          plain.decodeBinEP(expected);
        } else if (choice == 10) {
          held.decodeBinsEP(bins, count);
          plain.decodeBinsEP(expected, count);
        } else if (choice == 11) {
          bins = held.decodeOnes(held_models[0], static_cast<uint32_t>(count));
          expected = plain.decodeOnes(plain_models[0], static_cast<uint32_t>(count));
        } else if (choice == 12) {
          held.decodeBinTrm(bins);
          plain.decodeBinTrm(expected);
        } else if (choice == 13) {
          held.align();
          plain.align();
          held.decodeAlignedBinsEP(bins, count);
          plain.decodeAlignedBinsEP(expected, count);
        } else if (choice == 14) {
          held.ShowWindow();
          bins = static_cast<uint32_t>(held_source.FilePosition());
          expected = static_cast<uint32_t>(plain_source.FilePosition());
        } else {  // as at the end of a line
          held.GiveWindowBack();
          bins = static_cast<uint32_t>(held_source.FilePosition());
          expected = static_cast<uint32_t>(plain_source.FilePosition());
          held.HoldWindow();
        }
        ASSERT_EQ(bins, expected) << "operation " << op << ", choice " << choice;
      }
      EXPECT_EQ(held_source.fills, plain_source.fills);
    }
  }
}

TEST_F(Cabac, EncoderFlagsAWindowThatOverflows) {
  encoder.finish();
  EXPECT_EQ(sink.Written(), Hex("40"));
  encoder.start();
  encoder.setStreamNum(75);
  const Printed printed = PrintedBy([&] {
    for (int i = 0; i < 234; ++i) {
      ContextModel sure;
      sure.init(0, 15);
      encoder.encodeBin(0, sure);
    }
  });
  EXPECT_TRUE(encoder.TestBacFail());
  EXPECT_TRUE(Contains(printed.err, "Error! bitsum overflow 256 bits."));
}

// The last three of 78 slots also start empty: 257 bits left in the slot of cycle 75 would make
// the first cycle after a start overflow.
TEST_F(Cabac, StartEmptiesTheWholeWindow) {
  encoder.setStreamNum(75);
  encoder.setBinCountingEnableFlag(false);
  encoder.setBinsCoded(3 * 75 + 1);  // the middle of cycle 75, where no bin looks at the window
  for (int i = 0; i < 257; ++i) encoder.encodeBinEP(0);
  encoder.start();
  encoder.setBinCountingEnableFlag(true);
  encoder.setBinsCoded(0);
  const Printed printed = PrintedBy([&] {
    for (int i = 0; i < 3; ++i) encoder.encodeBinEP(0);
  });
  EXPECT_EQ(printed.err, "");
  EXPECT_FALSE(encoder.TestBacFail());
}

// Without counting the bin count stays at 2. A decision bin looks at the window once the count is a
// multiple of 3, so never; a bypass bin looks whenever it is the last of its cycle, so every time.
// All bits then pile up in the slot of cycle 0: one per bypass bin, so bins 257 to 300 overflow,
// and each prints a line for every one of the four slots that the running sum passes.
TEST_F(Cabac, WindowIsCheckedWhereEachKindOfBinEndsACycle) {
  for (const bool decision : {true, false}) {
    SCOPED_TRACE(decision ? "decision" : "bypass");
    TEncBinCABAC counting_off;
    counting_off.init(&sink, nullptr);
    counting_off.setStreamNum(1);
    counting_off.setBinsCoded(2);
    counting_off.start();
    const Printed printed = PrintedBy([&] {
      for (int i = 0; i < 300; ++i) {
        ContextModel sure;
        sure.init(0, 15);
        if (decision) {
          counting_off.encodeBin(0, sure);  // the unlikely bin, of several bits
        } else {
          counting_off.encodeBinEP(1);
        }
      }
    });
    const auto lines = std::ranges::count(printed.err, '\n');
    EXPECT_EQ(lines, decision ? 0 : (300 - 256) * 4);
    EXPECT_EQ(counting_off.TestBacFail(), !decision);
    EXPECT_EQ(counting_off.getBinsCoded(), 2u);
    if (!decision) {
      EXPECT_TRUE(Contains(printed.err, "bitsum: 257\n"));
    }
  }
}

}  // namespace
}  // namespace vorkel::test
