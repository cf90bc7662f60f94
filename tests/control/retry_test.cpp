// A host that is refused memory may make the same request again. The second try must give what
// the request gives when nothing is refused.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/picture.hpp"
#include "support/segments.hpp"
#include "support/testenviron.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/control/blockbitmaprequester.hpp"
#include "vorkel/control/hierarchicalbitmaprequester.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/scan.hpp"

namespace vorkel::test {
namespace {

// Two levels of a picture of one component, whose frames are given directly.
struct PyramidCase {
  ScanType low, high;
  bool expand_h, expand_v;
  uint32_t width, height;
  uint8_t depth = 1;
};

std::ostream& operator<<(std::ostream& out, const PyramidCase& road) {
  return out << road.low << ' ' << road.high << ' ' << road.expand_h << road.expand_v << ' '
             << road.width << 'x' << road.height;
}

struct Pyramid {
  Pyramid(Environ* env, const PyramidCase& road)
      : image(env),
        main(&image, image.TablesOf(), HierarchicalDHP),
        low(&image, image.TablesOf(), road.low),
        high(&image, image.TablesOf(), road.high) {
    Parse(*image.TablesOf(), FlatSteps(1));
    Shape(main, road.width, road.height, road.depth);
    Shape(low, road.expand_h ? (road.width + 1) / 2 : road.width,
          road.expand_v ? (road.height + 1) / 2 : road.height, road.depth);
    Shape(high, road.width, road.height, road.depth);
    buffer.emplace(&main);
    buffer->AddImageScale(&low, false, false);
    buffer->AddImageScale(&high, road.expand_h, road.expand_v);
    buffer->PrepareForEncoding();
    std::vector<uint32_t> widths(road.depth, road.width);
    image.InstallDefaultParameters(widths.data(), road.height, road.depth, 8, LSNearLossless, 0,
                                   false, false, nullptr, nullptr, 0,
                                   nullptr);  // for requests to lie in
  }

  static void Shape(Frame& frame, uint32_t width, uint32_t height, uint8_t depth) {
    uint8_t sub_streams[3][kMaxPlanes] = {{1}, {1}, {1}};
    uint32_t widths[3] = {width, width, width};
    frame.SettingDefaultMarker(widths, height, 8, 1, sub_streams, depth);
    frame.ParseMarker(nullptr);
    frame.SettingLutWidth();
  }

  void Encode(const Picture& source, int32_t last_row) {
    Picture(source).EncodeInto(*buffer, {0, 0, INT32_MAX, last_row});
  }
  void Differences() {
    std::pair<bool, bool> expansion;
    buffer->GenerateDifferentialImage(&high, expansion.first, expansion.second);
    buffer->PrepareForDecoding();
  }
  Picture Decode(const Picture& blank) {
    Picture result = blank;
    result.DecodeFrom(*buffer, RequestOf(image));
    return result;
  }

