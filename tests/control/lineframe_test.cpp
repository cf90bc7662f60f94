#include <gtest/gtest.h>

#include <algorithm>

#include "support/picture.hpp"
#include "support/segments.hpp"
#include "support/testenviron.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel::test {
namespace {

// A line frame of a few components, each as wide as its own LUT.
struct LineFrame {
  std::vector<uint32_t> widths;
  uint32_t height;
  std::array<uint8_t, 4> sub_x = {1, 1, 1, 1}, sub_y = {1, 1, 1, 1};

  bool isSubsampled() const { return sub_x[1] != 1; }

  void SetUp(Image& image) const {
    Parse(*image.TablesOf(), FlatSteps(1));
    std::vector<uint32_t> lut_widths = widths;
    image.InstallDefaultParameters(lut_widths.data(), height, static_cast<uint8_t>(widths.size()),
                                   8, LSNearLossless, 0, false, false, sub_x.data(), sub_y.data(),
                                   0, nullptr);
  }

  // Ready to decode.
  static void TurnAround(Image& image) {
    image.CreateFrameBuffer(nullptr, LSNearLossless);
    image.FirstFrameOf()->SettingLutWidth();
  }

  // Unsubsampled lines keep the client's samples as they are.
  Picture Decoded(Image& image) const {
    TurnAround(image);
    Picture result(widths, height);
    result.DecodeFrom(image, isSubsampled()
                                 ? std::vector<JPG_TagItem>{}
                                 : std::vector<JPG_TagItem>{{RegionTagColorTransform, 0}});
    return result;
  }
};

// The top rows are encoded first, then all; the second call is refused its k-th allocation and
// made again. The frame must come back as without the refusal: the host may free memory and go on.
void RetryEachAllocation(const LineFrame& frame, uint32_t first_rows, const Picture& source,
                         const Picture& want) {
  size_t allocations = 0;
  for (size_t k = 0; k <= allocations; ++k) {
    SCOPED_TRACE(testing::Message() << "allocation " << k);
    TestEnviron env;
    Image image(env);
    frame.SetUp(image);
    Picture offered = source;
    offered.EncodeInto(image, first_rows);
    if (k == 0) {
      const size_t before = env.allocations;
      offered.EncodeInto(image);
      allocations = env.allocations - before;
      EXPECT_EQ(frame.Decoded(image).MaxDifference(want), 0);
      continue;
    }
    env.failing = env.allocations + k - 1;
    EXPECT_TRUE(Raises(ErrorOutOfMemory, [&] { offered.EncodeInto(image); }));
    env.failing = SIZE_MAX;
    offered.EncodeInto(image);
    EXPECT_TRUE(image.isImageComplete());
    EXPECT_EQ(frame.Decoded(image).MaxDifference(want), 0);
  }
}

TEST(LineFrames, AreEncodedAgainAfterARefusalAsWithoutIt) {
  const LineFrame frame = {{9, 1}, 9};
  const Picture source = Picture(frame.widths, frame.height).Paint(8, 50);
  RetryEachAllocation(frame, 5, source, source);
}

TEST(LineFrames, AreEncodedAgainAfterARefusalInADownsamplersRowAsWithoutIt) {
  const LineFrame frame = {{7, 7}, 17, {1, 2}, {1, 2}};
  const Picture source = Picture(frame.widths, frame.height).Paint(8, 50);
  TestEnviron env;
  Image image(env);
  frame.SetUp(image);
  Picture(source).EncodeInto(image, 8);
  Picture(source).EncodeInto(image);
  RetryEachAllocation(frame, 8, source, frame.Decoded(image));
}

// A narrower component takes part in the colour transformation as if its last column went on to
// the widest one's end, on the way in and on the way out alike. So within its own width each
// component comes back as from a frame of equal widths, in which the narrow ones were so padded.
TEST(LineFrames, GiveBackASubsampledFrameOfUnequalWidthsAsIfPaddedToTheWidest) {
  const std::vector<uint32_t> cases[] = {{5, 13, 13}, {13, 7, 9}, {1, 40, 40}, {40, 3, 1}};
  for (const std::vector<uint32_t>& widths : cases) {
    SCOPED_TRACE(testing::PrintToString(widths));
    const uint32_t widest = *std::ranges::max_element(widths);
    const LineFrame narrow = {widths, 13, {1, 2, 2}, {1, 2, 2}},
                    padded = {{widest, widest, widest}, 13, {1, 2, 2}, {1, 2, 2}};
    const Picture source = Picture(widths, 13).Paint();
    Picture wide(padded.widths, 13);
    for (size_t c = 0; c < 3; ++c) {
      for (uint32_t y = 0; y < 13; ++y) {
        for (uint32_t x = 0; x < widest; ++x)
          wide.Set(c, x, y, source.At(c, std::min(x, widths[c] - 1), y));
      }
    }
    TestEnviron env;
    Image narrow_image(env), padded_image(env);
    narrow.SetUp(narrow_image);
    Picture(source).EncodeInto(narrow_image);
    const Picture result = narrow.Decoded(narrow_image);
    padded.SetUp(padded_image);
    wide.EncodeInto(padded_image);
    const Picture padded_result = padded.Decoded(padded_image);

    EXPECT_LE(padded_result.MaxDifference(wide), 6);  // what subsampling costs this source
    int difference = 0;
    for (size_t c = 0; c < 3; ++c) {
      for (uint32_t y = 0; y < 13; ++y) {
        for (uint32_t x = 0; x < widths[c]; ++x)
          difference =
              std::max(difference, std::abs(result.At(c, x, y) - padded_result.At(c, x, y)));
      }
    }
    EXPECT_EQ(difference, 0);
  }
}

}  // namespace
}  // namespace vorkel::test
