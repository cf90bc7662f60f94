/*
 * Runs the whole decoder through Vorkellut, and Reconstruct by itself, on files in scratch
 * directories. A Job writes a compressed file and builds a command that names it and three
 * outputs; Run executes that and checks that no handle or temporary file stays behind. Later
 * options override earlier ones, so a test changes a setting by appending it. The result is 0
 * without an error, -1 for refused options and -2 for a failed decode. Expected tables come from
 * stored data or from the packer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/files.hpp"
#include "support/packer.hpp"
#include "support/printed.hpp"
#include "vorkel/frontend/reconstruct.hpp"
#include "vorkel/vorkel.h"

namespace vorkel::test {
namespace {

Bytes Known(const std::string& name) { return ReadFile(VORKEL_TEST_DATA "/" + name); }

// A compressed file in a directory of its own.
struct Job {
  // dir is declared before command, so it exists when building the command writes the file into
  // it. The paths follow the options, so a configuration file cannot redirect the outputs.
  Job(const Bytes& file, const std::string& options)
      : command(options + " -b " + dir.Put("in", file)) {
    for (const std::string c : {"0", "1", "2"}) command += " -lutDec" + c + " " + dir / c;
  }
  explicit Job(const std::string& name)
      : Job(Known(name + ".lut"), "-c " VORKEL_TEST_DATA "/" + name + ".cfg") {}

  // No call may leave a handle or a temporary file.
  int Run(const std::string& more_options = "") {
    // Comparing counts from before and after lets a test hold a file of its own open during the
    // run.
    const size_t handles = OpenHandles();
    int result = 0;
    printed = PrintedBy([&] { result = Vorkellut((command + " " + more_options).c_str()); });
    EXPECT_EQ(OpenHandles(), handles);
    for (const std::string& name : dir.Names()) EXPECT_FALSE(name.ends_with(".dec")) << name;
    return result;
  }

  Bytes Table(size_t channel) const { return ReadFile(dir / std::to_string(channel)); }

  void ExpectTablesOf(const std::string& name) const {
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(Table(c), Known(name + "." + std::to_string(c) + ".bin")) << c;
  }

  ScratchDir dir;
  std::string command;
  Printed printed;
};

TEST(Vorkellut, DecodesTheKnownFiles) {
  for (const char* name :
       {"sample", "single", "ragged", "noise", "escapes", "shallow", "damaged"}) {
    SCOPED_TRACE(name);
    Job job(name);
    EXPECT_EQ(job.Run(), 0);
    EXPECT_EQ(job.printed.err, "");
    EXPECT_FALSE(job.Table(0).empty());
    job.ExpectTablesOf(name);
  }
}

TEST(Vorkellut, DecodesPackedFilesToWithinNear) {
  const std::pair<LutShape, int> cases[] = {
      {{{1}, 1, {5}, {0}}, 3},
      {{{5, 5, 5}, 2}, 20},
      {{{61, 7, 33}, 19, {5, 1, 4}, {0, 0, 0}}, 9},
      {{{40, 23}, 30, {2, 5}, {7, 255}}, 50},
      {{{50}, 40, {1}, {0}}, 127},
      {{{90}, 9, {4}, {2}, 7}, 30},
      {{{1500, 1500, 700}, 40}, 0},  // long runs of zeros
      {{{1500}, 40}, 2},             // broken ones
      {{{65535}, 1}, 1},
      {{{2}, 65535, {1, 1}}, 1},
  };
  for (const auto& [shape, noise] : cases) {
    SCOPED_TRACE(shape.Options());
    const std::vector<Bytes> source = MakeTables(shape, noise);
    const PackedLut packed = Pack(shape, source);
    Job job(packed.file, shape.Options());
    ASSERT_EQ(job.Run(), 0);
    for (size_t c = 0; c < source.size(); ++c) {
      const Bytes table = job.Table(c);
      // The table must equal the packer's own reconstruction byte for byte; the loop below then
      // checks that this lies within near of the source.
      ASSERT_EQ(table, packed.tables[c]);
      const size_t width = shape.widths[c], planes = shape.sub_streams.size();
      for (size_t i = 0; i < table.size(); ++i) {
        // Columns go to the planes in turn and a remainder belongs to none: with width 23 and two
        // planes, 23 / 2 * 2 = 22, so column 22 is passed over.
        if (i % width >= width / planes * planes) continue;  // in no plane
        ASSERT_NEAR(table[i], source[c][i], shape.near[i % width % planes]) << i;
      }
    }
  }
}

TEST(Vorkellut, DecodesDifferentFilesOnTwoThreads) {
  const Job first("sample"), second("ragged");
  // Calls Vorkellut directly, since Run writes to printed and the jobs are const here. Each job
  // has its own directory, so the outputs do not meet.
  const auto decode = [](const Job* job, const char* name) {
    for (int round = 0; round < 10; ++round) {
      EXPECT_EQ(Vorkellut(job->command.c_str()), 0);
      job->ExpectTablesOf(name);
    }
  };
  PrintedBy([&] {
    // The thread joins at the end of this scope, so both decodes are done before PrintedBy gets
    // control back.
    const std::jthread other(decode, &first, "sample");
    decode(&second, "ragged");
  });
}

TEST(Vorkellut, EchoesItsSettingsAndByDefaultDecodesNothing) {
  // Leading and double blanks do no harm, and a last option without its value changes nothing: the
  // precision is still printed as 8.
  const auto [out, err] = PrintedBy([] { EXPECT_EQ(Vorkellut("  -lut2paral4  5 -prec"), 0); });
  EXPECT_TRUE(out.starts_with(
      "BitStreamFile:lut.bin\nPlaneNumber:5\nLutFilePrecision:8\nLutDepth:3\nMaxBytes:2970\n"
      "InputLutFile[0]:lutvalb.bin\nOutputLutFile[0]:Dec_lutvalg.bin\n"
      "LutFormat[0].SourceWidth:2970\nLutFormat[0].SourceHeight:2790\n"
      "LutFormat[0].PixelPerCycle:2\nLutFormat[0].paral[0]:3\nLutFormat[0].paral[1]:2\n"))
      << out;
  EXPECT_TRUE(Contains(out, "LutFormat[2].paral[4]:5\n\nTime: "));
  EXPECT_EQ(err, "");
}

TEST(Vorkellut, RefusesBadOptionsBeforeItsEcho) {
  // The whole output is compared, which shows that no setting was echoed.
  EXPECT_EQ(PrintedBy([] { EXPECT_EQ(Vorkellut("-x 1"), -1); }).out,
            "ERROR: Unknown config parameter in parseInput [-x]!");
  EXPECT_TRUE(Contains(
      PrintedBy([] { EXPECT_EQ(Vorkellut(("-b " + std::string(1024, 'a')).c_str()), -1); }).out,
      "too long"));
  EXPECT_EQ(Vorkellut(nullptr), -1);
}

TEST(Vorkellut, RefusesGeometryItCannotHold) {
  // Some of these would look valid once cut short: 259 is 256 + 3, 261 is 256 + 5 and 4294967616
  // is 2^32 + 320. They have to be judged at full width.
  const std::pair<const char*, const char*> cases[] = {{"-depth 0", "depth"},
                                                       {"-depth 259", "depth"},
                                                       {"-planeNum 0", "planes"},
                                                       {"-planeNum 261", "planes"},
                                                       {"-lut0paral2 6", "sub-streams"},
                                                       {"-lut2paral4 0", "sub-streams"},
                                                       {"-prec 0", "precision"},
                                                       {"-prec 9", "precision"},
                                                       {"-lut0h 0", "height"},
                                                       {"-lut0h 65536", "height"},
                                                       {"-lut1w 4", "width"},
                                                       {"-lut1w -320", "width"},
                                                       {"-lut2w 4294967616", "width"}};
  for (const auto& [option, setting] : cases) {
    SCOPED_TRACE(option);
    Job job("sample");
    EXPECT_EQ(job.Run(option), -2);
    EXPECT_TRUE(Contains(job.printed.err, "error -1028 - "));
    EXPECT_TRUE(Contains(job.printed.err, setting));
    EXPECT_TRUE(Contains(job.printed.out, "Time: "));
  }
  EXPECT_EQ(Job("single").Run("-lut1w 0 -lut0paral1 9 -lut2h 0"), 0) << "unused settings";
}

TEST(Vorkellut, LeavesOldTablesAloneWhenTheInputIsCutShort) {
  const Bytes whole = Known("sample.lut");
  // The cuts run from an empty file to one a single byte short. The old table must survive each of
  // them, so an output may not be replaced until the whole input has decoded.
  for (const size_t size : {size_t{0}, size_t{15}, size_t{300}, size_t{3100}, whole.size() - 1}) {
    SCOPED_TRACE(size);
    Job job("sample");
    job.dir.Put("in", Bytes(whole.data(), whole.data() + size));
    job.dir.Put("0", Text("old"));
    EXPECT_EQ(job.Run(), -2);
    EXPECT_TRUE(Contains(job.printed.err, "error -1025 - "));
    EXPECT_EQ(job.Table(0), Text("old"));
  }
}

TEST(Vorkellut, ReportsFilesItCannotUse) {
  Job job("sample");
  // Held open so that /proc/self/fd can name it. Temporary files are made beside the input, and
  // that directory takes no new files.
  std::FILE* input = std::fopen((job.dir / "in").c_str(), "rb");
  const std::pair<std::string, const char*> cases[] = {
      {"-b " + job.dir / "missing", "failed to open the input file"},
      {"-b " + job.dir / "", "-1024 - cannot read"},
      // Not even the superuser can write to this directory.
      {"-b /proc/self/fd/" + std::to_string(fileno(input)),
       "-1024 - cannot create a temporary file"},
      {"-lutDec1 " + job.dir / "missing/1", "-1024 - cannot create an output"},
      {"-lutDec2 /dev/full", "-1024 - cannot write an output"}};
  for (const auto& [option, message] : cases) {
    SCOPED_TRACE(option);
    EXPECT_EQ(job.Run(option), -2);
    EXPECT_TRUE(Contains(job.printed.err, message));
  }
  std::fclose(input);

  // The link has the name of a temporary file, which begins with the input's path, and leads to
  // /dev/full, which opens but refuses data. Run also expects the link to be gone afterwards, as
  // its name ends in .dec.
  std::filesystem::create_symlink("/dev/full", job.dir / "in.bac1.ch2.p0.dec");
  EXPECT_EQ(job.Run(), -2);
  EXPECT_TRUE(Contains(job.printed.err, "-1024 - cannot write a temporary file"));
  // So small a table waits in the buffer, and the error first shows when that is flushed, after
  // the writes themselves seemed to succeed.
  EXPECT_EQ(Job("single").Run("-lutDec0 /dev/full"), -2) << "a table that fits the write buffer";
}

// A missing file gets the system's line on the standard error and its path and "its null" on the
// standard output; a file that does not decode gets one line with the codec's code and reason.
TEST(Reconstruct, SaysWhatWentWrongInTheLinesLaidDown) {
  ScratchDir dir;
  // These strings own the text that output_paths points into, so they have to live as long as
  // decode is used.
  const std::string outputs[] = {dir / "0", dir / "1", dir / "2"};
  const char* output_paths[] = {outputs[0].c_str(), outputs[1].c_str(), outputs[2].c_str()};
  const uint8_t counts[5] = {1, 1, 1, 1, 1};
  const auto decode = [&](const std::string& path) {
    return PrintedBy([&] {
      Reconstruct(path.c_str(), output_paths, 4, 4, counts, 4, 4, counts, 4, 4, counts, 1, 8, 1);
    });
  };
  const std::string missing = dir / "missing";
  const Printed absent = decode(missing);
  EXPECT_EQ(absent.err,
            std::string("failed to open the input file: ") + std::strerror(ENOENT) + "\n");
  EXPECT_EQ(absent.out, missing + "\nits null");

  const size_t handles = OpenHandles();
  const Printed damaged = decode(dir.Put("in", Text("not a LUT file")));
  EXPECT_EQ(OpenHandles(), handles);
  EXPECT_TRUE(damaged.err.starts_with("reading a JPEG file failed - error -")) << damaged.err;
  // One line break in all, and that at the end, makes this a single line whatever code and reason
  // it holds.
  EXPECT_EQ(std::ranges::count(damaged.err, '\n'), 1);
  EXPECT_TRUE(damaged.err.ends_with("\n"));
  EXPECT_EQ(damaged.out, "");
}

}  // namespace
}  // namespace vorkel::test