  Image image;
  Frame main, low, high;
  std::optional<HierarchicalBitmapRequester> buffer;
};

const PyramidCase kPyramids[] = {
    {HuffmanLossless, HuffmanDiffLossless, true, true, 17, 17},
    {HuffmanLossless, HuffmanDiffLossless, false, true, 9, 17},
    {HuffmanLossless, HuffmanDiffLossless, true, false, 17, 9},
    {HuffmanSequential, HuffmanDiffLossless, true, true, 17, 17},
    {HuffmanSequential, HuffmanDiffSequential, true, true, 9, 9},
    {HuffmanSequential, HuffmanDiffSequential, false, true, 9, 17},
    {HuffmanLossless, HuffmanDiffLossless, true, true, 17, 17, 3},
    {HuffmanSequential, HuffmanDiffSequential, true, true, 9, 17, 3},
};

// One call of a round trip. Where its retry may be refused with ErrorNotDefined, `recover` is what
// the host does then, before it makes the call once more.
template <typename World>
struct Call {
  std::function<void(World&)> make;
  std::function<void(World&)> recover = nullptr;
  bool refused = true;  // whether its allocations are refused in turn
};

// The calls of a round trip, in turn. Each of them is made with each of its allocations refused,
// then again, and the round trip finished; the result must be that of the calls with no refusal.
// Where the retry may fail, it must either fail or give that result.
template <typename World, typename Case>
void RefuseEachAllocationOfEachCall(const Case& road, const std::vector<Call<World>>& calls,
                                    Picture& result, const Picture& blank, const Picture& expected,
                                    bool retry_may_fail = false) {
  for (size_t refused = 0; refused < calls.size(); ++refused) {
    size_t allocations = 0;
    for (size_t k = 0; k <= allocations && calls[refused].refused; ++k) {
      result = blank;
      TestEnviron env;
      World world(env, road);
      for (size_t i = 0; i < refused; ++i) calls[i].make(world);
      const size_t start = env.allocations;
      if (k == 0) {  // counts them
        calls[refused].make(world);
        allocations = env.allocations - start;
        continue;
      }
      SCOPED_TRACE(testing::Message()
                   << "call " << refused << ", allocation " << k - 1 << " of " << allocations);
      env.failing = start + k - 1;
      EXPECT_TRUE(Raises(ErrorOutOfMemory, [&] { calls[refused].make(world); }));
      try {
        calls[refused].make(world);
      } catch (const Exception& error) {
        if (retry_may_fail && !calls[refused].recover) continue;
        ASSERT_TRUE(calls[refused].recover) << error.ErrorOf() << ' ' << error.ReasonOf();
        EXPECT_EQ(error.ErrorOf(), ErrorNotDefined);
        calls[refused].recover(world);
        calls[refused].make(world);
      }
      for (size_t i = refused + 1; i < calls.size(); ++i) calls[i].make(world);
      EXPECT_EQ(result.MaxDifference(expected), 0);
    }
  }
}

TEST(Retry, PyramidGoesOnAfterARefusal) {
  for (const PyramidCase& road : kPyramids) {
    SCOPED_TRACE(testing::Message() << road);
    const Picture blank(std::vector<uint32_t>(road.depth, road.width), road.height),
        source = Picture(blank).Paint(8, 50);
    Picture result = blank;
    const auto encode_all = [&](Pyramid& pyramid) { pyramid.Encode(source, INT32_MAX); };
    const std::vector<Call<Pyramid>> calls = {
        {[&](Pyramid& pyramid) { pyramid.Encode(source, 7); }},
        {encode_all},
        // The lines written are used up as the differences are made.
        {[&](Pyramid& pyramid) { pyramid.Differences(); },
         [&](Pyramid& pyramid) {
           pyramid.buffer->ResetToStartOfImage();
           encode_all(pyramid);
         }},
        {[&](Pyramid& pyramid) { result = pyramid.Decode(blank); }},
    };
    TestEnviron env;
    Pyramid plain(env, road);
    for (const auto& call : calls) call.make(plain);
    const Picture expected = result;
    if (road.high == HuffmanDiffLossless && road.depth == 1) {  // three are taken to YCbCr
      EXPECT_EQ(expected.MaxDifference(source), 0);
    }
    RefuseEachAllocationOfEachCall(road, calls, result, blank, expected);
  }
}

// The roads of a DCT frame of three components, with and without a residual.
struct BlockRoad {
  std::string_view name;
  uint8_t sub = 1;   // of components 1 and 2, in both directions
  Bytes specs = {};  // with these there is a residual
  uint8_t residual_bits = 8, pixel_bits = 8;
  bool lossless = false;
  // A subsampled component is taken from its downsampler before the next is, so a refusal in the
  // second leaves the first unable to take the same rows again.
  bool retry_may_fail = sub > 1;
};

constexpr uint32_t kBlockWidth = 17, kBlockHeight = 20;

struct CodedImage {
  CodedImage(Environ* env, const BlockRoad& road) : image(env) {
    Parse(*image.TablesOf(),
          road.specs.empty() ? FlatSteps(1) : FlatSteps(40) + WholeBox("SPEC", road.specs));
    Install(image, road, HuffmanProgressive, road.specs.empty() ? road.pixel_bits : 8);
    if (road.specs.empty()) return;
    Image& residual = *image.CreateResidualImage();
    Parse(*residual.TablesOf(), FlatSteps(1));
    Install(residual, road, HuffmanResidualProgressive, road.residual_bits);
  }

  static void Install(Image& image, const BlockRoad& road, ScanType type, uint8_t precision) {
    std::vector<uint32_t> widths(3, kBlockWidth);
    std::array<uint8_t, 4> sub = {1, road.sub, road.sub, 1};
    image.InstallDefaultParameters(widths.data(), kBlockHeight, 3, precision, type, 0, false, false,
                                   sub.data(), sub.data(), 0, nullptr);
  }

  // A progressive frame needs no scan to be read back.
  void TurnAround() {
    image.CreateFrameBuffer(nullptr, HuffmanProgressive);
    image.FirstFrameOf()->SettingLutWidth();
  }

