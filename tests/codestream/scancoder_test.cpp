#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "support/packer.hpp"
#include "support/printed.hpp"
#include "support/segments.hpp"
#include "support/testenviron.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/codestream/jpeglsscan.hpp"
#include "vorkel/control/linebitmaprequester.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/scan.hpp"

namespace vorkel::test {
namespace {

// A frame of one channel and one plane, with a plane buffer that the test can see.
struct ScanCoder : testing::Test {
  void UseOwnPlane() {
    frame->SettingChannelWidth(true);
    plane.emplace(frame);
    plane->PrepareForDecoding();
    frame->SetPlaneBuffer(&*plane, &*plane);
  }

  void StartDecoding(int width, int height, uint8_t near, const std::vector<Bytes>& sub_streams) {
    const JPG_TagItem tags[] = {{LutTagDepth, 1},
                                {LutTagWidth0, width},
                                {LutTagHeight, height},
                                {LutTagPlaneNumber, 1},
                                {LutTagParal, static_cast<int>(sub_streams.size())},
                                {TagListEnd, 0}};
    image.InstallDefaultCfg(tags);
    ByteSource header(env, {near});
    frame = image.StartParseFrame(&header);
    UseOwnPlane();
    ASSERT_EQ(frame->StartParseScan(&header, nullptr), nullptr);
    scan = frame->StartParseScan(&header, nullptr);
    ByteStream* streams[kMaxSubStreams] = {};
    for (size_t m = 0; m < sub_streams.size(); ++m)
      streams[m] = &sources.emplace_back(env, sub_streams[m]);
    frame->SetBACParalNum(0);
    frame->SetDecBACStream(streams, nullptr);
  }

  void StartEncoding(uint32_t width, uint32_t height, int near) {
    const JPG_TagItem tags[] = {{LutTagPlaneNumber, 1}, {LutTagNear0, near}, {TagListEnd, 0}};
    image.InstallDefaultParameters(&width, height, 1, 8, LSNearLossless, 0, false, false, nullptr,
                                   nullptr, 0, tags);
    frame = image.StartWriteFrame(&sink);
    UseOwnPlane();
    frame->SetNear(0);
    scan = frame->StartWriteScan(&sink, nullptr);
    ByteStream* streams[kMaxSubStreams] = {&sink, &sink, &sink};
    frame->SetEncBACStream(streams, nullptr, 3);
  }

  // A coder of the test's own for the scan.
  SingleComponentLSScan& Coder(uint8_t near) {
    const uint8_t no_mapping[4] = {};
    coder.emplace(frame, scan, near, no_mapping, 0, 1);
    coder->StartParseScan(nullptr, nullptr, &*plane);
    return *coder;
  }

  Bytes Samples() {
    Bytes samples;
    for (const Line& line : Chain(plane->LinesOf(0).Head())) {
      for (uint32_t x = 0; x < frame->WidthOf(); ++x)
        samples.push_back(static_cast<uint8_t>(line.data[x] >> 4));
    }
    return samples;
  }

