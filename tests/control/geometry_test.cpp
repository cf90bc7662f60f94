/*
 * Checks the geometry of line-based buffers: how regions are clipped and mapped onto a subsampled
 * component, how the pixel types of client bitmaps are reconciled, and how lines are stepped
 * through and filled. The Lines fixture parses tables, installs a frame and sets up a
 * LineBitmapRequester on it, which the tests then call directly. Regions are passed by reference
 * and changed in place.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "support/picture.hpp"
#include "support/segments.hpp"
#include "support/testenviron.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/codestream/rectanglerequest.hpp"
#include "vorkel/control/linebitmaprequester.hpp"
#include "vorkel/interface/bitmaphook.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel::test {
namespace {

// A line-based image whose components after the first are halved both ways.
struct Lines {
  Lines(Environ* env, uint32_t width, uint32_t height, uint8_t depth) : image(env) {
    Parse(*image.TablesOf(), FlatSteps(1));
    std::vector<uint32_t> widths(depth, width);
    uint8_t sub[] = {1, 2, 2, 2};
    image.InstallDefaultParameters(widths.data(), height, depth, 8, LSNearLossless, 0, false, false,
                                   sub, sub, 0, nullptr);
    buffer.emplace(image.FirstFrameOf());
    buffer->PrepareForDecoding();
  }

  Image image;
  // Optional because the frame it needs exists only once the constructor has installed the
  // parameters; declared after image, so it is destroyed before the frame it refers to.
  std::optional<LineBitmapRequester> buffer;
};

TEST(Buffers, ClipRegionsToTheImageAndMapThemOntoAComponent) {
  TestEnviron env;
  Lines lines(env, 2970, 3, 3);
  RectAngle<int32_t> region = {-5, -5, 5000, 5000};
  lines.buffer->ClipToImage(region);
  EXPECT_EQ(region, (RectAngle<int32_t>{0, 0, 2969, 2}));
  // A height of 0 lifts the lower limit, so 5000 stays as the bottom edge while the right edge is
  // still clipped to 2969.
  lines.buffer->PostImageHeight(0);
  region = {-5, -5, 5000, 5000};
  lines.buffer->ClipToImage(region);
  EXPECT_EQ(region, (RectAngle<int32_t>{0, 0, 2969, 5000}));

  const std::vector<JPG_TagItem> second = {{RegionTagMinComponent, 1}, {RegionTagMaxComponent, 1}};
  std::vector<JPG_TagItem> own_grid = second;
  own_grid.insert(own_grid.end(), {{RegionTagUpsample, 0}, {RegionTagColorTransform, 0}});
  const RectangleRequest upsampled = RequestOf(lines.image, second),
                         unsampled = RequestOf(lines.image, own_grid);
  region = {3, 0, 10, 0};
  lines.buffer->SubsampledRegion(region, &upsampled);
  EXPECT_EQ(region, (RectAngle<int32_t>{3, 0, 10, 0}));
  // The call before left the region unchanged, so the input is again columns 3 to 10. Samples 2 to
  // 5 of the halved component stand for columns 4, 6, 8 and 10.
  lines.buffer->SubsampledRegion(region, &unsampled);
  EXPECT_EQ(region, (RectAngle<int32_t>{2, 0, 5, 0}));  // ceil(3 / 2), (10 + 2) / 2 - 1

  const RectangleRequest both =
      RequestOf(lines.image,
                {{RegionTagUpsample, 0}, {RegionTagColorTransform, 0}, {RegionTagMaxComponent, 1}});
  EXPECT_TRUE(Raises(ErrorInvalidRequest,
                     "if upsampling is disabled, components can only be reconstructed one by one",
                     [&] { lines.buffer->SubsampledRegion(region, &both); }));
}

// The first pixel type that a client reports holds for the others; a bitmap without one passes.
TEST(Buffers, RefuseClientBitmapsOfDifferentPixelTypes) {
  // Without captures the lambda converts to a plain function pointer, so the type to report
  // travels through the data pointer of the hook.
  const auto answer = [](JPG_Hook* hook, JPG_TagItem* tags) -> JPG_Hook::Word {
    tags->FindTagItem(BitmapTagPixelType)->payload.value = *static_cast<int32_t*>(hook->data);
    return 0;
  };
  const std::array<int32_t, 3> cases[] = {{1, 1, 1}, {1, 0, 1}, {0, 2, 2}, {1, 1, 2}, {0, 1, 2}};
  for (std::array<int32_t, 3> types : cases) {
    SCOPED_TRACE(testing::PrintToString(types));
    TestEnviron env;
    // A new buffer for each row, because the type accepted first is kept in it.
    Lines lines(env, 16, 16, 3);
    JPG_Hook hooks[] = {{answer, &types[0]}, {answer, &types[1]}, {answer, &types[2]}};
    const JPG_TagItem tags[] = {{BitmapTagDataHook0, &hooks[0]},
                                {BitmapTagDataHook1, &hooks[1]},
                                {BitmapTagDataHook2, &hooks[2]},
                                {TagListEnd, 0}};
    BitMapHook hook(tags);
    const RectangleRequest request = RequestOf(lines.image);
    RectAngle<int32_t> region = request.RectangleOf();
    const auto ask = [&] {
      lines.buffer->RequestUserDataForDecoding(&hook, region, &request, false);
    };
    // In these rows the first two types are equal or one of them is 0, so the larger is the first
    // one reported: 2 for {0, 2, 2}, 1 for {1, 0, 1}.
    const int32_t first = std::max(types[0], types[1]);
    if (types[2] != 0 && types[2] != first) {
      EXPECT_TRUE(
          Raises(ErrorInvalidRequest, "pixel types must be consistent across components", ask));
    } else {
      ask();
      EXPECT_EQ(lines.buffer->PixelTypeOf(), first);
    }
  }
}

// One line a row in a scan of one component; a block stored at the right edge repeats the edge.
TEST(Buffers, LineBufferGoesRowByRowAndRepeatsTheRightEdge) {
  TestEnviron env;
  Lines lines(env, 10, 3, 1);
  LineBuffer& buffer = *lines.buffer;
  Scan* scan = lines.image.FirstFrameOf()->CurrentScanOf();
  buffer.ResetToStartOfScan(scan);
  EXPECT_EQ(buffer.CurrentLineOf(0), nullptr);
  std::vector<bool> answers;
  for (int i = 0; i < 5; ++i) answers.push_back(buffer.StartMCUQuantizerRow(scan));
  EXPECT_EQ(answers, (std::vector<bool>{true, true, true, false, false}));
  const uint32_t length = buffer.LinesOf(0).LengthOf();
  EXPECT_EQ(length, 16u);  // (10 + an MCU width of 1 + 7) & ~7

  buffer.ResetToStartOfScan(scan);
  const size_t before = env.allocations;
  buffer.CreateBuffer();
  EXPECT_EQ(env.allocations, before);

  std::array<int32_t, 64> block;
  // Position n holds n + 1, so the second row of the block runs from 9 to 16 and a misplaced
  // sample shows its origin.
  std::iota(block.begin(), block.end(), 1);
  // Block 1 covers columns 8 to 15 of an image 10 wide, so two columns are real. The lines now
  // exist, so the reset leads back to the first of them and not to null.
  buffer.DefineRegion(1, buffer.CurrentLineOf(0), block.data(), 0);
  const Line* line = buffer.CurrentLineOf(0)->next;
  // Samples 8 to 15 from the block's second row, then from position 10 on sample 9.
  EXPECT_EQ(std::vector<int32_t>(line->data + 8, line->data + length),
            (std::vector<int32_t>{9, 10, 10, 10, 10, 10, 10, 10}));
}

}  // namespace
}  // namespace vorkel::test
