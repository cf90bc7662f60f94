/*
 * Checks the helpers round the tools: reading PNM and PFM images, accepting an alpha image, and
 * turning settings into numbers and tables. A Pnm writes its bytes to a scratch file, opens that
 * and keeps the header's fields and the error text; Next then reads one pixel after another from
 * the open file. The tests of settings call plain functions and compare worked values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/files.hpp"
#include "support/printed.hpp"
#include "support/segments.hpp"
#include "vorkel/frontend/pnm.hpp"
#include "vorkel/frontend/toolsettings.hpp"

namespace vorkel::test {
namespace {

struct Pnm {
  explicit Pnm(const Bytes& bytes) {
    const std::string path = ScratchFile(bytes);
    err = PrintedBy([&] {
            file = OpenPNMFile(path.c_str(), width, height, depth, precision, is_float, big_endian);
          }).err;
  }
  // Runs before the members go, so the file is closed while its directory still exists. A refused
  // header leaves file null.
  ~Pnm() {
    if (file) std::fclose(file);
  }

  std::string ScratchFile(const Bytes& bytes) const { return dir.Put("image", bytes); }

  std::tuple<int, int, int, bool> Next() const {
    int r = 0, g = 0, b = 0;
    double luminance = 0;
    const bool clamped =
        ReadRGBTriple(file, r, g, b, luminance, precision, depth, is_float, big_endian, false);
    return {r, g, b, clamped};
  }

  ScratchDir dir;
  std::FILE* file = nullptr;
  int width = 0, height = 0, depth = 0, precision = 0;
  bool is_float = false, big_endian = false;
  std::string err;
};

TEST(Pnm, PrecisionHoldsTheMaximumValue) {
  // Precision is the smallest number of bits that holds the maximum: 255 fits in 8, 256 needs 9.
  for (const auto& [max, bits] : {std::pair{1, 1}, {255, 8}, {256, 9}, {1023, 10}, {65535, 16}}) {
    const Pnm pnm(Text("P5\n# comment\n3 2\n" + std::to_string(max) + "\n"));
    EXPECT_EQ(std::tuple(pnm.width, pnm.height, pnm.depth, pnm.precision),
              std::tuple(3, 2, 1, bits));
  }
}

TEST(Pnm, RefusesInvalidHeaders) {
  for (const char* header :
       {"", "P3\n1 1\n255\n", "P5\n0 1\n255\n", "P5\n1 -1\n255\n", "P6\n1 1\n0\n",
        "P6\n1 1\n65536\n", "P5\n99999999999 1\n255\n", "P5\n1 1\n"}) {
    const Pnm pnm(Text(header));
    EXPECT_EQ(pnm.file, nullptr) << header;
    EXPECT_NE(pnm.err, "") << header;
  }
}

TEST(Pnm, ReadsPixelsUntilTheFileEnds) {
  // A maximum over 255 makes two bytes per sample, high byte first: 03FF is 1023 and 0100 is 256.
  EXPECT_EQ(Pnm(Text("P6\n1 1\n1023\n") + Hex("03FF 0001 0100")).Next(),
            std::tuple(1023, 1, 256, false));
  // Float samples come back as the bits of a half: 1 is 0x3C00 and 0.5 is 0x3800. The -2 becomes 0
  // and sets the clamped flag.
  EXPECT_EQ(Pnm(Text("PF\n1 1\n1.0\n") + Floats({1, -2, 0.5})).Next(),
            std::tuple(0x3C00, 0, 0x3800, true));
  // A negative scale means little-endian, so 0000803F is 1.0, and the one grey value fills all
  // three samples.
  EXPECT_EQ(Pnm(Text("Pf\n1 1\n-1.0\n") + Hex("0000803F")).Next(),
            std::tuple(0x3C00, 0x3C00, 0x3C00, false));
  // The header promises two pixels but the data holds one, so the second read ends the process.
  const Pnm grey(Text("P5\n2 1\n255\n") + Hex("0A"));
  EXPECT_EQ(grey.Next(), std::tuple(10, 10, 10, false));
  EXPECT_EXIT(grey.Next(), testing::ExitedWithCode(20), "Error reading the source file");
}

// X = Y = Z = 100 of 255 gives R 120.478, G 94.830, B 90.862, truncated to 120, 94 and 90, and the
// luminance (0.2126 x 120 + 0.7152 x 94 + 0.0722 x 90) / 255.
TEST(Pnm, TakesTheLuminanceOfXyzFromTheTruncatedSamples) {
  const Pnm pnm(Text("P6\n1 1\n255\n") + Hex("646464"));
  int r = 0, g = 0, b = 0;
  double luminance = 0;
  EXPECT_FALSE(
      ReadRGBTriple(pnm.file, r, g, b, luminance, pnm.precision, pnm.depth, false, false, true));
  EXPECT_EQ(std::tuple(r, g, b), std::tuple(120, 94, 90));
  // Without the truncation the luminance would be about 0.3921, far outside this tolerance.
  EXPECT_NEAR(luminance, 0.389171765, 1e-9);
}

TEST(Pnm, AlphaChannelMustFitItsImage) {
  const ScratchDir dir;
  // The alpha image has to be 3 by 2 with one component; 16 bits are accepted with the residual
  // flag and refused without it.
  const std::tuple<const char*, bool, bool> cases[] = {{"P5\n3 2\n255\n", false, true},
                                                       {"P5\n3 3\n255\n", false, false},
                                                       {"P6\n3 2\n255\n", false, false},
                                                       {"P5\n3 2\n65535\n", false, false},
                                                       {"P5\n3 2\n65535\n", true, true}};
  for (const auto& [header, residual, accepted] : cases) {
    int precision = 0, hidden_bits = 0;
    bool is_float = false, big_endian = false;
    uint16_t table[256];
    std::FILE* file = nullptr;
    PrintedBy([&, path = dir.Put("alpha", Text(header)), with_residual = residual] {
      file = PrepareAlphaForRead(path.c_str(), 3, 2, precision, is_float, big_endian, with_residual,
                                 hidden_bits, table);
    });
    EXPECT_EQ(file != nullptr, accepted) << header;
    if (file) std::fclose(file);
  }
}

TEST(ToolSettings, GiveTheWorkedFigures) {
  for (const auto& [quality, hdr, expected] :
       {std::tuple{95, true, std::pair{67, 27}}, {200, true, {100, 100}}, {150, false, {100, 0}}}) {
    std::pair<int, int> split;
    SplitQualityC(quality, hdr, split.first, split.second);
    EXPECT_EQ(split, expected);
  }
  // 65536 is past the largest half, 65504, and becomes infinity; 2^-24 is the smallest subnormal,
  // with bits 1.
  for (const auto& [value, bits] :
       {std::pair{1.0, 0x3C00}, {-2.0, 0xC000}, {65536.0, 0x7C00}, {0x1p-24, 1}}) {
    EXPECT_EQ(DoubleToHalf(value), bits);
  }
  // Two pairs for three components leave the third at its 9.
  Bytes x(3, 9), y(3, 9);
  ParseSubsamplingFactors(x.data(), y.data(), "2x4,1x3", 3);
  EXPECT_EQ(x + y, Hex("020109 040309"));

  uint16_t table[256];
  BuildGammaMapping(1, 1, table, false, 255, 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], i);
}

TEST(ToolSettings, ReadOneOrTwoTablesOfSteps) {
  const ScratchDir dir;
  // 63 values are too few. 64 serve both tables, so chroma starts at 1 as well; of 128 the second
  // half is chroma's and starts at 65.
  for (const auto& [count, first_chroma] : {std::pair{63, 0}, {64, 1}, {128, 65}}) {
    std::string text;
    for (int step = 1; step <= count; ++step)
      text += std::to_string(step) + (step % 8 ? " " : "\n");
    int32_t luma[64] = {}, chroma[64] = {};
    PrintedBy([&, valid = first_chroma != 0] {
      EXPECT_EQ(ParseQuantizationSteps(luma, chroma, dir.Put("q", Text(text)).c_str()), valid);
    });
    if (first_chroma == 0) continue;
    EXPECT_EQ(std::pair(luma[63], chroma[0]), std::pair(64, first_chroma));
  }
}

}  // namespace
}  // namespace vorkel::test
