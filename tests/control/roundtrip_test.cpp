/*
 * Encodes synthetic pictures into the coefficient and line buffers of an image and decodes them
 * straight back, so that what is checked is the buffering and not the entropy coding. A Road
 * describes one configuration: SetUp gives the image its tables and frames, a Picture is encoded,
 * TurnAround readies the frame for reading, and the same or another Picture is decoded and
 * compared. Some tests drive a requester directly instead, with PrepareForEncoding and
 * PrepareForDecoding in place of TurnAround. Others record allocation numbers from the test
 * environment and check the order in which a destroyed buffer gives its memory back. The tests
 * near the end do the same with a hierarchical buffer made of several frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "support/picture.hpp"
#include "support/segments.hpp"
#include "support/testenviron.hpp"
#include "vorkel/control/blockbitmaprequester.hpp"
#include "vorkel/control/hierarchicalbitmaprequester.hpp"
#include "vorkel/control/linebitmaprequester.hpp"
#include "vorkel/interface/bitmaphook.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel::test {
namespace {

// Neither size is a multiple of eight: 43 is five block columns and 3 samples, 51 is six block
// rows and 3 lines. The last block of each direction is thus partly filled, and halving rounds up
// to 22 and 26.
constexpr uint32_t kWidth = 43, kHeight = 51;
const std::vector<JPG_TagItem> kUntransformed = {{RegionTagColorTransform, 0}};

using Factors = std::array<uint8_t, 4>;

// One way through the buffers. A progressive frame is one that needs no scan.
struct Road {
  std::string_view name;
  // Serves as the tolerance of the comparisons and also steers Source, which paints differently
  // for 0. Raising it from 0 to 1 therefore changes the test picture too.
  int max_error;
  ScanType type = HuffmanProgressive;
  // The road's initializers may name fewer than four factors, as {1, 2, 2} does. The rest become
  // 0, which does no harm as long as there are at least as many factors as widths.
  Factors sub_x = {1, 1, 1, 1}, sub_y = {1, 1, 1, 1};
  // One entry per component; the size of this vector is what Install passes as the component
  // count.
  std::vector<uint32_t> widths = {kWidth, kWidth, kWidth};
  Bytes specs = {};  // with these there is a residual
  uint8_t residual_bits = 8;
  uint8_t pixel_bits = 8;

  static void Install(Image& image, const Road& road, ScanType frame_type, uint8_t precision) {
    // A copy, so that the call can be handed a mutable pointer while the road itself stays const.
    std::vector<uint32_t> widths = road.widths;
    image.InstallDefaultParameters(widths.data(), kHeight, static_cast<uint8_t>(road.widths.size()),
                                   precision, frame_type, 0, false, false, road.sub_x.data(),
                                   road.sub_y.data(), 0, nullptr);
  }

  void SetUp(Image& image) const {
    // The tables are parsed before the frame is installed. A road with specs gets coarse steps of
    // 40 in the base image, which leaves a visible error for the residual to make up.
    Parse(*image.TablesOf(),
          specs.empty() ? FlatSteps(1) : FlatSteps(40) + WholeBox("SPEC", specs));
    // With a residual the base frame has 8 bits whatever the pixels have. The reversible road, for
    // example, has 16-bit pixels, an 8-bit base and a residual of 17 bits.
    Install(image, *this, type, specs.empty() ? pixel_bits : 8);
    if (specs.empty()) return;
    Image& residual = *image.CreateResidualImage();
    Parse(*residual.TablesOf(), FlatSteps(1));
    Install(residual, *this, HuffmanResidualProgressive, residual_bits);
  }

  // Belongs between the last EncodeInto and the first DecodeFrom on an image. What was encoded
  // stays in the buffers, since nothing is written to a stream or read from one in between.
  void TurnAround(Image& image) const {
    image.CreateFrameBuffer(nullptr, type);
    image.FirstFrameOf()->SettingLutWidth();
  }

  Picture Blank() const {
    return Picture(widths, kHeight, pixel_bits > 8 ? PixelTypeU16 : PixelTypeU8);
  }
  Picture Source() const { return Blank().Paint(pixel_bits, max_error == 0 ? 50 : 0); }

  // The line buffers take unsubsampled pixels as they are.
  std::vector<JPG_TagItem> Request(std::vector<JPG_TagItem> tags = {}) const {
    // Holds for the roads that go through the line buffers with an unsubsampled second component;
    // "subsampled lines" goes without the tag. The tags come in by value, so the caller's list
    // isn't extended.
    if (type == LSNearLossless && sub_x[1] == 1) tags.push_back(kUntransformed[0]);
    return tags;
  }
};

// Joins three sub-boxes into the payload that SetUp wraps in a SPEC box. Callers vary the first
// two; the third is the same for all of them.
Bytes Lossless(const char* output, const char* rtrafo) {
  return SubBox("OCON", Hex(output)) + SubBox("RTRF", Hex(rtrafo)) + SubBox("RDCT", Hex("30"));
}

const std::vector<Road>& Roads() {
  // Entries without designators rely on the member order of Road: name, max_error, type, sub_x,
  // sub_y, widths, specs. A member inserted among these would shift their values.
  static const std::vector<Road> roads = {
      {.name = "lines", .max_error = 0, .type = LSNearLossless},
      {.name = "unequal lines", .max_error = 0, .type = LSNearLossless, .widths = {17, kWidth, 8}},
      {.name = "deep lines",
       .max_error = 0,
       .type = LSNearLossless,
       .widths = {kWidth},
       .pixel_bits = 16},
      {.name = "four lines", .max_error = 0, .type = LSNearLossless, .widths = {9, 9, 9, 9}},
      {"subsampled lines", 6, LSNearLossless, {1, 2, 2}, {1, 2, 2}},
      {"blocks", 2},
      {.name = "deep blocks", .max_error = 3, .pixel_bits = 12},
      {"blocks 2x2", 6, HuffmanProgressive, {1, 2, 2}, {1, 2, 2}},
      {"blocks 3x3", 10, HuffmanProgressive, {1, 3, 3}, {1, 3, 3}},
      {"blocks 4x2 and 2x4", 14, HuffmanProgressive, {1, 4, 2}, {1, 2, 4}},
      {.name = "lossless residual", .max_error = 0, .specs = Lossless("080000", "10")},
      {.name = "reversible residual",
       .max_error = 0,
       .specs = Lossless("880000", "40"),
       .residual_bits = 17,
       .pixel_bits = 16},
      {"lossless residual over 2x2",
       0,
       HuffmanProgressive,
       {1, 2, 2},
       {1, 2, 2},
       {kWidth, kWidth, kWidth},
       Lossless("080000", "10")},
      {"lossless residual over 3x3",
       0,
       HuffmanProgressive,
       {1, 3, 3},
       {1, 3, 3},
       {kWidth, kWidth, kWidth},
       Lossless("080000", "10")},
      {.name = "lossy residual", .max_error = 3, .specs = SubBox("OCON", Hex("020000"))},
      {"lossy residual 2x2",
       9,
       HuffmanProgressive,
       {1, 2, 2},
       {1, 2, 2},
       {kWidth, kWidth, kWidth},
       SubBox("OCON", Hex("020000"))},
  };
  return roads;
}

// The name has to be one from Roads(), because the search result is dereferenced at once. The road
// is returned as a copy; where a caller binds it to a const reference, the copy lives as long as
// that reference.
Road Named(std::string_view name) { return *std::ranges::find(Roads(), name, &Road::name); }

// Overlapping, unaligned, and from the bottom up.
std::vector<RectAngle<int32_t>> Tiles() {
  std::vector<RectAngle<int32_t>> tiles;
  // The bottom rows are 50, 37, 24 and 11, and each tile reaches up to 14 rows higher: 36 to 50,
  // 23 to 37, 10 to 24 and 0 to 11. Neighbours share two rows, and together they cover the
  // picture.
  for (int32_t y = kHeight - 1; y >= 0; y -= 13) {
    // Gives columns 5 to 11, 0 to 6 and 8 to 99, the middle strip first. The last one runs past
    // column 42, so the decoder has to clip it to the width of the component.
    for (const int32_t x : {5, 0, 8})
      tiles.push_back({x, std::max(y - 14, 0), x < 8 ? x + 6 : 99, y});
  }
  return tiles;
}

TEST(Buffers, GiveBackThePictureHoweverItIsCut) {
  for (const Road& road : Roads()) {
    SCOPED_TRACE(road.name);
    TestEnviron env;
    Image at_once(env), in_stripes(env);
    Picture source = road.Source(), whole = road.Blank(), striped = whole, tiled = whole;
    road.SetUp(at_once);
    source.EncodeInto(at_once);
    road.TurnAround(at_once);
    whole.DecodeFrom(at_once, road.Request());
    EXPECT_LE(whole.MaxDifference(source), road.max_error);
    // Tiles are compared with the whole decode and not with the source. A lossy road may miss the
    // source by max_error, but how the request is cut must not change a single sample.
    for (const auto& tile : Tiles()) tiled.DecodeFrom(at_once, road.Request(Within(tile)));
    EXPECT_EQ(tiled.MaxDifference(whole), 0);

    road.SetUp(in_stripes);
    // The source is offered with 5, 16, 27, 38, 49 and finally 60 rows. At 49 the image still
    // lacks its last two lines, so it must report itself incomplete before the last pass and
    // complete after it.
    for (uint32_t rows = 5; rows < kHeight + 11; rows += 11) {
      EXPECT_FALSE(in_stripes.isImageComplete());
      source.EncodeInto(in_stripes, rows);
    }
    EXPECT_TRUE(in_stripes.isImageComplete());
    road.TurnAround(in_stripes);
    // Seven requests of eight rows; the last one names rows 48 to 55 and so runs past the final
    // row 50.
    for (int32_t y = 0; y < int32_t{kHeight}; y += 8)
      striped.DecodeFrom(in_stripes, road.Request(Within({0, y, 99, y + 7})));
    EXPECT_EQ(striped.MaxDifference(whole), 0);
  }
}

// The largest difference between two pictures over some rows of some components.
int DifferenceIn(const Picture& got, const Picture& want, const Road& road, uint32_t first_row,
                 uint32_t last_row, size_t first = 0, size_t last = 2) {
  int difference = 0;
  // The component range is cut to what the road has, so the default of 0 to 2 also suits a road
  // with fewer components. The rows aren't cut: callers must keep last_row below the picture's
  // height.
  for (size_t c = first; c <= std::min(last, road.widths.size() - 1); ++c) {
    for (uint32_t y = first_row; y <= last_row; ++y) {
      for (uint32_t x = 0; x < road.widths[c]; ++x)
        difference = std::max(difference, std::abs(got.At(c, x, y) - want.At(c, x, y)));
    }
  }
  return difference;
}

// The roads that give the source back as it was.
constexpr const char* kLosslessRoads[] = {"lines", "lossless residual",
                                          "lossless residual over 2x2"};

// The road's source, encoded into the image, which is then ready to decode.
Picture EncodedInto(Image& image, const Road& road) {
  // The steps depend on each other: there is no frame to encode into before SetUp, and TurnAround
  // has to follow the encoding. The returned source is what a lossless road must reproduce
  // exactly.
  road.SetUp(image);
  Picture source = road.Source();
  source.EncodeInto(image);
  road.TurnAround(image);
  return source;
}

// Block row after block row from the top, as a decoder that follows the buffer's lines would.
TEST(Buffers, GiveBlockRowsInTurnFromTheTop) {
  for (const char* name : kLosslessRoads) {
    SCOPED_TRACE(name);
    const Road road = Named(name);
    TestEnviron env;
    Image image(env);
    const Picture source = EncodedInto(image, road);
    Picture result = road.Blank();
    for (int32_t y = 0; y < int32_t{kHeight}; y += 8) {
      // INT32_MAX as the right edge asks for the full width of each component. The rows pile up in
      // one picture, but only the eight just requested are compared, so a failure is reported at
      // the y where it first shows.
      result.DecodeFrom(image, road.Request(Within({0, y, INT32_MAX, y + 7})));
      EXPECT_EQ(DifferenceIn(result, source, road, y, std::min<uint32_t>(y + 7, kHeight - 1)), 0)
          << y;
    }
  }
}

// A request gets the rows it names, whatever was asked for before.
TEST(Buffers, GiveTheRowsAskedForAgainAndOutOfTurn) {
  for (const char* name : kLosslessRoads) {
    SCOPED_TRACE(name);
    const Road road = Named(name);
    TestEnviron env;
    Image image(env);
    const Picture source = EncodedInto(image, road);

    Picture again = road.Blank(), whole = again, later = again;
    for (int pass = 0; pass < 2; ++pass) {
      // The second pass starts from an empty picture again. Otherwise samples left by the first
      // pass would hide a repeated request that writes nothing.
      again = road.Blank();
      again.DecodeFrom(image, road.Request(Within({0, 0, INT32_MAX, 7})));
    }
    EXPECT_EQ(DifferenceIn(again, source, road, 0, 7), 0);

    whole.DecodeFrom(image, road.Request());
    // Cleared for the same reason: the comparison must see what the second full decode wrote.
    whole = road.Blank();
    whole.DecodeFrom(image, road.Request());
    EXPECT_EQ(whole.MaxDifference(source), 0);

    // Reads rows 0 to 7 of the first component alone, then rows 8 to 15 of all. The other
    // components have not been read yet at that point, so a buffer that simply went on from its
    // last position would hand out their rows 0 to 7.
    later.DecodeFrom(image, road.Request({{RegionTagMinComponent, 0},
                                          {RegionTagMaxComponent, 0},
                                          {RegionTagMinY, 0},
                                          {RegionTagMaxY, 7}}));
    later.DecodeFrom(image, road.Request(Within({0, 8, INT32_MAX, 15})));
    EXPECT_EQ(DifferenceIn(later, source, road, 8, 15), 0);
  }
}

TEST(Buffers, WriteNothingThatWasNotAskedForOrOffered) {
  // The max_error of 0 is no tolerance here, as the results are compared with another decode and
  // not with the source. It just selects the same kind of painting as for the lossless roads.
  const Road two_blocks = {"", 0, HuffmanProgressive, {1, 2}, {1, 2}, {kWidth, kWidth}};
  for (const Road& road : {Named("lines"), two_blocks}) {
    TestEnviron env;
    Image image(env);
    road.SetUp(image);
    road.Source().EncodeInto(image);
    road.TurnAround(image);
    Picture whole = road.Blank(), part = whole, expected = whole, small({20, 9, 20}, 13);
    whole.DecodeFrom(image, kUntransformed);
    // Asks for columns 3 to 30 and rows 5 to 40, and below it for component 1 alone.
    std::vector<JPG_TagItem> request = Within({3, 5, 30, 40});
    request.insert(request.end(),
                   {{RegionTagMinComponent, 1}, {RegionTagMaxComponent, 1}, kUntransformed[0]});
    part.DecodeFrom(image, request, 21);  // of which the third block row is incomplete
    // The 21 rows on offer hold the block rows 0 to 7 and 8 to 15 whole, while 16 to 20 are part
    // of a third. Clipped to the request, that leaves rows 5 to 15.
    for (uint32_t y = 5; y < 16; ++y) {
      for (uint32_t x = 3; x <= 30; ++x) expected.Set(1, x, y, whole.At(1, x, y));
    }
    // The expected picture is blank outside the window, so this also catches samples written to
    // other components, rows or columns.
    EXPECT_EQ(part.MaxDifference(expected), 0);
    // The second component of this bitmap is 9 wide and 13 high. Column 8 lies in a cut block
    // column and is still written in row 7, whereas row 8 opens a block row that ends after five
    // rows and stays blank.
    small.DecodeFrom(image, kUntransformed);
    EXPECT_EQ(small.At(1, 8, 7), whole.At(1, 8, 7));
    EXPECT_EQ(small.At(1, 8, 8), 0);
  }
}

// A bitmap that ends inside a block row gets the rows above it, unless it reaches the image's last
// row; one of fewer than eight rows sets no limit.
TEST(Buffers, WriteOnlyTheBlockRowsThatABitmapHoldsWhole) {
  // Each case gives the frame type, the image height, the rows offered and the rows expected. Of
  // 18 rows for a height of 19, the two whole block rows make 16; with 19 offered, the short last
  // block row counts as well.
  const std::tuple<ScanType, uint32_t, uint32_t, uint32_t> cases[] = {
      {LSNearLossless, 11, 10, 8},      {LSNearLossless, 11, 11, 11},
      {LSNearLossless, 11, 5, 5},       {HuffmanProgressive, 19, 10, 8},
      {HuffmanProgressive, 19, 18, 16}, {HuffmanProgressive, 19, 19, 19}};
  for (const auto& [type, height, rows, written] : cases) {
    SCOPED_TRACE(testing::Message() << type << ' ' << height << ' ' << rows);
    TestEnviron env;
    Image image(env);
    Parse(*image.TablesOf(), FlatSteps(1));
    uint32_t width = kWidth;
    image.InstallDefaultParameters(&width, height, 1, 8, type, 0, false, false, nullptr, nullptr, 0,
                                   nullptr);
    Picture source = Picture({kWidth}, height).Paint(), result({kWidth}, height);
    source.EncodeInto(image);
    image.CreateFrameBuffer(nullptr, type);
    image.FirstFrameOf()->SettingLutWidth();
    result.DecodeFrom(image, kUntransformed, rows);
    uint32_t rows_written = 0;
    // A row counts as written if its first sample isn't 0. This needs a blank result to start with
    // and a painted source whose first column decodes to no zero.
    for (uint32_t y = 0; y < height; ++y) rows_written += result.At(0, 0, y) != 0;
    EXPECT_EQ(rows_written, written);
  }
}

TEST(Buffers, CarryAnAlphaChannelAlong) {
  TestEnviron env;
  Image image(env);
  // Only road is a reference here, bound to the copy that Named returns; grey is an object of its
  // own, since the ampersand applies to the first declarator alone.
  const Road &road = Named("lines"),
             grey = {.name = "", .max_error = 0, .type = LSNearLossless, .widths = {kWidth}};
  road.SetUp(image);
  // The alpha channel is an image with tables and a frame of its own, so it needs its own SetUp
  // here and its own TurnAround below. Encoding and decoding reach it through the alpha pointers
  // of the pictures.
  Image& alpha = *image.CreateAlphaChannel();
  grey.SetUp(alpha);
  Picture source = road.Source(), result = road.Blank(), opacity = grey.Source(),
          result_opacity = grey.Blank();
  source.alpha = &opacity;
  result.alpha = &result_opacity;
  source.EncodeInto(image);
  road.TurnAround(image);
  grey.TurnAround(alpha);
  result.DecodeFrom(image, kUntransformed);
  EXPECT_EQ(result.MaxDifference(source) + result_opacity.MaxDifference(opacity), 0);
}

// The requester that a road's frame is decoded through, held by value.
struct RoadRequester {
  // Builds the requester in place and returns a reference that is valid until the next call for
  // the same kind or the end of this object. As the requester is given a frame of the image, this
  // object is declared after the image and so destroyed before it.
  BitmapRequester& For(const Road& road, Frame* frame) {
    if (road.type == LSNearLossless) return lines.emplace(frame);
    return blocks.emplace(frame);
  }

  std::optional<BlockBitmapRequester> blocks;
  std::optional<LineBitmapRequester> lines;
};

TEST(Buffers, StartOverWhenTold) {
  for (const Road& road : {Named("subsampled lines"), Named("blocks 3x3")}) {
    TestEnviron env;
    Image image(env);
    road.SetUp(image);
    RoadRequester requester;
    BitmapRequester& buffer = requester.For(road, image.FirstFrameOf());
    buffer.PrepareForEncoding();
    EXPECT_FALSE(buffer.isNextMCULineReady());
    Picture source = road.Blank().Paint(), first = road.Blank(), second = first;
    source.EncodeInto(buffer);
    EXPECT_TRUE(buffer.isNextMCULineReady());
    buffer.PrepareForDecoding();
    first.DecodeFrom(buffer, RequestOf(image));

    // The blank picture is encoded first, then the source once more. A reset that kept old lines
    // or positions would leave traces of the blank pass in the second decode.
    for (Picture* picture : {&second, &source}) {
      buffer.ResetToStartOfImage();
      EXPECT_FALSE(buffer.isImageComplete());
      picture->EncodeInto(buffer);
    }
    second.DecodeFrom(buffer, RequestOf(image));
    // Both roads lose detail, so the result is held against the first decode, which the same
    // source must give again to the sample.
    EXPECT_EQ(second.MaxDifference(first), 0);
  }
}

// A block row is encoded once, so a request for part of its width is widened to all of it.
TEST(Buffers, EncodeTheWholeWidthOfANarrowRequest) {
  for (const Road& road : {Named("lines"), Named("blocks")}) {
    SCOPED_TRACE(road.name);
    TestEnviron env;
    Image image(env);
    road.SetUp(image);
    RoadRequester requester;
    BitmapRequester& buffer = requester.For(road, image.FirstFrameOf());
    buffer.PrepareForEncoding();
    Picture source = road.Source(), result = road.Blank();
    // Names columns 0 to 9 only, yet the image must be complete afterwards, and the decode below
    // is compared over all 43 columns.
    source.EncodeInto(buffer, {0, 0, 9, INT32_MAX});
    EXPECT_TRUE(buffer.isImageComplete());
    buffer.PrepareForDecoding();
    result.DecodeFrom(buffer, RequestOf(image, road.Request()));
    EXPECT_LE(result.MaxDifference(source), road.max_error);
  }
}

// Each line goes back with its samples before the next one.
TEST(Buffers, GiveBackTheirLinesOneByOne) {
  TestEnviron env;
  Image image(env);
  Named("lines").SetUp(image);
  // Held in an optional so that the buffer can be destroyed at a chosen point, while the
  // environment that records the releases lives on.
  std::optional<LineBuffer> buffer(std::in_place, image.FirstFrameOf());
  buffer->BuildCommon();
  buffer->CreateBuffer();
  std::vector<std::pair<size_t, size_t>> lines;
  for (uint8_t c = 0; c < 3; ++c) {
    // The allocation numbers are taken while the lines still exist; after the reset neither the
    // lines nor their samples could be looked at.
    for (const Line& line : Chain(buffer->LinesOf(c).Head()))
      lines.emplace_back(env.NumberOf(&line), env.NumberOf(line.data));
  }
  // There are exactly 51 lines per component, 153 in all: the count isn't rounded up to whole
  // block rows of 56.
  ASSERT_EQ(lines.size(), 3 * kHeight);
  buffer.reset();
  int last = -1;
  for (const auto& [line, samples] : lines) {
    SCOPED_TRACE(line);
    // The earlier release of a pair must come after the later release of the pair before it, while
    // the order within a pair is left open. Starting from -1 demands an index of at least 0 from
    // the first pair too.
    EXPECT_GT(std::min(env.ReleasedAt(line), env.ReleasedAt(samples)), last);
    last = std::max(env.ReleasedAt(line), env.ReleasedAt(samples));
  }
}

// Eight lines are made where the chain ends; a chain that goes on is taken as it is, however short.
TEST(Buffers, EncodeIntoTheLinesThatAreThere) {
  TestEnviron env;
  Image image(env);
  Named("lines").SetUp(image);
  LineBitmapRequester buffer(image.FirstFrameOf());
  buffer.PrepareForEncoding();
  const auto count = [](const Line* first) {
    int lines = 0;
    // Counts the lines that have samples, so a line without any would show up as a missing one.
    for (const Line& line : Chain(const_cast<Line*>(first))) lines += line.data != nullptr;
    return lines;
  };
  Scan* scan = image.FirstFrameOf()->CurrentScanOf();
  buffer.StartMCUQuantizerRow(scan);
  const int scanned = count(buffer.LinesOf(0).Head());
  // The rest of the test only means something if the scan has left the first component a chain
  // shorter than eight lines.
  ASSERT_LT(scanned, 8);
  size_t before = env.allocations;
  // The chain already has lines, so the call must return its head and neither allocate nor extend
  // anything.
  EXPECT_EQ(buffer.Start8Lines(0), buffer.LinesOf(0).Head());
  EXPECT_EQ(env.allocations, before);
  EXPECT_EQ(count(buffer.LinesOf(0).Head()), scanned);

  before = env.allocations;
  EXPECT_EQ(count(buffer.Start8Lines(1)), 8);
  EXPECT_EQ(env.allocations, before + 16);  // each line and its samples
}

// Each component is taken within its own width. In the last block column of the narrower one, the
// samples beyond it keep what the block held: those of the block column before.
TEST(Buffers, EncodeANarrowComponentWithinItsWidth) {
  TestEnviron env;
  Image image(env);
  const Road road = {.name = "", .max_error = 0, .type = LSNearLossless, .widths = {20, 40}};
  road.SetUp(image);
  LineBitmapRequester buffer(image.FirstFrameOf());
  buffer.PrepareForEncoding();
  Picture source = road.Blank();
  for (uint32_t c = 0; c < 2; ++c) {
    for (uint32_t y = 0; y < kHeight; ++y) {
      // Each sample is its column plus one, which lets the expected numbers below be traced back
      // to the column they came from.
      for (uint32_t x = 0; x < road.widths[c]; ++x) source.Set(c, x, y, static_cast<int>(x) + 1);
    }
  }
  source.EncodeInto(buffer, {0, 0, INT32_MAX, 7});
  const auto samples = [&](uint8_t c, uint32_t from, uint32_t count) {
    const int32_t* data = buffer.LinesOf(c).Head()->next->next->data;  // of row 2
    return std::vector<int32_t>(data + from, data + from + count);
  };
  // The buffer holds samples times 16. Columns 16 to 19 have the values 17 to 20, hence 272 to
  // 320. Columns 20 to 23 lie beyond the width of 20 and repeat columns 12 to 15, the same places
  // one block earlier: 13 to 16, hence 208 to 256.
  EXPECT_EQ(samples(0, 16, 8), (std::vector<int32_t>{272, 288, 304, 320, 208, 224, 240, 256}));
  // This component ends at a block edge, with 40 times 16 making 640 in column 39. The two samples
  // after it repeat that last value.
  EXPECT_EQ(samples(1, 36, 6), (std::vector<int32_t>{592, 608, 624, 640, 640, 640}));
}

TEST(Buffers, BlockRowsFollowAScan) {
  TestEnviron env;
  Image image(env);
  const Road& road = Named("subsampled lines");  // of 26 lines in its second component
  road.SetUp(image);
  Scan* scan = image.FirstFrameOf()->NextScan();
  BlockBitmapRequester buffer(image.FirstFrameOf());
  buffer.PrepareForDecoding();
  buffer.ResetToStartOfScan(scan);
  const RectangleRequest request =
      RequestOf(image, {{RegionTagMinComponent, 1}, {RegionTagMaxComponent, 1}});
  std::vector<uint32_t> complete;
  // The 26 lines of the component make four block rows, after which StartMCUQuantizerRow returns
  // false and ends the loop. Each row must be linked directly behind the one before.
  for (const QuantizedRow* above = nullptr; buffer.StartMCUQuantizerRow(scan);) {
    const QuantizedRow* row = buffer.CurrentQuantizedRow(1);
    // Half of 43 columns rounds up to 22, which takes three blocks.
    EXPECT_EQ(row->WidthOf(), 3u);
    EXPECT_TRUE(!above || above->NextOf() == row);
    above = row;
    complete.push_back(buffer.BufferedLines(&request));
  }
  // With vertical factor 2, the first three block rows span 16, 32 and 48 image lines, but 8 fewer
  // are reported as ready. Once the last row is there, the full height is given.
  EXPECT_EQ(complete, (std::vector<uint32_t>{8, 24, 40, kHeight}));
  // The road has no specs, so no residual rows are made.
  EXPECT_EQ(buffer.CurrentResidualRow(1), nullptr);
}

// A block buffer gives back the transforms of all its components before any of their rows.
TEST(Buffers, GiveBackTheTransformsBeforeTheRows) {
  // The using declarations take over the constructors and make RowsOf public, so the test can
  // reach the transforms and the row lists.
  struct Rows : BlockBuffer {
    using BlockBuffer::BlockBuffer;
    using BlockBuffer::RowsOf;
  };
  TestEnviron env;
  Image image(env);
  Named("blocks").SetUp(image);
  Frame* frame = image.FirstFrameOf();
  std::optional<Rows> buffer(std::in_place, frame);
  buffer->BuildCommon();
  buffer->ResetToStartOfScan(nullptr);
  std::vector<size_t> transforms, rows;
  for (uint8_t c = 0; c < 3; ++c) {
    transforms.push_back(env.NumberOf(buffer->RowsOf(c).transform.get()));
    // Makes one quantized and one residual row per component, six rows in all next to the three
    // transforms.
    for (auto* list : {&buffer->RowsOf(c).quantized.list, &buffer->RowsOf(c).residual.list})
      rows.push_back(env.NumberOf(buffer->BuildImageRow(&list->Head(), frame, c)));
  }
  buffer.reset();
  std::vector<int> order;
  for (const size_t block : transforms) order.push_back(env.ReleasedAt(block));
  EXPECT_GE(order.front(), 0);
  EXPECT_TRUE(std::ranges::is_sorted(order)) << testing::PrintToString(order);
  // The transforms were just found to be in order, so the last of them is the latest; being
  // released after it means being released after all three.
  for (const size_t block : rows) EXPECT_GT(env.ReleasedAt(block), order.back());
}

// The downsamplers, then the upsamplers, each in the order of the components.
TEST(Buffers, GiveBackTheResamplersInTheOrderOfTheComponents) {
  struct Resampled : LineBitmapRequester {
    using LineBitmapRequester::LineBitmapRequester;
    using LineBitmapRequester::resamplers_;
  };
  TestEnviron env;
  Image image(env);
  Named("subsampled lines").SetUp(image);
  std::optional<Resampled> buffer(std::in_place, image.FirstFrameOf());
  // Both preparations have to run before the lookup below, which needs the downsamplers as well as
  // the upsamplers.
  buffer->PrepareForEncoding();
  buffer->PrepareForDecoding();
  std::vector<size_t> blocks;
  // Component 0 is left out, as its factors are 1 on this road and it needs no resampling.
  for (const size_t c : {1, 2}) blocks.push_back(env.NumberOf(buffer->resamplers_.down[c].get()));
  for (const size_t c : {1, 2}) blocks.push_back(env.NumberOf(buffer->resamplers_.up[c].get()));
  buffer.reset();
  std::vector<int> order;
  for (const size_t block : blocks) order.push_back(env.ReleasedAt(block));
  EXPECT_GE(order.front(), 0);
  EXPECT_TRUE(std::ranges::is_sorted(order)) << testing::PrintToString(order);
}

TEST(Buffers, GiveASubsampledComponentOnItsOwnGrid) {
  TestEnviron env;
  Image image(env);
  const Road road = {"", 0, HuffmanProgressive, {1, 2}, {1, 3}, {kWidth, kWidth}};
  road.SetUp(image);
  // Factors 2 and 3 reduce 43 by 51 samples to 22 by 17, the size of the second component here.
  // The first one isn't requested and is just a column wide.
  Picture source = road.Blank().Paint(), small({1, 22}, 17);
  source.EncodeInto(image);
  road.TurnAround(image);
  small.DecodeFrom(image, {{RegionTagUpsample, 0}, {RegionTagMinComponent, 1}});
  // The index runs row by row through the small grid. A sample stands for two columns and three
  // rows and is compared with the left column of the middle row: the last one, at 21 and 16, with
  // column 42 and row 49.
  for (uint32_t i = 0; i < 22 * 17; ++i)
    ASSERT_NEAR(small.At(1, i % 22, i / 22), source.At(1, i % 22 * 2, i / 22 * 3 + 1), 4);
  // Without a component range the request covers both components, whose grids differ, and with
  // upsampling switched off it is refused.
  EXPECT_TRUE(Raises(ErrorInvalidRequest, [&] {
    small.DecodeFrom(image, {{RegionTagUpsample, 0}});
  }));
}

TEST(Buffers, TakeTheBaseImageFromTheClientsLowDynamicRange) {
  for (const Road& road : {Named("blocks"), Named("lossless residual")}) {
    TestEnviron env;
    Image image(env);
    road.SetUp(image);
    Picture source = road.Blank(), ldr = road.Blank().Paint(), result = source;
    source.ldr = &ldr;
    source.EncodeInto(image);
    road.TurnAround(image);
    result.DecodeFrom(image);
    // Without a residual the base image is all there is, so the painted LDR picture comes back.
    // With one, the residual makes up the difference between LDR and source, and the blank source
    // must return exactly.
    EXPECT_LE(result.MaxDifference(road.specs.empty() ? ldr : source), road.max_error);
  }
}

// The LDR image counts from the first client that supplies one on. A later client that supplies
// none is refused, rather than read from the memory that the first one has taken back.
TEST(Buffers, KeepToTheLowDynamicRangeOnceOffered) {
  TestEnviron env;
  Image image(env);
  const Road& road = Named("blocks");
  road.SetUp(image);
  BlockBitmapRequester buffer(image.FirstFrameOf());
  buffer.PrepareForEncoding();
  Picture source = road.Blank(), ldr = road.Blank().Paint(), plain = road.Source();
  source.ldr = &ldr;
  EXPECT_FALSE(buffer.hasLDRImage());
  // Encodes only the first block row, so that rows are left for the second client to be refused
  // on.
  source.EncodeInto(buffer, {0, 0, INT32_MAX, 7});
  EXPECT_TRUE(buffer.hasLDRImage());
  // The release clears the pointer to the client's memory, but the fact that an LDR image was
  // supplied must outlast it.
  EXPECT_EQ(buffer.LDRBitmapOf(0).base, nullptr);
  EXPECT_TRUE(Raises(ErrorInvalidRequest, [&] { plain.EncodeInto(buffer); }));
  EXPECT_TRUE(buffer.hasLDRImage());
}

// A request that fails before its memory is released leaves no LDR image behind either: a later
// client that supplies none is refused, as after a release, rather than read from memory that the
// first one has since taken back.
TEST(Buffers, KeepNoLowDynamicRangeOfAFailedRequest) {
  TestEnviron env;
  Image image(env);
  const Road& road = Named("blocks");
  road.SetUp(image);
  BlockBitmapRequester buffer(image.FirstFrameOf());
  buffer.PrepareForEncoding();
  // One column short of the image, which makes the request fail after the LDR bitmap has been
  // supplied along with it.
  Picture narrow({kWidth - 1, kWidth - 1, kWidth - 1}, kHeight), plain = road.Source();
  std::optional<Picture> ldr = road.Blank().Paint();
  narrow.ldr = &*ldr;
  const char* const kNarrow = "a bitmap to be encoded does not cover the width of the image";
  EXPECT_TRUE(Raises(ErrorInvalidRequest, kNarrow, [&] { narrow.EncodeInto(buffer); }));
  // Frees the LDR memory before the next request, so a pointer kept from the failed one would now
  // dangle.
  ldr.reset();
  // The samples of this picture do cover the width. The same message appears because the buffer
  // still expects an LDR image, and the bitmap it has for that is empty.
  EXPECT_TRUE(Raises(ErrorInvalidRequest, kNarrow, [&] { plain.EncodeInto(buffer); }));
  EXPECT_EQ(buffer.LDRBitmapOf(0).base, nullptr);
}

// The client's samples bound the rows of a region. An LDR image that ends sooner does not, but no
// more rows are encoded than it holds.
TEST(Buffers, BoundARegionByTheClientsSamples) {
  TestEnviron env;
  Image image(env);
  Named("blocks").SetUp(image);
  BlockBitmapRequester buffer(image.FirstFrameOf());
  buffer.PrepareForEncoding();
  std::vector<uint8_t> samples(kWidth * kHeight, 128);
  // Answers a request by pointing it at the samples passed as hook data and by claiming a height
  // of 8. It captures nothing, which is what allows it to be converted to the plain function that
  // the hook takes.
  const auto eight_rows = [](JPG_Hook* hook, JPG_TagItem* tags) -> JPG_Hook::Word {
    tags->FindTagItem(BitmapTagBase)->payload.pointer = hook->data;
    tags->FindTagItem(BitmapTagHeight)->payload.value = 8;
    return 0;
  };
  JPG_Hook ldr(eight_rows, samples.data());
  const auto width = static_cast<int32_t>(kWidth);
  const JPG_TagItem tags[] = {
      {BitmapTagLDRHook, &ldr},      {BitmapTagBase, samples.data()},
      {BitmapTagWidth, width},       {BitmapTagHeight, static_cast<int32_t>(kHeight)},
      {BitmapTagBytesPerRow, width}, {BitmapTagBytesPerPixel, 1},
      {BitmapTagPixelType, 1},       {TagListEnd, 0}};
  BitMapHook hook(tags);
  // A top row of INT32_MAX leaves it to CropEncodingRegion to pull the region up to the first row
  // not yet encoded: 0 now, and 8 after the first block row.
  RectAngle<int32_t> region = {0, INT32_MAX, INT32_MAX, INT32_MAX};
  buffer.CropEncodingRegion(region, nullptr);
  buffer.RequestUserDataForEncoding(&hook, region, false);
  // The region spans all 51 rows of the client's samples, though the LDR image offers just 8.
  EXPECT_EQ(region, (RectAngle<int32_t>{0, 0, width - 1, int32_t{kHeight} - 1}));
  buffer.EncodeRegion(region);
  buffer.ReleaseUserDataFromEncoding(&hook, region, false);
  region = {0, INT32_MAX, INT32_MAX, INT32_MAX};
  buffer.CropEncodingRegion(region, nullptr);
  // EncodeRegion was given rows 0 to 50 but stopped where the LDR image ends, so encoding goes on
  // at row 8.
  EXPECT_EQ(region.min_y, 8);
}

TEST(Buffers, RefuseWhatTheyCannotServe) {
  TestEnviron env;
  Image image(env);
  const Road& road = Named("blocks");
  road.SetUp(image);
  Picture picture = road.Source(), deep(road.widths, kHeight, PixelTypeU16),
          narrow({kWidth, 9, kWidth}, kHeight);
  // Nothing has been encoded and TurnAround hasn't run, so there is no buffer to read from.
  EXPECT_TRUE(Raises(ErrorNotDefined, [&] { picture.DecodeFrom(image); }));
  EXPECT_TRUE(Raises(ErrorInvalidRequest, [&] { narrow.EncodeInto(image); }));
  // The first block row comes from 8-bit samples; going on with a 16-bit picture in the same image
  // is then refused.
  picture.EncodeInto(image, 8);
  EXPECT_TRUE(Raises(ErrorInvalidRequest, [&] { deep.EncodeInto(image); }));

  // No frame was added through AddImageScale, so there is no level to decode from.
  HierarchicalBitmapRequester no_levels(image.FirstFrameOf());
  EXPECT_TRUE(Raises(ErrorNotDefined, [&] { no_levels.PrepareForDecoding(); }));
  QuantizedRow row(env);
  // Nine samples take two blocks, with indices 0 and 1, so index 2 is the first one out of range.
  row.AllocateRow(9);
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { row.BlockAt(2); }));
}

TEST(Buffers, SurviveTheFailureOfEachAllocation) {
  const Road road = {"",        0,         HuffmanProgressive,      {1, 2, 2},
                     {1, 2, 2}, {9, 9, 9}, Lossless("080000", "10")};
  FailEachAllocation([&](Environ* env) {
    // The image and the picture are made inside the callable, so each call starts afresh and
    // cleans up after itself when an allocation throws. The road has subsampling and a residual,
    // which brings the buffers of both into play.
    Image image(env);
    Picture picture = road.Source();
    road.SetUp(image);
    picture.EncodeInto(image);
    road.TurnAround(image);
    picture.DecodeFrom(image);
  });
}

// Levels for a picture of one component, which their frames are given directly.
struct Pyramid {
  Pyramid(Environ* env, ScanType low_type, ScanType high_type, bool expand_h, bool expand_v,
          uint32_t height)
      : image(env),
        main(&image, image.TablesOf(), HierarchicalDHP),
        low(&image, image.TablesOf(), low_type),
        high(&image, image.TablesOf(), high_type) {
    Parse(*image.TablesOf(), FlatSteps(1));
    Shape(main, kWidth, height);
    // An expanded direction is stored at half size, rounded up: 43 by 51 becomes 22 by 26. A
    // height of 0, for one not known yet, stays 0, since (0 + 1) / 2 is 0.
    Shape(low, expand_h ? (kWidth + 1) / 2 : kWidth, expand_v ? (height + 1) / 2 : height);
    Shape(high, kWidth, height);
    buffer.emplace(&main);
    // Levels are added from the lowest up; the flags say whether a level has to enlarge the one
    // below it, which the first can't.
    buffer->AddImageScale(&low, false, false);
    buffer->AddImageScale(&high, expand_h, expand_v);
    buffer->PrepareForEncoding();
    // Only a pyramid built without a height needs it posted, and that happens after the
    // preparation for encoding.
    if (height == 0) buffer->PostImageHeight(kHeight);
  }

  static void Shape(Frame& frame, uint32_t width, uint32_t height) {
    uint8_t sub_streams[1][kMaxPlanes] = {{1}};
    frame.SettingDefaultMarker(&width, height, 8, 1, sub_streams, 1);
    // There is no stream to parse from, so the default marker has to be set first.
    frame.ParseMarker(nullptr);
    frame.SettingLutWidth();
  }

  // Members are destroyed in reverse order: the buffer goes before the frames it was given, and
  // the frames before the image and its tables.
  Image image;
  Frame main, low, high;
  std::optional<HierarchicalBitmapRequester> buffer;
};

TEST(Buffers, PyramidGivesBackThePictureHoweverItIsCut) {
  // A lossless top level makes up for whatever a sequential lower level loses, so the error stays
  // 0. Only when both levels are sequential is a difference of 1 accepted.
  const std::tuple<ScanType, ScanType, bool, bool, int> cases[] = {
      {HuffmanLossless, HuffmanDiffLossless, true, true, 0},
      {HuffmanLossless, HuffmanDiffLossless, true, false, 0},
      {HuffmanLossless, HuffmanDiffLossless, false, true, 0},
      {HuffmanSequential, HuffmanDiffLossless, true, true, 0},
      {HuffmanSequential, HuffmanDiffSequential, true, true, 1}};
  for (const auto& [low, high, expand_h, expand_v, max_error] : cases) {
    SCOPED_TRACE(testing::Message() << low << ' ' << high << ' ' << expand_h << expand_v);
    TestEnviron env;
    // The height is known in advance where both directions expand; the other cases start with 0
    // and so also cover a height that is posted later.
    Pyramid pyramid(env, low, high, expand_h, expand_v, expand_h && expand_v ? kHeight : 0);
    HierarchicalBitmapRequester& buffer = *pyramid.buffer;
    Picture whole({kWidth}, kHeight), tiled = whole, source = Picture(whole).Paint(8, 50);
    EXPECT_FALSE(buffer.isNextMCULineReady());
    source.EncodeInto(buffer);
    EXPECT_TRUE(buffer.isNextMCULineReady());
    std::pair<bool, bool> expansion;
    // The flags are output parameters and must repeat what the level was added with.
    buffer.GenerateDifferentialImage(&pyramid.high, expansion.first, expansion.second);
    EXPECT_EQ(expansion, std::pair(expand_h, expand_v));

    buffer.PrepareForDecoding();
    buffer.PostImageHeight(kHeight);  // which preparing takes from the frames again
    Road::Install(pyramid.image, {.name = "", .max_error = 0, .widths = {kWidth}}, LSNearLossless,
                  8);  // for the requests to lie in
    whole.DecodeFrom(buffer, RequestOf(pyramid.image));
    EXPECT_LE(whole.MaxDifference(source), max_error);
    for (const auto& tile : Tiles())
      tiled.DecodeFrom(buffer, RequestOf(pyramid.image, Within(tile)));
    EXPECT_EQ(tiled.MaxDifference(whole), 0);
  }
}

// The top first: the level of the newest frame, then the merger that joins it to those below, and
// so on down to the level of the first frame.
TEST(Buffers, PyramidIsGivenBackFromTheTopDown) {
  TestEnviron env;
  Image image(env);
  Parse(*image.TablesOf(), FlatSteps(1));
  Frame main(&image, image.TablesOf(), HierarchicalDHP),
      first(&image, image.TablesOf(), HuffmanLossless),
      second(&image, image.TablesOf(), HuffmanDiffLossless),
      third(&image, image.TablesOf(), HuffmanDiffLossless);
  for (Frame* frame : {&main, &first, &second, &third}) Pyramid::Shape(*frame, kWidth, kHeight);
  std::optional<HierarchicalBitmapRequester> buffer(std::in_place, &main);
  std::vector<size_t> blocks;  // in the order expected: a level goes first, its merger second
  for (Frame* frame : {&first, &second, &third}) {
    buffer->AddImageScale(frame, false, false);
    // The newest allocation has the number allocations - 1. Adding the first frame ends with its
    // level, adding a later one with its level and then its merger. Inserted at the front, they
    // give third level, its merger, second level, its merger, first level. Another allocation at
    // the end of AddImageScale would shift these numbers.
    if (frame == &first) blocks.insert(blocks.begin(), env.allocations - 1);
    if (frame != &first) blocks.insert(blocks.begin(), {env.allocations - 2, env.allocations - 1});
  }
  buffer->PrepareForEncoding();
  Picture({kWidth}, kHeight).Paint().EncodeInto(*buffer);
  buffer.reset();
  std::vector<int> order;
  for (const size_t block : blocks) order.push_back(env.ReleasedAt(block));
  EXPECT_GE(order.front(), 0);
  // Sorted release times mean that the blocks were given back in the expected order; with the
  // first at 0 or later, none of them can be negative.
  EXPECT_TRUE(std::ranges::is_sorted(order)) << testing::PrintToString(order);
}

}  // namespace
}  // namespace vorkel::test