  TestEnviron env;
  Image image{env};
  std::optional<LineBitmapRequester> plane;
  std::optional<SingleComponentLSScan> coder;
  std::deque<ByteSource> sources;
  ByteSink sink{env};
  Frame* frame = nullptr;
  Scan* scan = nullptr;
};

TEST_F(ScanCoder, DryRunReconstructsWhatADecoderGets) {
  Bytes samples = MakeTables({{101}, 7}, 100)[0];
  StartEncoding(101, 7, 3);
  for (const uint8_t* row = samples.data(); scan->StartMCURow(); row += 101) {
    std::transform(row, row + 101, plane->CurrentLineOf(0)->data,
                   [](int sample) { return sample << 4; });
    EXPECT_FALSE(scan->WriteMCU());
  }
  EXPECT_TRUE(Raises(ErrorInvalidRequest, [&] { scan->WriteMCU(); }));
  frame->EndWriteScan();
  PackPlane(samples, 101, 3, 3, 8);
  EXPECT_EQ(Samples(), samples);
}

// Without a height the coder looks for a marker in front of every sample.
TEST_F(ScanCoder, DecodesSampleBySampleUntilTheHeightIsAnnounced) {
  Bytes samples = MakeTables({{23}, 6}, 40)[0];
  StartDecoding(23, 0, 1, PackPlane(samples, 23, 2, 1, 8));
  for (int y = 0; y < 6; ++y) {
    ASSERT_TRUE(scan->StartMCURow());
    scan->ParseMCU();
  }
  EXPECT_EQ(Samples(), samples);

  ByteSource marker(env, Hex("0000 FF FFDC 0004 0006")), other(env, Hex("0000"));
  ByteStream* streams[kMaxSubStreams] = {&marker, &other};
  frame->SetDecBACStream(streams, nullptr);
  ASSERT_TRUE(scan->StartMCURow());
  scan->ParseMCU();
  EXPECT_FALSE(scan->StartMCURow());
  EXPECT_EQ(image.HeightOf(), 6u);
}

// A DNL marker holds 16 bits, so only a frame without a height gives up on one: its 65536th line is
// where the marker would stand at the latest, and the next row raises. A known height above that is
// decoded to its end. The empty sub-stream decodes as errors of zero.
TEST_F(ScanCoder, DecodesAKnownHeightBeyondWhatADNLMarkerHolds) {
  StartDecoding(1, 70000, 0, {Bytes{}});
  uint32_t lines = 0;
  for (; scan->StartMCURow(); ++lines) scan->ParseMCU();
  EXPECT_EQ(lines, 70000u);
}

TEST_F(ScanCoder, GivesUpOnADNLMarkerOnlyWithoutAHeight) {
  StartDecoding(1, 0, 0, {Bytes{}});
  uint32_t lines = 0;
  EXPECT_TRUE(Raises(ErrorMalformedStream, "found no DNL marker within 65535 lines", [&] {
    for (; scan->StartMCURow(); ++lines) scan->ParseMCU();
  }));
  EXPECT_EQ(lines, 65536u);
}

// Each sub-stream comes in windows of 1, 2 or 3 bytes, each in a buffer of its own, so that its
// reads go through Fill in the middle of a line.
TEST_F(ScanCoder, DecodesSubStreamsThatComeInSmallWindows) {
  struct Dribble : ByteSource {
    Dribble(Environ* env, Bytes delivered) : ByteSource(env, {}), bytes(std::move(delivered)) {}
    uint32_t Fill() override {
      const size_t size = std::min(bytes.size() - next, pieces.size() % 3 + 1);
      if (size == 0) return 0;
      Bytes& piece = pieces.emplace_back(bytes.begin() + next, bytes.begin() + next + size);
      next += size;
      window_.Advance(piece.data(), size);
      return static_cast<uint32_t>(size);
    }
    Bytes bytes;
    size_t next = 0;
    std::deque<Bytes> pieces = {};
  };
  for (const int noise : {3, 60}) {
    SCOPED_TRACE(noise);
    Bytes samples = MakeTables({{37}, 5}, noise)[0];
    const std::vector<Bytes> packed = PackPlane(samples, 37, 3, 0, 8);
    StartDecoding(37, 5, 0, packed);
    std::deque<Dribble> dribbles;
    ByteStream* streams[kMaxSubStreams] = {};
    for (size_t m = 0; m < packed.size(); ++m) streams[m] = &dribbles.emplace_back(env, packed[m]);
    frame->SetDecBACStream(streams, nullptr);
    for (int y = 0; y < 5; ++y) {
      ASSERT_TRUE(scan->StartMCURow());
      scan->ParseMCU();
    }
    EXPECT_EQ(Samples(), samples);
  }
}

TEST_F(ScanCoder, ArithmeticGivesTheWorkedFigures) {
  StartDecoding(8, 8, 1, {Bytes(4)});
  JPEGLSScan& ls = Coder(1);
  EXPECT_EQ((std::array{ls.Reconstruct(false, 250, 3), ls.Reconstruct(true, 1, 2)}),
            (std::array{1, 253}));
  EXPECT_EQ((std::array{ls.QuantizePredictionError(5), ls.QuantizePredictionError(-5),
                        ls.QuantizePredictionError(200)}),
            (std::array{2, -2, -19}));
  for (int update = 0; update <= 12; ++update) {
    EXPECT_EQ(ls.GolombParameter(0), update < 12 ? 1 : 6) << update;
    ls.UpdateState(0, 100);
  }
  for (int update = 0; update < 12; ++update) ls.UpdateState(0, INT32_MAX / 16);
  EXPECT_EQ(ls.GolombParameter(0), 0);
  EXPECT_EQ(env.warnings.size(), 1u);
}

TEST_F(ScanCoder, SingleCodesReadAsTheLineDecoderReadsThem) {
  Bytes samples = {128 + 5, 128 - 100};  // with k = 2 a regular code, and an escape
  StartDecoding(2, 1, 0, {Bytes(4)});
  JPEGLSScan& ls = Coder(0);
  ByteSource source(env, PackPlane(samples, 2, 1, 0, 8)[0]);
  ByteStream* stream = &source;
  ls.SetDecBACStream(&stream, nullptr);
  for (const int error : {5, -100})
    EXPECT_EQ(ls.GolombDecode(ls.GolombParameter(0), 23, 0), JPEGLSScan::ErrorMapping(error, 0));
}

TEST_F(ScanCoder, RefusesWhatIsBeyondItsTables) {
  StartDecoding(8, 8, 0, {Bytes(4)});
  JPEGLSScan& ls = Coder(0);
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { ls.SetBACParalNum(0); }));
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { ls.SetBACParalNum(6); }));
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { ls.GolombParameter(407); }));
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { frame->setPlaneNum(0); }));
  EXPECT_TRUE(Raises(ErrorNotDefined, [&] { ls.ParseMCU(); })) << "it has no streams";
  EXPECT_TRUE(Raises(ErrorUnsupportedFeature, [&] { frame->StartMeasureScan(); }));
}

