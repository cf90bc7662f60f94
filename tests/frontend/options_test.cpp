/*
 * Checks how option texts become settings, from splitting a command line to storing values through
 * a table of rows. The fixture's Parse splits a command, runs ParseInput over a table and keeps
 * the printed text in out, so a test can look at result, settings and messages together. The tests
 * named Arguments need no table: they try the splitter and the parsers that take arguments off a
 * vector.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "support/files.hpp"
#include "support/printed.hpp"
#include "vorkel/frontend/arguments.hpp"
#include "vorkel/frontend/lutconfig.hpp"

namespace vorkel::test {
namespace {

struct Options : testing::Test {
  // The command is taken by value because splitString wants a writable text. The vector it
  // allocates goes back through freeArgv whatever the result.
  int Parse(std::string command, ConfigMapEntry* rows) {
    int argc = 0, result = 0;
    char** argv = nullptr;
    splitString(command.data(), argc, argv);
    out = PrintedBy([&] { result = ParseInput(argc, argv, rows); }).out;
    freeArgv(argc, argv);
    return result;
  }
  int Parse(const std::string& command) { return Parse(command, OptionTableOf(config).data()); }
  std::string File(const std::string& name, const std::string& text) {
    return dir.Put(name, Text(text));
  }

  ScratchDir dir;
  LutConfig config{};
  std::string out;
};

TEST_F(Options, ApplyInOrderAcrossCommandFilesAndLists) {
  // The 300 does not fit a one-byte count and ends as 300 - 256 = 44.
  const std::string first = File(
      "first",
      "# comment\nLut0_SourceWidth = 0x100\n LutDepth = 1\nLut0_Paral0 = 300\nLutPrecision = 4\n");
  // The value ends at the blank, so "more" is dropped. The next line is malformed for want of
  // blanks round its =, so its 6 is not applied and precision stays at the first file's 4, which
  // had replaced the command line's 2.
  const std::string second = File("second", "Bitstream = a.lut more\r\nLutPrecision=6\nEnc = 0\n");
  ASSERT_EQ(
      Parse("-prec 2 -lut1w 0x100 -f " + File("list", first + "\n#\n" + second) + " -planeNum 2"),
      0);
  EXPECT_EQ(config.LutFormat[0].SourceWidth, 256);
  EXPECT_EQ(config.LutFormat[1].SourceWidth, 0) << "only files know hexadecimal";
  EXPECT_EQ(config.LutFormat[0].paral[0], 44);
  EXPECT_EQ(config.LutDepth, 3) << "an indented line is skipped";
  EXPECT_STREQ(config.Bitstream, "a.lut");
  EXPECT_EQ(config.LutPrecision, 4);
  EXPECT_EQ(config.Enc, 1) << "a malformed line ends its file";
  EXPECT_EQ(config.LutPlaneNumber, 2);
  EXPECT_TRUE(Contains(out, "INFO: parsing configuration file " + second + "!\n"));
}

TEST_F(Options, FillEveryTypeOfTargetAndMarkWhatWasGiven) {
  int16_t small = 0;
  float single = 0;
  double twice = 0;
  // A row holds the key for files, the option, the default text, the target, its type and the set
  // mark; an empty row ends the table. A starts marked to show that parsing clears it. C takes -d
  // because -c names a configuration file.
  ConfigMapEntry rows[] = {{"A", "-a", "7", &small, kOptionInt16, 1},
                           {"B", "-b", "0", &single, kOptionFloat, 0},
                           {"C", "-d", "0", &twice, kOptionDouble, 0},
                           {}};
  ASSERT_EQ(Parse("-b 2.5 -c " + File("c", "C = -1e-3\n"), rows), 0);
  EXPECT_EQ(std::tuple(small, single, twice), std::tuple(7, 2.5f, -1e-3));
  EXPECT_EQ(std::tuple(rows[0].set, rows[1].set, rows[2].set), std::tuple(0, 1, 1));
}

// On the command line and in default texts a real is a decimal number as the text begins, and 0
// where none does; a configuration file also reads a hexadecimal one.
TEST_F(Options, TakeADecimalRealFromTheCommandLine) {
  for (const auto& [text, real] : {std::pair{"0x10", 0.0},
                                   {"-0x10", -0.0},
                                   {"inf", 0.0},
                                   {"nan", 0.0},
                                   {"+1.5e2x", 150.0},
                                   {".25", 0.25},
                                   {"-7", -7.0},
                                   {"x1", 0.0},
                                   {"-inf", 0.0},
                                   {"-", 0.0},
                                   {"-.5", -0.5},
                                   {"1e", 1.0}}) {
    SCOPED_TRACE(text);
    float single = 9;
    double twice = 9;
    ConfigMapEntry rows[] = {{"B", "-k5", "0", &single, kOptionFloat, 0},
                             {"C", "-k6", text, &twice, kOptionDouble, 0},
                             {}};
    ASSERT_EQ(Parse(std::string("-k5 ") + text, rows), 0);
    EXPECT_EQ(single, static_cast<float>(real));
    EXPECT_EQ(twice, real) << "from the default text";
    // 0.0 and -0.0 compare equal, so the sign needs a check of its own: -0x10 reads as -0, but
    // -inf as plain 0.
    EXPECT_EQ(std::signbit(twice), std::signbit(real));
  }
  double twice = 0;
  ConfigMapEntry rows[] = {{"C", "-k6", "0", &twice, kOptionDouble, 0}, {}};
  ASSERT_EQ(Parse("-c " + File("c", "C = 0x10\n"), rows), 0);
  EXPECT_EQ(twice, 16.0);
}

TEST_F(Options, SayWhyTheyFail) {
  // In the "long" case the value of 1020 characters would fit, as the last check shows with 1023;
  // together with its key the line has 1032, and that is refused.
  const std::pair<std::string, std::string> cases[] = {
      {"-c " + dir / "none",
       "Can not open the config file " + dir / "none!\nERROR: Parse config file error!\n"},
      {"-c " + dir / "", "Can not open the config file"},
      {"-c " + File("key", "Width = 1\n"),
       "ERROR: Unknown config parameter [Width] in config file!\n"},
      {"-c " + File("long", "Bitstream = " + std::string(1020, 'a')), "too long"},
      {"-f " + dir / "none", "Can not open the config list file"},
      {"-f " + File("list", "none\n"),
       "failed to parse config file none!\nERROR: Parse config list file error!\n"}};
  for (const auto& [command, message] : cases) {
    EXPECT_EQ(Parse(command), -1) << command;
    EXPECT_TRUE(Contains(out, message));
  }
  EXPECT_EQ(Parse("-b " + std::string(1023, 'a')), 0);
}

TEST(Arguments, SplitTheCommandAtBlanksOnly) {
  static_assert(std::is_same_v<decltype(&splitString), void (*)(char*, int&, char**&)>);
  char command[] = "  -a  b\tc ";
  int argc = 0;
  char** argv = nullptr;
  splitString(command, argc, argv);
  // The two words follow a program name that the splitter puts in front.
  ASSERT_EQ(argc, 3);
  EXPECT_EQ(std::vector<std::string>(argv, argv + argc),
            (std::vector<std::string>{"Vorkellut", "-a", "b\tc"}));
  EXPECT_STREQ(command, "  -a  b\tc ");
  freeArgv(argc, argv);
}

TEST(Arguments, AreTakenOffTheVectorOrEndTheProcess) {
  // Kept apart from argv, which the parsers move past what they take; freeing needs the start of
  // the vector and its full count of 8.
  char** const vector = allocateArgv(8, "tool", "-i", "0x10", "-d", "1.5", "-s", "1x", "-last");
  std::strcpy(vector[0], std::string(29, 't').c_str());  // each entry holds 30 bytes
  int argc = 8;
  char** argv = vector;
  EXPECT_EQ(ParseInt(argc, argv), 16);
  EXPECT_EQ(ParseDouble(argc, argv), 1.5);
  // The exit happens in a child process, so argv here still stands at -s and ParseString can read
  // the same 1x.
  EXPECT_EXIT(ParseInt(argc, argv), testing::ExitedWithCode(25),
              "-s expected a numeric argument, not 1x");
  EXPECT_STREQ(ParseString(argc, argv), "1x");
  EXPECT_EXIT(ParseString(argc, argv), testing::ExitedWithCode(25),
              "-last expects a string argument");
  freeArgv(8, vector);
}

}  // namespace
}  // namespace vorkel::test
