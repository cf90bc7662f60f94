#include "vorkel/control/linemerger.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/segments.hpp"
#include "support/testenviron.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel::test {
namespace {

constexpr uint32_t kWidth = 4, kHeight = 3;

// A level that notes each call. Reading gives its one line of samples, as a lossless level does.
class NotedLevel : public LineAdapter {
 public:
  NotedLevel(Frame* frame, std::string name, std::vector<std::string>* log, int32_t sample)
      : LineAdapter(frame), name_(std::move(name)), log_(log) {
    BuildCommon();
    kept_ = AllocLine(0);
    std::fill_n(kept_->data, kWidth, sample);
  }

  const Line& KeptLine() const { return *kept_; }
  std::function<void()> on_get;  // before a line is given out

  bool isLineBased() const override { return true; }
  void PrepareForEncoding() override {}
  void PrepareForDecoding() override {}
  Line* GetNextLine(uint8_t) override {
    if (on_get) on_get();
    return Note("Get", kept_);
  }
  void ReleaseLine(Line*, uint8_t) override { Note("Release", nullptr); }
  Line* AllocateLine(uint8_t component) override { return Note("Allocate", AllocLine(component)); }
  void PushLine(Line* line, uint8_t component) override { FreeLine(Note("Push", line), component); }
  void DropLine(Line* line, uint8_t component) override { FreeLine(Note("Drop", line), component); }
  void ResetToStartOfImage() override { Note("Reset", nullptr); }
  bool isNextMCULineReady() const override { return true; }
  uint32_t BufferedLines(uint8_t) const override { return kHeight; }
  int32_t DCOffsetOf() const override { return 0; }
  bool isLossless() const override { return false; }

 private:
  Line* Note(const char* call, Line* line) {
    log_->push_back(name_ + ' ' + call);
    return line;
  }

  std::string name_;
  std::vector<std::string>* log_;
  Line* kept_;
};

struct Levels {
  explicit Levels(Environ* env) : image(env), frame(&image, image.TablesOf(), HuffmanLossless) {
    Parse(*image.TablesOf(), FlatSteps(1));
    uint32_t width = kWidth;
    uint8_t sub_streams[1][kMaxPlanes] = {{1}};
    frame.SettingDefaultMarker(&width, kHeight, 8, 1, sub_streams, 1);
    frame.ParseMarker(nullptr);
    frame.SettingLutWidth();
    low.emplace(&frame, "low", &log, 100);
    high.emplace(&frame, "high", &log, 35);
    merger.emplace(&frame, &*low, &*high, false, false);
    merger->BuildCommon();
  }

  Image image;
  Frame frame;
  std::vector<std::string> log;
  std::optional<NotedLevel> low, high;
  std::optional<LineMerger> merger;
};

// Each line takes the low pass, then a line of the high pass, and only then the line written.
TEST(LineMerger, TakesBothLevelsBeforeMissingAWrittenLine) {
  TestEnviron env;
  Levels levels(env);
  for (int y = 0; y < 2; ++y) levels.merger->PushLine(levels.merger->AllocateLine(0), 0);
  levels.log.clear();
  EXPECT_TRUE(Raises(ErrorNotDefined,
                     "cannot create the next frame of the differential image, the previous frame "
                     "is still incomplete",
                     [&] { levels.merger->GenerateDifferentialImage(); }));
  const std::vector<std::string> line = {"low Get", "low Release", "high Allocate", "high Push"};
  std::vector<std::string> expected = {"high Reset", "low Reset"};
  for (int y = 0; y < 2; ++y) expected.insert(expected.end(), line.begin(), line.end());
  expected.insert(expected.end(), line.begin(), line.end() - 1);
  EXPECT_EQ(levels.log, expected);
}

// Merging leaves the differences as the high pass holds them, so that a second reading finds them.
TEST(LineMerger, ReadsTheSameLevelTwice) {
  TestEnviron env;
  Levels levels(env);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    levels.merger->ResetToStartOfImage();
    Line* line = levels.merger->GetNextLine(0);
    EXPECT_EQ(std::vector<int32_t>(line->data, line->data + kWidth),
              std::vector<int32_t>(kWidth, 135));  // 100 + 35 - a DC offset of 0
    levels.merger->ReleaseLine(line, 0);
    EXPECT_EQ(levels.high->KeptLine().data[0], 35);
  }
}

// The expanded line of the low pass is taken from this level's lines before the level below is
// asked for its line; refused, the level below is not asked at all.
TEST(LineMerger, TakesItsOwnLineBeforeTheLowPass) {
  TestEnviron env;
  Levels levels(env);
  const size_t before = env.allocations;
  std::vector<size_t> at_get;
  levels.low->on_get = [&] { at_get.push_back(env.allocations); };
  env.failing = before;
  EXPECT_TRUE(Raises(ErrorOutOfMemory, [&] { levels.merger->GetNextLine(0); }));
  EXPECT_TRUE(at_get.empty());
  env.failing = SIZE_MAX;
  Line* line = levels.merger->GetNextLine(0);
  ASSERT_EQ(at_get.size(), 1u);
  EXPECT_GT(at_get[0], before + 1);
  EXPECT_EQ(line->data[0], 135);
  levels.merger->ReleaseLine(line, 0);
}

// A level of a given size that hands out the lines it is given, and keeps those pushed into it.
class ListedLevel : public LineAdapter {
 public:
  ListedLevel(Frame* frame, std::vector<std::vector<int32_t>> lines, int32_t offset, bool lossless)
      : LineAdapter(frame), lines_(std::move(lines)), offset_(offset), lossless_(lossless) {
    BuildCommon();
  }

  std::vector<std::vector<int32_t>> pushed;