// Each engine starts on two bytes of its own sub-stream, so the bytes left tell how many there are.
TEST_F(ScanCoder, SubStreamCountsAreBytes) {
  StartDecoding(8, 8, 0, {Bytes(4)});
  JPEGLSScan& ls = Coder(0);
  const auto streams_started = [&](auto&& set_count) {
    std::deque<ByteSource> fresh;
    ByteStream* streams[kMaxSubStreams];
    for (ByteStream*& stream : streams) stream = &fresh.emplace_back(env, Bytes(4));
    set_count();
    scan->SetDecBACStream(streams, nullptr);
    ls.SetDecBACStream(streams, nullptr);
    return std::ranges::count_if(fresh, [](const ByteSource& s) { return s.Rest().size() == 0; });
  };
  for (const auto& [count, taken] : {std::pair{259, 3}, {257, 1}, {261, 5}}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(streams_started([&, count = count] {
                scan->SetBACParalNum(count);
                ls.SetBACParalNum(count);
              }),
              taken);
    EXPECT_EQ(scan->getParalNumber(), taken);
  }
  for (const int count : {256, 262, 0}) {
    SCOPED_TRACE(count);
    EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { scan->SetBACParalNum(count); }));
    EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { ls.SetBACParalNum(count); }));
    EXPECT_EQ(scan->getParalNumber(), 5) << "a refused count is not kept";
  }
}

TEST_F(ScanCoder, RestartMarkersAreWrittenAndResynchronise) {
  Parse(*image.TablesOf(), Segment(0xFFDD, Hex("0002")));
  StartDecoding(8, 8, 0, {Bytes(4)});
  JPEGLSScan& ls = Coder(0);
  ByteSource stream(env, Hex("FF FFD0  1234 FFD0 FFD2"));  // RST1 is lost
  std::string read;
  for (int unit = 0; unit < 8; ++unit) read += ls.BeginReadMCU(&stream) ? 'y' : 'n';
  EXPECT_EQ(read, "yyyynnyy");
  EXPECT_EQ(env.warnings.size(), 1u);
  EXPECT_TRUE(Raises(ErrorStreamTruncated, [&] { ls.BeginReadMCU(&stream); }));

  Coder(0);  // afresh, since the markers of a written pass go on from those before
  ls.StartWriteScan(&sink, nullptr, &*plane);
  ByteStream* streams[kMaxSubStreams] = {&sink};
  ls.SetEncBACStream(streams, nullptr, 1);
  for (int unit = 0; unit < 5; ++unit) ls.BeginWriteMCU(&sink);
  EXPECT_EQ(sink.Written(), Hex("FE80 FFD0 FE80 FFD1"));
}

