#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>

#include "support/testenviron.hpp"
#include "vorkel/dct/dct.hpp"
#include "vorkel/upsampling/downsamplerbase.hpp"
#include "vorkel/upsampling/upsamplerbase.hpp"

namespace vorkel::test {
namespace {

constexpr int kWidth = 53, kHeight = 61;

using Field = std::function<int32_t(int x, int y)>;

int32_t Rough(int x, int y) { return (x * 7919 + y * 104729 + x * y * 31) % 2000 - 1000; }
int32_t Level(int, int) { return -77; }
int32_t Extreme(int x, int y) { return (x + y) % 3 ? INT32_MAX : INT32_MIN; }

Block BlockOf(const Field& field, int bx, int by) {
  Block block;
  for (int i = 0; i < 64; ++i) block[i] = field(8 * bx + i % 8, 8 * by + i / 8);
  return block;
}

// The samples that make up one result along an axis, and their weights.
using Taps = std::vector<std::pair<int, double>>;

double Filter(const Field& field, const Taps& across, const Taps& down) {
  double sum = 0;
  for (const auto& [y, row_weight] : down) {
    for (const auto& [x, weight] : across) sum += row_weight * weight * field(x, y);
  }
  return sum;
}

// Linear interpolation, except that a factor of 3 has quarters for thirds.
Taps UpTaps(int pixel, int factor, int size, bool centered) {
  const double place = centered ? (pixel + 0.5) / factor - 0.5 : 1.0 * pixel / factor;
  const auto first = static_cast<int>(std::floor(place + 1e-9));
  double part = place - first;
  if (factor == 3 && part > 0.1) part = part < 0.5 ? 0.25 : 0.75;
  const int last = (size - 1) / factor;
  return {{std::clamp(first, 0, last), 1 - part}, {std::min(first + 1, last), part}};
}

Taps DownTaps(int sample, int factor, bool interpolate) {
  const int first = sample * factor;
  if (interpolate && factor == 2)
    return {{first - 1, 0.125}, {first, 0.375}, {first + 1, 0.375}, {first + 2, 0.125}};
  Taps taps;
  for (int i = 0; i < factor; ++i) taps.emplace_back(first + i, 1.0 / factor);
  return taps;
}

using Check = std::function<void(int x, int y, int32_t value)>;

void Upsample(int sx, int sy, bool centered, const Field& field, const Check& check) {
  TestEnviron env;
  const std::unique_ptr<UpsamplerBase> up(
      UpsamplerBase::CreateUpsampler(env, sx, sy, kWidth, kHeight, centered));
  for (int top = 0; top < kHeight; top += 8) {
    RectAngle<int32_t> needed = {0, top, kWidth - 1, top + 7};
    up->SetBufferedImageRegion(needed);
    for (int by = needed.min_y; by <= needed.max_y; ++by) {
      for (int bx = needed.min_x; bx <= needed.max_x; ++bx)
        up->DefineRegion(bx, by, BlockOf(field, bx, by).data());
    }
    for (int left = 0; left < kWidth; left += 8) {
      Block block;
      up->UpsampleRegion({left + 3, top + 1, left + 4, top + 2}, block.data());
      for (int i = 0; i < 64; ++i) {
        if (left + i % 8 < kWidth && top + i / 8 < kHeight)
          check(left + i % 8, top + i / 8, block[i]);
      }
    }
  }
}

void Downsample(int sx, int sy, bool interpolate, const Field& field, const Check& check) {
  TestEnviron env;
  const std::unique_ptr<DownsamplerBase> down(
      DownsamplerBase::CreateDownsampler(env, sx, sy, kWidth, kHeight, interpolate));
  int next_row = 0;
  for (int top = 0; top < kHeight; top += 8) {
    down->SetBufferedRegion({0, top, kWidth - 1, std::min(top + 8, kHeight) - 1});
    for (int bx = 0; 8 * bx < kWidth; ++bx)
      down->DefineRegion(bx, top / 8, BlockOf(field, bx, top / 8).data());
    RectAngle<int32_t> ready{};
    down->GetCollectedBlocks(ready);
    for (int by = ready.min_y; by <= ready.max_y; down->RemoveBlocks(by++)) {
      EXPECT_EQ(by, next_row++);
      for (int bx = ready.min_x; bx <= ready.max_x; ++bx) {
        Block block;
        down->DownsampleRegion(bx, by, block.data());
        for (int i = 0; i < 64; ++i) {
          const int x = 8 * bx + i % 8, y = 8 * by + i / 8;
          if (x * sx < kWidth && y * sy < kHeight) check(x, y, block[i]);
        }
      }
    }
  }
  EXPECT_EQ(next_row, (kHeight - 1) / (8 * sy) + 1);
}

void ForEachVariant(const std::function<void(int sx, int sy, bool flag)>& test) {
  for (int i = 0; i < 32; ++i) {
    SCOPED_TRACE(testing::Message() << i % 4 + 1 << 'x' << i / 4 % 4 + 1 << " flag " << i / 16);
    test(i % 4 + 1, i / 4 % 4 + 1, i >= 16);
  }
}

TEST(Resamplers, KeepAFlatFieldFlatAndLetExtremesWrap) {
  ForEachVariant([](int sx, int sy, bool flag) {
    for (const auto resample : {Upsample, Downsample}) {
      resample(sx, sy, flag, Level,
               [](int x, int y, int32_t value) { ASSERT_EQ(value, Level(x, y)); });
      resample(sx, sy, flag, Extreme, [](int, int, int32_t) {});
    }
  });
}

TEST(Resamplers, UpsamplersInterpolateTheWholeImage) {
  ForEachVariant([](int sx, int sy, bool centered) {
    Upsample(sx, sy, centered, Rough, [&](int x, int y, int32_t value) {
      ASSERT_NEAR(value,
                  Filter(Rough, UpTaps(x, sx, kWidth, centered), UpTaps(y, sy, kHeight, centered)),
                  1.5)
          << x << ' ' << y;
    });
  });
}

TEST(Resamplers, DownsamplersAverageTheWholeImage) {
  ForEachVariant([](int sx, int sy, bool interpolate) {
    Downsample(sx, sy, interpolate, Rough, [&](int x, int y, int32_t value) {
      const Taps across = DownTaps(x, sx, interpolate), down = DownTaps(y, sy, interpolate);
      // The left and the bottom edge have rules of their own; the right mirrors, the top repeats.
      if (across.front().first < 0 || down.back().first >= kHeight) return;
      const Field extended = [](int u, int v) {
        return Rough(std::min(u, 2 * kWidth - 1 - u), std::max(v, 0));
      };
      ASSERT_NEAR(value, Filter(extended, across, down), 1.5) << x << ' ' << y;
    });
  });
}

TEST(Resamplers, RoundAsInTheWorkedFigures) {
  using U = UpsamplerBase;
  using Row = std::array<int32_t, 8>;
  const std::tuple<void (*)(int, int32_t*), int, Row, Row> cases[] = {
      {U::HorizontalFilterCore<2>, 0, {0, 0, 4, 8, 12, 16}, {0, 1, 3, 5, 7, 9, 11, 13}},
      {U::HorizontalFilterCore<3>, 0, {0, 10, 20, 30, 40}, {8, 10, 12, 18, 20, 22, 28, 30}},
      {U::HorizontalFilterCore<3>, 2, {0, 10, 20, 30, 40}, {12, 18, 20, 22, 28, 30, 32, 38}},
      {U::HorizontalFilterCore<4>, 0, {0, 8, 16, 24}, {5, 7, 9, 11, 13, 15, 17, 19}},
      {U::HorizontalCoFilterCore<2>, 0, {0, 0, 1, 0, 1, 0}, {0, 0, 1, 1, 0, 0, 1, 1}},
      {U::HorizontalCoFilterCore<4>, 0, {0, 0, 1, 1}, {0, 0, 1, 1, 1, 1, 1, 1}}};
  for (const auto& [core, phase, samples, expected] : cases) {
    Block block{};
    std::ranges::copy(samples, block.begin());
    core(phase, block.data());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), block.begin()))
        << testing::PrintToString(block);
  }
  Upsample(
      1, 4, true, [](int, int y) { return y == 0 ? 4 : 0; },
      [](int x, int y, int32_t value) {
        if (y == 4 || y == 5) {
          EXPECT_EQ(value, y == 4 ? 2 - x % 2 : x % 2);
        }
      });
  Downsample(
      2, 2, false, [](int x, int y) { return x % 2 || y % 2 ? -2 : -1; },
      [](int, int, int32_t value) { EXPECT_EQ(value, -1); });
}