  bool isLineBased() const override { return true; }
  void PrepareForEncoding() override {}
  void PrepareForDecoding() override {}
  Line* GetNextLine(uint8_t component) override {
    Line* line = AllocLine(component);
    const std::vector<int32_t>& samples = lines_.at(next_++);
    std::copy(samples.begin(), samples.end(), line->data);
    return line;
  }
  void ReleaseLine(Line* line, uint8_t component) override { FreeLine(line, component); }
  Line* AllocateLine(uint8_t component) override { return AllocLine(component); }
  void PushLine(Line* line, uint8_t component) override {
    pushed.emplace_back(line->data, line->data + WidthOf(component));
    FreeLine(line, component);
  }
  void DropLine(Line* line, uint8_t component) override { FreeLine(line, component); }
  void ResetToStartOfImage() override { next_ = 0; }
  bool isNextMCULineReady() const override { return true; }
  uint32_t BufferedLines(uint8_t) const override { return 0; }
  int32_t DCOffsetOf() const override { return offset_; }
  bool isLossless() const override { return lossless_; }

 private:
  std::vector<std::vector<int32_t>> lines_;
  size_t next_ = 0;
  int32_t offset_;
  bool lossless_;
};

// Two levels of one component, the lower one halved in the directions that expand.
struct Filtered {
  Filtered(Environ* env, uint32_t width, uint32_t height, bool expand_h, bool expand_v,
           std::vector<std::vector<int32_t>> low_lines,
           std::vector<std::vector<int32_t>> high_lines, int32_t offset = 0, bool lossless = false)
      : image(env),
        low_frame(&image, image.TablesOf(), HuffmanLossless),
        high_frame(&image, image.TablesOf(), HuffmanDiffLossless) {
    Parse(*image.TablesOf(), FlatSteps(1));
    Shape(low_frame, expand_h ? (width + 1) / 2 : width, expand_v ? (height + 1) / 2 : height);
    Shape(high_frame, width, height);
    low.emplace(&low_frame, std::move(low_lines), 0, false);
    high.emplace(&high_frame, std::move(high_lines), offset, lossless);
    merger.emplace(&high_frame, &*low, &*high, expand_h, expand_v);
    merger->BuildCommon();
  }

  static void Shape(Frame& frame, uint32_t width, uint32_t height) {
    uint8_t sub_streams[1][kMaxPlanes] = {{1}};
    frame.SettingDefaultMarker(&width, height, 8, 1, sub_streams, 1);
    frame.ParseMarker(nullptr);
    frame.SettingLutWidth();
  }

  std::vector<std::vector<int32_t>> Read(uint32_t lines) {
    std::vector<std::vector<int32_t>> read;
    for (uint32_t y = 0; y < lines; ++y) {
      Line* line = merger->GetNextLine(0);
      read.emplace_back(line->data, line->data + merger->WidthOf(0));
      merger->ReleaseLine(line, 0);
    }
    return read;
  }

  void Push(const std::vector<std::vector<int32_t>>& lines) {
    for (const std::vector<int32_t>& samples : lines) {
      Line* line = merger->AllocateLine(0);
      std::copy(samples.begin(), samples.end(), line->data);
      merger->PushLine(line, 0);
    }
  }

  Image image;
  Frame low_frame, high_frame;
  std::optional<ListedLevel> low, high;
  std::optional<LineMerger> merger;
};

using Lines = std::vector<std::vector<int32_t>>;

// Reading: the level below is stretched with the means of its neighbours, its last sample and
// line repeated; the differences are added, whole samples only where the level is lossless.
TEST(LineMerger, ExpandsTheLevelBelowAndAddsTheDifferences) {
  TestEnviron env;
  EXPECT_EQ(Filtered(env, 4, 1, true, false, {{2, 4}}, {{0, 0, 0, 0}}).Read(1),
            (Lines{{2, 3, 4, 4}}));
  EXPECT_EQ(Filtered(env, 3, 1, true, false, {{2, 4}}, {{0, 0, 0}}).Read(1), (Lines{{2, 3, 4}}));
  EXPECT_EQ(Filtered(env, 1, 4, false, true, {{10}, {20}}, Lines(4, {0})).Read(4),
            (Lines{{10}, {15}, {20}, {20}}));
  EXPECT_EQ(Filtered(env, 1, 1, false, false, {{100}}, {{35}}, 0, true).Read(1), (Lines{{128}}));
  EXPECT_EQ(Filtered(env, 1, 1, false, false, {{100}}, {{140}}, 128).Read(1), (Lines{{112}}));
}

// Writing: each line of the level below is the (1 2 1) mean of the lines around it, the left edge
// mirrored and the last line, or sample, repeated.
TEST(LineMerger, FiltersWhatIsWrittenIntoTheLevelBelow) {
  TestEnviron env;
  Filtered down(env, 1, 3, false, true, {}, {});
  down.Push({{0}, {4}, {8}});
  EXPECT_EQ(down.low->pushed, (Lines{{2}, {6}}));  // (4 + 0 + 4 + 1) >> 2, (8 + 16 + 1) >> 2
  Filtered across(env, 4, 1, true, false, {}, {});
  across.Push({{0, 4, 8, 12}});
  EXPECT_EQ(across.low->pushed, (Lines{{2, 8}}));  // (4 + 0 + 4 + 1) >> 2, (4 + 16 + 12 + 1) >> 2
  Filtered odd(env, 3, 1, true, false, {}, {});
  odd.Push({{0, 4, 8}});
  EXPECT_EQ(odd.low->pushed, (Lines{{2, 7}}));  // (4 + 16 + 8 + 1) >> 2
}

}  // namespace
}  // namespace vorkel::test
