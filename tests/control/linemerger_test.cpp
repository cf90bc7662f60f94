#include "vorkel/control/linemerger.hpp"

#include <gtest/gtest.h>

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

  bool isLineBased() const override { return true; }
  void PrepareForEncoding() override {}
  void PrepareForDecoding() override {}
  Line* GetNextLine(uint8_t) override { return Note("Get", kept_); }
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

}  // namespace
}  // namespace vorkel::test