// Each line is made, then its samples. A destroyed resampler gives back the lines of its window
// from the top, then those it had let go, the last one first, each after its samples.
TEST(Resamplers, GiveBackTheirLinesInTheOrderOfTheirLists) {
  // Each makes a resampler, which is the request numbered `object`, works it and destroys it.
  struct Case {
    const char* name;
    std::function<void(TestEnviron& env, size_t& object)> run;
    size_t lines, kept;  // made, and still in the window at the end
  };
  const Case cases[] = {
      {"upsampler",
       [](TestEnviron& env, size_t& object) {
         std::unique_ptr<UpsamplerBase> up(UpsamplerBase::CreateUpsampler(env, 1, 1, 8, 32, true));
         object = env.allocations - 1;
         RectAngle<int32_t> rows = {0, 0, 0, 1};
         up->SetBufferedRegion(rows);
         up->RemoveBlocks(0);
         env.released.clear();
       },
       16, 8},
      {"downsampler",
       [](TestEnviron& env, size_t& object) {
         std::unique_ptr<DownsamplerBase> down(
             DownsamplerBase::CreateDownsampler(env, 2, 2, 5, 64, false));
         object = env.allocations - 1;
         down->SetBufferedRegion({0, 0, 4, 23});
         down->RemoveBlocks(0);
         env.released.clear();
       },
       24, 8}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TestEnviron env;
    size_t object = 0;
    row.run(env, object);
    EXPECT_EQ(env.allocations, object + 1 + 2 * row.lines);

    // Line i is request object + 1 + 2 i, its samples the next one.
    std::vector<size_t> expected;
    const size_t first_kept = row.lines - row.kept;
    for (size_t i = first_kept; i < row.lines; ++i) {
      expected.insert(expected.end(), {object + 2 + 2 * i, object + 1 + 2 * i});
    }
    for (size_t i = first_kept; i-- > 0;) {
      expected.insert(expected.end(), {object + 2 + 2 * i, object + 1 + 2 * i});
    }
    expected.push_back(object);
    EXPECT_EQ(env.released, expected);
  }
}

