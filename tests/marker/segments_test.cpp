/*
 * Compares marker segments with exact bytes and with the values they hand out after default setup
 * or parsing. Rewritten parses bytes into a segment and has BytesOf write it out again, so a test
 * can set input beside output. Some tests feed one object several times, because what an earlier
 * parse left behind is part of the expected result.
 */
#include "support/segments.hpp"

#include <gtest/gtest.h>

#include "support/testenviron.hpp"
#include "vorkel/marker/actable.hpp"
#include "vorkel/marker/appmarkers.hpp"
#include "vorkel/marker/huffmantable.hpp"
#include "vorkel/marker/lscolortrafo.hpp"
#include "vorkel/marker/quantization.hpp"
#include "vorkel/marker/thresholds.hpp"

namespace vorkel::test {
namespace {

template <typename T>
Bytes BytesOf(const T& segment) {
  ByteSink sink(segment.EnvironOf());
  segment.WriteMarker(&sink);
  return sink.Written();
}

// Fails the test if ParseMarker leaves bytes unread. The segment keeps its state, so a second call
// parses over the first result.
template <typename T>
Bytes Rewritten(T& segment, const Bytes& bytes) {
  ByteSource source(segment.EnvironOf(), bytes);
  segment.ParseMarker(&source);
  EXPECT_EQ(source.Rest(), Bytes());
  return BytesOf(segment);
}

TEST(Thresholds, DefaultsFollowTheStandard) {
  TestEnviron env;
  Thresholds thresholds(env);
  for (const auto& [precision, near, expected] :
       {std::tuple<uint8_t, uint8_t, std::array<int, 4>>{8, 0, {255, 3, 7, 21}},
        {8, 2, {255, 9, 17, 35}},
        {4, 0, {15, 2, 3, 4}},
        {12, 0, {4095, 18, 67, 276}}}) {
    // A near of 2 turns 3, 7 and 21 into 3 + 3*2 = 9, 7 + 5*2 = 17 and 21 + 7*2 = 35.
    thresholds.InstallDefaults(precision, near);
    EXPECT_EQ((std::array<int, 4>{thresholds.MaxValOf(), thresholds.T1Of(), thresholds.T2Of(),
                                  thresholds.T3Of()}),
              expected);
  }
}

TEST(LSColorTrafo, DefaultIsTheReversibleTransformation) {
  TestEnviron env;
  LSColorTrafo marker(env);
  marker.InstallDefaults(8, 0);
  // The length 0018 is 24: 2 for itself, 1 for the ID, 2 for the maximum, 1 for the count, 3
  // labels and three rows of 5 bytes.
  EXPECT_EQ(BytesOf(marker), Hex("0018 0D 00FF 03 010002 82 0001 0001 00 0001 0000 00 0001 0000"));
}

// The labels are taken and read before the shifts, the flags and the matrix are taken; data that
// ends among the labels leaves only them, and nothing to write.
TEST(LSColorTrafo, TakesTheLabelsBeforeTheArraysOfThePositions) {
  // These 21 bytes follow the length and the ID, hence the 24 given to ParseMarker. Cut to 5
  // bytes, they end after two of the three labels.
  const Bytes body = Hex("00FF 03 010002 9F 0001 0002 00 0003 0000 00 0001 0000");
  for (const auto& [size, taken, count] :
       {std::tuple<size_t, std::vector<uint32_t>, size_t>{body.size(), {3, 3, 3, 12}, 3},
        {5, {3}, 0}}) {
    SCOPED_TRACE(size);
    TestEnviron env;
    ByteSource source(env, Bytes(body.begin(), body.begin() + static_cast<ptrdiff_t>(size)));
    LSColorTrafo marker(env);
    const size_t before = env.sizes.size();
    EXPECT_EQ(ExceptionStack(env).Run([&] { marker.ParseMarker(&source, 24); }), count != 0);
    EXPECT_EQ(std::vector(env.sizes.begin() + static_cast<ptrdiff_t>(before), env.sizes.end()),
              taken);
    EXPECT_EQ(marker.ComponentCountOf(), count);
    if (count == 0) {
      EXPECT_EQ(BytesOf(marker), Hex("0006 0D 00FF 00"));
    }
  }
}

TEST(Quantization, KeepsTablesInRowOrderAndAsNarrowAsTheyAllow) {
  TestEnviron env;
  Quantization tables(env);
  Bytes narrow, wide;
  for (uint8_t step = 0; step < 64; ++step) narrow.push_back(step), wide = wide + Bytes{0, step};
  EXPECT_EQ(Rewritten(tables, Hex("0083 12") + wide), Hex("0043 02") + narrow);
  // Every step equals its place in the zigzag scan, so index 8, the start of the second row, holds
  // 2, and index 7, the end of the first, holds 28.
  const uint16_t* steps = tables.QuantizationTable(2)->DeltasOf();
  EXPECT_EQ((std::array<int, 5>{steps[0], steps[1], steps[8], steps[7], steps[56]}),
            (std::array{0, 1, 2, 28, 35}));
  // The first step becomes 256, which no byte holds, so the whole table stays at 16 bits.
  wide[0] = 1;
  EXPECT_EQ(Rewritten(tables, Hex("0083 12") + wide), Hex("0083 12") + wide);
  EXPECT_EQ(tables.QuantizationTable(0), nullptr);
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { tables.QuantizationTable(4); }));
}

