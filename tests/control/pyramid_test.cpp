/*
 * Prepares a two-level pyramid for encoding and for decoding, and checks the order of its
 * allocations from the sizes the test environment records. Both levels hang below one hierarchical
 * frame and share its shape. The expected size comes from making one resampler of the same factors
 * in a second environment.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/segments.hpp"
#include "support/testenviron.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/control/hierarchicalbitmaprequester.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/upsampling/downsamplerbase.hpp"
#include "vorkel/upsampling/upsamplerbase.hpp"

namespace vorkel::test {
namespace {

// Three components of 16x16, the last two subsampled 2x2.
void Shape(Frame& frame) {
  uint8_t sub_streams[3][kMaxPlanes] = {{1}, {1}, {1}};
  uint32_t widths[3] = {16, 16, 16};
  frame.SettingDefaultMarker(widths, 16, 8, 1, sub_streams, 3);
  frame.ParseMarker(nullptr);
  frame.SettingLutWidth();
  // Component 0 keeps its full resolution, so just two resamplers are expected, one each for
  // components 1 and 2.
  for (uint8_t c = 1; c < 3; ++c) frame.ComponentOf(c)->SetSubsampling(2, 2);
}

// The resamplers of the subsampled components come first; the levels are prepared last.
TEST(Pyramid, MakesItsResamplersBeforeItPreparesItsLevels) {
  for (const bool encoding : {true, false}) {
    SCOPED_TRACE(encoding ? "encoding" : "decoding");
    TestEnviron env;
    Image image(env);
    Parse(*image.TablesOf(), FlatSteps(1));
    Frame main(&image, image.TablesOf(), HierarchicalDHP),
        low(&image, image.TablesOf(), HuffmanSequential),
        high(&image, image.TablesOf(), HuffmanDiffSequential);
    for (Frame* frame : {&main, &low, &high}) Shape(*frame);
    HierarchicalBitmapRequester buffer(&main);
    buffer.AddImageScale(&low, false, false);
    buffer.AddImageScale(&high, false, false);
    // Sizes recorded before this mark belong to the image, the frames and the adding of levels;
    // what follows it is the preparation alone.
    const size_t start = env.sizes.size();
    encoding ? buffer.PrepareForEncoding() : buffer.PrepareForDecoding();
    const std::vector<uint32_t> made(env.sizes.begin() + static_cast<ptrdiff_t>(start),
                                     env.sizes.end());
    TestEnviron probe;  // for the size of a resampler's allocation
    const Tables& tables = *image.TablesOf();
    // Declared after the probe, so that the resampler is destroyed before the environment its
    // memory came from.
    std::unique_ptr<DownsamplerBase> down;
    std::unique_ptr<UpsamplerBase> up;
    if (encoding) {
      down.reset(DownsamplerBase::CreateDownsampler(probe, 2, 2, 16, 16,
                                                    tables.isDownsamplingInterpolated()));
    } else {
      up.reset(UpsamplerBase::CreateUpsampler(probe, 2, 2, 16, 16, tables.isChromaCentered()));
    }
    const uint32_t resampler = probe.sizes.back();
    // Stops the test here on a short list, since the first two entries are read next.
    ASSERT_GT(made.size(), 2u) << "the levels make their rows and lines too";
    EXPECT_EQ(made[0], resampler) << testing::PrintToString(made);
    EXPECT_EQ(made[1], resampler);
  }
}

}  // namespace
}  // namespace vorkel::test