// A line whose samples could not be had waits outside the window for the next try.
TEST(Resamplers, GoOnAfterTheSamplesOfALineCouldNotBeHad) {
  TestEnviron env;
  Upsampler<1, 1> up(env, 8, 16);
  env.failing = env.allocations + 3;  // the samples of the second line
  RectAngle<int32_t> rows = {0, 0, 0, 0};
  EXPECT_TRUE(Raises(ErrorOutOfMemory, [&] { up.SetBufferedRegion(rows); }));
  up.ExtendBufferedRegion({0, 0, 0, 0});
  const Block ramp = BlockOf([](int x, int y) { return 8 * y + x; }, 0, 0);
  up.DefineRegion(0, 0, ramp.data());
  Block block;
  up.UpsampleRegion({0, 0, 7, 7}, block.data());
  EXPECT_EQ(block, ramp);
}

// Meanwhile the window ends above that line: blocks go into the lines it has and come out of them,
// the last line standing in for those below it, or, when averaging, counting alone.
TEST(Resamplers, WorkTheLinesTheyHaveWhileALineWaitsForItsSamples) {
  const Block ramp = BlockOf([](int x, int y) { return 8 * y + x; }, 0, 0);
  Block first_row_repeated, first_row_alone{};
  for (int i = 0; i < 64; ++i) first_row_repeated[i] = i % 8;
  std::copy_n(ramp.begin(), 8, first_row_alone.begin());
  const struct {
    const char* name;
    std::function<void(TestEnviron& env, Block& block)> run;
    const Block& expected;
  } cases[] = {
      {"upsampler",
       [&](TestEnviron& env, Block& block) {
         Upsampler<1, 1> up(env, 8, 16);
         env.failing = env.allocations + 3;  // the samples of the second line
         RectAngle<int32_t> rows = {0, 0, 0, 0};
         EXPECT_TRUE(Raises(ErrorOutOfMemory, [&] { up.SetBufferedRegion(rows); }));
         up.DefineRegion(0, 0, ramp.data());
         up.UpsampleRegion({0, 0, 7, 7}, block.data());
       },
       first_row_repeated},
      {"downsampler",
       [&](TestEnviron& env, Block& block) {
         Downsampler<1, 2> down(env, 8, 16);
         env.failing = env.allocations + 3;
         EXPECT_TRUE(Raises(ErrorOutOfMemory, [&] { down.SetBufferedRegion({0, 0, 7, 15}); }));
         down.DefineRegion(0, 0, ramp.data());
         down.DownsampleRegion(0, 0, block.data());
       },
       first_row_alone}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    TestEnviron env;
    Block block;
    block.fill(-1);
    row.run(env, block);
    EXPECT_EQ(block, row.expected);
  }
}