  Image image;
};

Bytes Lossless(const char* output, const char* rtrafo) {
  return SubBox("OCON", Hex(output)) + SubBox("RTRF", Hex(rtrafo)) + SubBox("RDCT", Hex("30"));
}

TEST(Retry, BlocksGoOnAfterARefusal) {
  const BlockRoad roads[] = {
      {.name = "blocks"},
      {.name = "deep blocks", .pixel_bits = 12},
      {.name = "blocks 2x2", .sub = 2},
      {.name = "lossless residual", .specs = Lossless("080000", "10"), .lossless = true},
      {.name = "reversible residual",
       .specs = Lossless("880000", "40"),
       .residual_bits = 17,
       .pixel_bits = 16,
       .lossless = true},
      {.name = "lossless residual over 2x2",
       .sub = 2,
       .specs = Lossless("080000", "10"),
       .lossless = true},
      {.name = "lossy residual", .specs = SubBox("OCON", Hex("020000"))},
      {.name = "lossy residual 2x2", .sub = 2, .specs = SubBox("OCON", Hex("020000"))},
  };
  for (const BlockRoad& road : roads) {
    SCOPED_TRACE(road.name);
    const Picture blank({kBlockWidth, kBlockWidth, kBlockWidth}, kBlockHeight,
                        road.pixel_bits > 8 ? PixelTypeU16 : PixelTypeU8);
    const Picture source = Picture(blank).Paint(road.pixel_bits, road.lossless ? 50 : 0);
    Picture result = blank;
    const std::vector<Call<CodedImage>> calls = {
        {[&](CodedImage& coded) { Picture(source).EncodeInto(coded.image, 8); }},
        {[&](CodedImage& coded) { Picture(source).EncodeInto(coded.image); }},
        {[&](CodedImage& coded) { coded.TurnAround(); }, nullptr, false},
        {[&](CodedImage& coded) { result.DecodeFrom(coded.image); }},
    };
    TestEnviron env;
    CodedImage plain(env, road);
    for (const auto& call : calls) call.make(plain);
    const Picture expected = result;
    if (road.lossless) {
      EXPECT_EQ(expected.MaxDifference(source), 0);
    }
    RefuseEachAllocationOfEachCall(road, calls, result, blank, expected, road.retry_may_fail);
  }
}

// Each component's residual row is made before the transformer and the helper take what they need
// for the first piece: the three rows (a row of 64 bytes, then its three blocks of 256) follow
// one another, after the three rows of the base image.
TEST(Retry, ResidualRowsComeBeforeWhatTheirPieceNeeds) {
  const BlockRoad road = {.name = "lossless residual", .specs = Lossless("080000", "10")};
  TestEnviron env;
  CodedImage coded(env, road);
  const size_t before = env.sizes.size();
  Picture(Picture({kBlockWidth, kBlockWidth, kBlockWidth}, kBlockHeight).Paint(8, 50))
      .EncodeInto(coded.image, 8);
  std::vector<size_t> rows;  // where the blocks of a row were granted
  for (size_t i = before; i < env.sizes.size(); ++i) {
    if (env.sizes[i] == 3 * 64 * sizeof(int32_t)) rows.push_back(i);
  }
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[4] - rows[3], 2u);
  EXPECT_EQ(rows[5] - rows[4], 2u);
  for (const size_t row : {rows[3], rows[4], rows[5]}) EXPECT_EQ(env.sizes[row - 1], 64u);
}

// A scan of three components gets rows for lines 0-7, 8-15 and 16-19, each row the next in its
// list and three blocks wide, and then no more.
TEST(Retry, BlockRowsFollowAScanAfterARefusal) {
  for (size_t refused = 0;; ++refused) {
    SCOPED_TRACE(testing::Message() << "allocation " << refused);
    TestEnviron env;
    CodedImage coded(env, {.name = "blocks"});
    Frame& frame = *coded.image.FirstFrameOf();
    // No coder serves a scan of several components, but the scan keeps them.
    Scan dc(&frame);
    EXPECT_TRUE(Raises(ErrorUnsupportedFeature, [&] { dc.InstallDefaults(3, 0, nullptr); }));
    Scan* scan = &dc;
    ASSERT_EQ(scan->ComponentsInScan(), 3);
    BlockBitmapRequester buffer(&frame);
    buffer.PrepareForDecoding();
    buffer.ResetToStartOfScan(scan);
    const RectangleRequest request = RequestOf(coded.image);
    env.failing = env.allocations + refused;
    bool was_refused = false;
    std::vector<uint32_t> complete;
    std::array<const QuantizedRow*, 3> above{};
    for (bool more = true; more;) {
      try {
        more = buffer.StartMCUQuantizerRow(scan);
      } catch (const Exception& error) {
        EXPECT_EQ(error.ErrorOf(), ErrorOutOfMemory);
        was_refused = true;
        more = buffer.StartMCUQuantizerRow(scan);
      }
      if (!more) break;
      complete.push_back(buffer.BufferedLines(&request));
      for (uint8_t c = 0; c < 3; ++c) {
        const QuantizedRow* row = buffer.CurrentQuantizedRow(c);
        EXPECT_EQ(row->WidthOf(), 3u);
        EXPECT_TRUE(!above[c] || above[c]->NextOf() == row);
        above[c] = row;
      }
    }
    EXPECT_EQ(complete, (std::vector<uint32_t>{8, 16, kBlockHeight}));
    if (!was_refused) break;  // each allocation of the scan's rows has been refused once
  }
}

}  // namespace
}  // namespace vorkel::test