TEST(Quantization, QualityScalesTheBuiltInTables) {
  TestEnviron env;
  Quantization tables(env);
  const auto corners = [&](uint8_t quality, int matrix, uint8_t index) {
    tables.InitDefaultTables(quality, 0, true, false, false, false, matrix, 8, nullptr, nullptr);
    const uint16_t* steps = tables.QuantizationTable(index)->DeltasOf();
    return std::array<int, 4>{steps[0], steps[7], steps[56], steps[63]};
  };
  EXPECT_EQ(corners(50, 0, 0), (std::array{16, 61, 72, 99}));
  EXPECT_EQ(corners(50, 0, 1), (std::array{17, 99, 99, 99}));
  EXPECT_EQ(corners(25, 0, 0), (std::array{32, 122, 144, 198}));
  for (int matrix = 0; matrix <= 8; ++matrix)
    EXPECT_EQ(corners(100, matrix, 0), (std::array{1, 1, 1, 1}));
  EXPECT_TRUE(Raises(ErrorMissingArgument, [&] { corners(50, -1, 0); }));
}

TEST(CodeTables, AreWrittenAsTheyWereRead) {
  TestEnviron env;
  HuffmanTable huffman(env);
  // The length 0027 is 39: 2 for itself, 18 for DC table 1 and 19 for AC table 1. The latter has
  // two codes of length 2, 00 for F0 and 01 for symbol 0, hence the code 1 below.
  const Bytes dht = Hex("0027 01 01") + Bytes(15) + Hex("07  11 0002") + Bytes(14) + Hex("F000");
  EXPECT_EQ(Rewritten(huffman, dht), dht);
  EXPECT_EQ(huffman.ACTemplateOf(1, HuffmanBaseline, 8, 8, 0)->EncoderOf()->CodeOf(0), 1);
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { huffman.DCTemplateOf(4, HuffmanBaseline, 8, 8, 0); }));

  ACTable conditioning(env);
  EXPECT_EQ(Rewritten(conditioning, Hex("0006 0252 133F")), Hex("0006 0252 133F"));
  // The odd last byte is consumed without effect, and 133F is still written because the parse
  // before set it.
  EXPECT_EQ(Rewritten(conditioning, Hex("0005 0210 00")), Hex("0006 0210 133F")) << "an odd length";
  EXPECT_EQ(conditioning.ACTemplateOf(3, ArithSequential, 8, 8, 0)->BandDiscriminatorOf(), 63);
}

TEST(CodeTables, KeepTheirTableWhenItsReplacementFails) {
  TestEnviron env;
  HuffmanTable huffman(env);
  Rewritten(huffman, Hex("0014 01 01") + Bytes(15) + Hex("07"));
  // The counts announce one code of length 2, but the 19 bytes of the segment end with them; the
  // 09 lies beyond.
  ByteSource too_long(env, Hex("0013 01 00 01") + Bytes(14) + Hex("09"));
  EXPECT_TRUE(Raises(ErrorMalformedStream, "huffman table size corrupt",
                     [&] { huffman.ParseMarker(&too_long); }));
  EXPECT_EQ(huffman.DCTemplateOf(1, HuffmanBaseline, 8, 8, 0)->EncoderOf()->LengthOf(7), 1);

  ACTable conditioning(env);
  Rewritten(conditioning, Hex("0004 0252"));
  // Here 01 means an upper value of 0 and a lower one of 1, while the 52 parsed before means 5 and
  // 2.
  ByteSource inverted(env, Hex("0004 0201"));
  EXPECT_TRUE(Raises(ErrorMalformedStream,
                     "upper DC conditioning parameter must be larger or equal to the lower one",
                     [&] { conditioning.ParseMarker(&inverted); }));
  const ACTemplate* kept = conditioning.DCTemplateOf(2, ArithSequential, 8, 8, 0);
  EXPECT_EQ(std::pair(kept->UpperThresholdOf(), kept->LowerThresholdOf()),
            std::pair(uint8_t{5}, uint8_t{2}));
}

TEST(AdobeMarker, IsWrittenAsItWasRead) {
  TestEnviron env;
  AdobeMarker marker(env);
  const Bytes fields = Hex("0064 0000 0000 02");
  // The source starts after the length and the name, so 14 counts 2 + 5 + 7 bytes.
  ByteSource source(env, fields);
  marker.ParseMarker(&source, 14);
  EXPECT_EQ(BytesOf(marker), Hex("000E") + Text("Adobe") + fields);
}

}  // namespace
}  // namespace vorkel::test