TEST(Resamplers, RefuseFactorsAndBlocksTheyDoNotHave) {
  TestEnviron env;
  Block block{};
  EXPECT_TRUE(Raises(ErrorUnsupportedFeature,
                     [&] { UpsamplerBase::CreateUpsampler(env, 5, 1, 8, 8, true); }));
  EXPECT_TRUE(Raises(ErrorOutOfRange,
                     [&] { Upsampler<2, 2>(env, 8, 8).UpsampleRegion({}, block.data()); }));
  EXPECT_TRUE(Raises(ErrorOutOfRange,
                     [&] { Downsampler<2, 2>(env, 8, 0).DefineRegion(0, 0, block.data()); }));
}

// The window holds lines 16 to 31 of components 13 samples wide. Left unchecked, a block above
// the window would land in its first lines, one below or beside it past the end of a list or line.
TEST(Resamplers, RefuseBlocksOutsideTheirLinesAndTakeThoseInside) {
  TestEnviron env;
  const Block ramp = BlockOf([](int x, int y) { return 8 * y + x; }, 0, 0);
  Upsampler<1, 1> up(env, 13, 40);
  RectAngle<int32_t> rows = {0, 2, 1, 3};
  up.SetBufferedRegion(rows);
  up.DefineRegion(0, 2, ramp.data());
  up.DefineRegion(1, 3, ramp.data());

  Downsampler<2, 2> down(env, 13, 64);
  down.SetBufferedRegion({0, 0, 12, 31});
  const Block level = BlockOf(Level, 0, 0);
  for (int by = 0; by < 4; ++by) {
    for (int bx = 0; bx < 2; ++bx) down.DefineRegion(bx, by, level.data());
  }
  down.RemoveBlocks(0);  // leaves lines 16 to 31

  Block block{};
  const std::pair<const char*, std::function<void()>> refused[] = {
      {"up, above", [&] { up.DefineRegion(0, 1, ramp.data()); }},
      {"up, below", [&] { up.DefineRegion(0, 4, ramp.data()); }},
      {"up, right", [&] { up.DefineRegion(2, 2, ramp.data()); }},
      {"up, left", [&] { up.DefineRegion(-1, 2, ramp.data()); }},
      {"upsampled, above",
       [&] {
         up.UpsampleRegion({0, 8, 7, 15}, block.data());
       }},
      {"upsampled, below",
       [&] {
         up.UpsampleRegion({0, 32, 7, 39}, block.data());
       }},
      {"upsampled, right",
       [&] {
         up.UpsampleRegion({16, 16, 23, 23}, block.data());
       }},
      {"upsampled, left",
       [&] {
         up.UpsampleRegion({-8, 16, -1, 23}, block.data());
       }},
      {"down, above", [&] { down.DefineRegion(0, 1, level.data()); }},
      {"down, below", [&] { down.DefineRegion(0, 4, level.data()); }},
      {"down, right", [&] { down.DefineRegion(2, 2, level.data()); }},
      {"down, left", [&] { down.DefineRegion(-1, 2, level.data()); }},
      {"downsampled, above", [&] { down.DownsampleRegion(0, 0, block.data()); }},
      {"downsampled, below", [&] { down.DownsampleRegion(0, 3, block.data()); }},
      {"downsampled, right", [&] { down.DownsampleRegion(1, 1, block.data()); }},
      {"downsampled, left", [&] { down.DownsampleRegion(-1, 1, block.data()); }}};
  for (const auto& [name, work] : refused) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Raises(ErrorOutOfRange, "the block lies outside the buffered lines", work));
  }

  up.UpsampleRegion({0, 16, 7, 23}, block.data());
  EXPECT_EQ(block, ramp);
  up.UpsampleRegion({8, 31, 8, 31}, block.data());
  EXPECT_EQ(block[60], ramp[60]) << "the last sample of the last line of the window";
  down.DefineRegion(1, 3, level.data());
  down.DownsampleRegion(0, 1, block.data());
  EXPECT_EQ(block, level);
  // The row just below the window averages no lines: all zeros.
  block.fill(-1);
  down.DownsampleRegion(0, 2, block.data());
  EXPECT_EQ(block, Block{});
}

