/*
 * Quantises single 8x8 blocks of a residual and reads them back. An image and its residual image,
 * each of one component and one block in size, supply the two frames the helper works between.
 */
#include <gtest/gtest.h>

#include "support/segments.hpp"
#include "support/testenviron.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/control/residualblockhelper.hpp"

namespace vorkel::test {
namespace {

// Quantises a residual of eight bits sample by sample, with noise shaping.
struct Shaped {
  // The step goes into the residual image's tables; the base image keeps a step of 1.
  explicit Shaped(uint8_t step) {
    uint32_t width = 8;
    Parse(*image.TablesOf(), FlatSteps(1) + WholeBox("SPEC", SubBox("OCON", Hex("080000")) +
                                                                 SubBox("RDCT", Hex("31"))));
    image.InstallDefaultParameters(&width, 8, 1, 8, HuffmanProgressive, 0, false, false, nullptr,
                                   nullptr, 0, nullptr);
    Image& residual = *image.CreateResidualImage();
    Parse(*residual.TablesOf(), FlatSteps(step));
    residual.InstallDefaultParameters(&width, 8, 1, 8, HuffmanResidualProgressive, 0, false, false,
                                      nullptr, nullptr, 0, nullptr);
    helper.emplace(image.FirstFrameOf(), residual.FirstFrameOf());
  }

  // Quantises in place: the block goes in filled with one sample value and comes back holding the
  // codes.
  Block Quantized(int32_t value) {
    Block block;
    block.fill(value);
    helper->QuantizeResidual(nullptr, block.data(), 0, 0, 0);
    return block;
  }

  // The order matters: the helper goes first, then the image, and last the environment it was
  // built on.
  TestEnviron env;
  Image image{env};
  std::optional<ResidualBlockHelper> helper;
};

TEST(ResidualBlockHelper, NoiseShapingKeepsALevelBetweenTwoSteps) {
  Shaped shaped(4);
  const Block coded = shaped.Quantized(128 + 2);
  Block back;
  shaped.helper->DequantizeResidual(nullptr, back.data(), coded.data(), 0);
  // 130 lies half a step of 4 above 128. The codes alternate 0, 1 along a row, so their mean of
  // 1/2 times 4 keeps the excess of 2, and each sample reads back as 130.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(std::pair(coded[i], back[i]), std::pair(i % 2, 128 + 2));
}

TEST(ResidualBlockHelper, RefusesWhatItCannotQuantise) {
  EXPECT_TRUE(Raises(ErrorOutOfRange, [] { Shaped(0).Quantized(128); }));
  EXPECT_TRUE(Raises(ErrorOutOfRange,
                     "Error residual is too large, try to increase the base layer quality",
                     [] { Shaped(1).Quantized(300); }));
}

}  // namespace
}  // namespace vorkel::test