// Each of the three encoders ends with FE 80 when it is flushed without having coded a bin (a
// terminating bin from the start, then the stop bit), and in front of every restart marker all are
// flushed. The markers of a second pass go on from those of the first.
TEST_F(ScanCoder, ASecondPassGoesOnWithTheRestartMarkers) {
  Parse(*image.TablesOf(), Segment(0xFFDD, Hex("0002")));
  StartEncoding(8, 2, 0);
  std::string expected;
  const auto line = [&](const std::string& markers) {
    for (size_t at = 0; at < markers.size(); at += 2)
      expected += "FE80FE80FE80 FF" + markers.substr(at, 2);
    ASSERT_TRUE(scan->StartMCURow());
    std::fill_n(plane->CurrentLineOf(0)->data, 8, 100 << 4);
    EXPECT_FALSE(scan->WriteMCU());
    EXPECT_EQ(sink.Written(), Hex(expected));
  };
  line("D0D1D2");
  frame->StartWriteScan(&sink, nullptr);
  line("D3D4D5D6");
}

TEST_F(ScanCoder, MakesItsLinesAndDefaultThresholdsOnceAndGivesThemBackInThatOrder) {
  StartDecoding(8, 2, 0, {Bytes(4)});
  const size_t first = env.allocations;
  SingleComponentLSScan& ls = Coder(0);
  const size_t made = env.allocations - first;
  ls.StartParseScan(nullptr, nullptr, &*plane);
  EXPECT_EQ(env.allocations - first, made) << "a second start makes nothing";

  // The thresholds, then the current and the above line of the one component.
  const size_t thresholds = first, lines[] = {first + 1, first + 2};
  for (const size_t number : {thresholds, lines[0], lines[1]})
    EXPECT_EQ(env.ReleasedAt(number), -1);
  coder.reset();
  EXPECT_LT(env.ReleasedAt(lines[0]), env.ReleasedAt(thresholds));
  EXPECT_LT(env.ReleasedAt(lines[1]), env.ReleasedAt(thresholds));
  EXPECT_GE(env.ReleasedAt(lines[0]), 0);
}

TEST_F(ScanCoder, RowsAreHeldToTheByteBudget) {
  StartEncoding(8, 6, 0);
  image.setPlaneNum(5);  // a length table of 16 bytes
  const auto test = [&](int row, int bytes) {
    image.setLineByteSize(row, 0, bytes);
    return PrintedBy([&] { image.TestLineByte(row, 0); }).err;
  };
  EXPECT_EQ(test(0, 10) + test(1, 20) + test(2, 30), "");
  EXPECT_EQ(test(3, 48), "");
  EXPECT_EQ(test(3, 49),
            "Over 4-Line compression ratio, line: 3, MaxLineByte: 200, LineBytes: 208 \n");
  EXPECT_TRUE(Raises(ErrorInvalidRequest, [&] { image.setLineByteSize(0, 0, 4081); }));
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { image.setLineByteSize(6, 0, 1); }));
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { image.setLineByteSize(0, 5, 1); }));
}

// A later configuration clears the pixels per cycle of the channels it takes, and with them their
// most: a scan of a channel beyond them keeps its own count, but has no budget to keep to.
TEST_F(ScanCoder, BudgetIsOffWithoutAMostPixelsPerCycle) {
  uint32_t widths[] = {8, 8, 8};
  const JPG_TagItem tags[] = {{LutTagPlaneNumber, 1}, {TagListEnd, 0}};
  image.InstallDefaultParameters(widths, 2, 3, 8, LSNearLossless, 0, false, false, nullptr, nullptr,
                                 0, tags);
  frame = image.StartWriteFrame(&sink);
  uint8_t paral[kMaxChannels][kMaxPlanes] = {{1, 1, 1, 1, 1}};
  frame->SettingDefaultMarker(widths, 2, 8, 1, paral, 1);
  ASSERT_EQ(std::pair(frame->getPixelPerCycle(2), frame->getMaxPixelPerCycle()),
            (std::pair<uint8_t, uint8_t>(2, 0)));
  frame->NextScan();
  frame->NextScan();
  scan = frame->StartWriteScan(&sink, nullptr);
  ByteStream* streams[kMaxSubStreams] = {&sink, &sink, &sink, &sink, &sink};
  frame->SetEncBACStream(streams, nullptr, 1);
  ASSERT_TRUE(scan->StartMCURow());
  EXPECT_EQ(PrintedBy([&] { EXPECT_FALSE(scan->WriteMCU()); }).err, "");
}

}  // namespace
}  // namespace vorkel::test