// The last block column is (2 x 27 - 1) >> 3 = 6 upsampled and (27 + 7) / 8 - 1 = 3 subsampled
// for 53 pixels; for none, counted without sign, the upsampler's would be 536870911.
TEST(Resamplers, CollectNoBlockColumnsOfAComponentWithoutWidth) {
  TestEnviron env;
  const struct {
    uint32_t width;
    int32_t up_right, down_right;
  } cases[] = {{53, 6, 3}, {16, 1, 0}, {0, -1, -1}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.width);
    Upsampler<2, 2> up(env, row.width, 16);
    Downsampler<2, 2> down(env, row.width, 16);
    RectAngle<int32_t> up_blocks{}, down_blocks{};
    up.GetCollectedBlocks(up_blocks);
    down.GetCollectedBlocks(down_blocks);
    EXPECT_EQ(std::pair(up_blocks.min_x, up_blocks.max_x), std::pair(0, row.up_right));
    EXPECT_EQ(std::pair(down_blocks.min_x, down_blocks.max_x), std::pair(0, row.down_right));
  }
}

using Rect = std::array<int32_t, 4>;  // left, top, right, bottom

Rect Sides(const RectAngle<int32_t>& rect) {
  return {rect.min_x, rect.min_y, rect.max_x, rect.max_y};
}

// The pixels grow by one sample on each side that is subsampled before they are rounded to
// subsampled blocks: (0 / 2 - 1) >> 3 = -1 is clipped to 0, (15 / 2 + 1) >> 3 = 1, (7 / 2 + 1) >> 3
// = 0. The rows that the window holds are not asked for again, and a window moved up starts over.
TEST(Resamplers, UpsamplersAskForTheSubsampledBlocksThatThePixelsNeed) {
  TestEnviron env;
  Upsampler<2, 2> halves(env, 64, 64);
  Upsampler<1, 1> whole(env, 64, 64);
  const std::tuple<UpsamplerBase*, Rect, bool, Rect> cases[] = {
      {&halves, {0, 0, 15, 15}, true, {0, 0, 1, 1}},
      {&halves, {0, 0, 15, 15}, true, {0, 2, 1, 1}},  // lines 0 to 15 are held
      {&halves, {0, 0, 7, 7}, true, {0, 2, 0, 0}},
      {&whole, {0, 0, 15, 15}, true, {0, 0, 1, 1}},
      {&whole, {0, 1, 0, 2}, false, {0, 2, 0, 2}},     // blocks: lines 8 to 15 are held
      {&whole, {0, 0, 0, 0}, false, {0, 0, 0, 0}},     // moved up: lines 0 on again
      {&whole, {0, 5, 0, 5}, false, {0, 5, 0, 5}},     // moved down past all it held
      {&whole, {0, 40, 63, 63}, true, {0, 6, 7, 7}}};  // lines 40 to 47 are held
  for (const auto& [up, sides, pixels, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(sides));
    RectAngle<int32_t> rect = {sides[0], sides[1], sides[2], sides[3]};
    pixels ? up->SetBufferedImageRegion(rect) : up->SetBufferedRegion(rect);
    EXPECT_EQ(Sides(rect), expected);
  }
}

// Full-resolution block rows that the lines held can give: the last of them reads the line below
// when sy > 1, ((16 - 1) x 2 + 1) >> 3 = 3 less one, until the bottom line is held; an open height
// never has one. RemoveBlocks(0) leaves lines from 8 / sy - 1 (from 8 when sy = 1), and the top
// becomes ((3 + 1) x 2) >> 3 = 1 for sy = 2, ((1 + 1) x 4) >> 3 = 1 for sy = 4.
TEST(Resamplers, UpsamplersCollectTheBlocksThatTheirLinesCanGive) {
  struct Case {
    int sy;
    uint32_t height;
    int32_t rows_to;  // the last subsampled block row held
    Rect before, after;
  };
  const Case cases[] = {
      {2, 64, 1, {0, 0, 15, 2}, {0, 1, 15, 2}}, {2, 32, 1, {0, 0, 15, 3}, {0, 1, 15, 3}},
      {2, 0, 1, {0, 0, 15, 2}, {0, 1, 15, 2}},  {1, 64, 1, {0, 0, 15, 1}, {0, 1, 15, 1}},
      {1, 16, 1, {0, 0, 15, 1}, {0, 1, 15, 1}}, {4, 128, 1, {0, 0, 15, 6}, {0, 1, 15, 6}}};
  for (const Case& row : cases) {
    SCOPED_TRACE(testing::Message() << "sy " << row.sy << ", height " << row.height);
    TestEnviron env;
    const std::unique_ptr<UpsamplerBase> up(
        UpsamplerBase::CreateUpsampler(env, 2, row.sy, 128, row.height, true));
    RectAngle<int32_t> rect = {0, 0, 7, row.rows_to};
    up->SetBufferedRegion(rect);
    up->GetCollectedBlocks(rect);
    EXPECT_EQ(Sides(rect), row.before);
    up->RemoveBlocks(0);
    up->GetCollectedBlocks(rect);
    EXPECT_EQ(Sides(rect), row.after);
  }
}

// A subsampled block row is ready once its 8 sy lines are held, when interpolating also the line
// below them, or once the bottom line is; the first row of those still held when averaging starts
// at line 8 sy k, when interpolating one line earlier.
TEST(Resamplers, DownsamplersCollectTheRowsWhoseLinesTheyHold) {
  struct Case {
    const char* name;
    bool interpolate;
    int sy;
    uint32_t height;
    int32_t last_line;  // held from line 0
    bool remove;        // RemoveBlocks(0) then
    int32_t top, bottom;
  };
  const Case cases[] = {
      {"20 lines of 20", false, 2, 20, 19, false, 0, 1},
      {"16 lines", false, 2, 64, 15, false, 0, 0},
      {"15 lines", false, 2, 64, 14, false, 0, -1},
      {"line 8 held", true, 1, 64, 8, false, 0, 0},
      {"line 8 not held", true, 1, 64, 7, false, 0, -1},
      {"from line 16", false, 2, 64, 31, true, 1, 1},
      {"from line 15, without line 32", true, 2, 64, 31, true, 1, 0},
      {"from line 16, nothing held", false, 2, 64, -1, true, 1, 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    TestEnviron env;
    const std::unique_ptr<DownsamplerBase> down(
        DownsamplerBase::CreateDownsampler(env, 2, row.sy, 16, row.height, row.interpolate));
    down->SetBufferedRegion({0, 0, 15, row.last_line});
    if (row.remove) down->RemoveBlocks(0);
    RectAngle<int32_t> rect{};
    down->GetCollectedBlocks(rect);
    EXPECT_EQ(Sides(rect), (Rect{0, row.top, 0, row.bottom}));
  }
}

// Five samples wide, halved: behind the last sample come 50 41 30 21 -10, the line mirrored with
// its last sample repeated, and then the first sample; the block's own 999s are overwritten.
// Pairs then average to 11 / 2 = 5, 71 / 2 = 35, 50, 35, 5, -10, -10, -10.
TEST(Resamplers, DownsamplersMirrorTheRightEdge) {
  TestEnviron env;
  Downsampler<2, 1> down(env, 5, 8);
  down.SetBufferedRegion({0, 0, 4, 7});
  Block block;
  for (int i = 0; i < 64; ++i) block[i] = std::array{-10, 21, 30, 41, 50, 999, 999, 999}[i % 8];
  down.DefineRegion(0, 0, block.data());
  down.DownsampleRegion(0, 0, block.data());
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(block[i], (std::array{5, 35, 50, 35, 5, -10, -10, -10}[i % 8])) << i;
  }
}

}  // namespace
}  // namespace vorkel::test
