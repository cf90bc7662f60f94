/*
 * Checks the arithmetic that turns a rectangle in image coordinates into an address and a size in
 * client memory, and the exchange in which a client hook is offered such a bitmap and later gets
 * it back. The sample array stays unset because only addresses in it are compared.
 */
#include <gtest/gtest.h>

#include "support/testenviron.hpp"
#include "vorkel/interface/bitmaphook.hpp"
#include "vorkel/marker/component.hpp"

namespace vorkel::test {
namespace {

TEST(ImageBitMap, DescribesPartsOfAClientBuffer) {
  uint16_t samples[10][10];
  ImageBitMap whole, part;
  // Rectangles include both corners, so 10 to 19 is ten columns; (12, 23) lies 2 columns and 3
  // rows from the origin.
  EXPECT_EQ(whole.DefineBitMap(samples, PixelTypeU16, {10, 20, 19, 29}), 10u);
  EXPECT_EQ(whole.AddressOf(12, 23), &samples[3][2]);

  // Clipped at column 19, which leaves columns 15 to 19.
  part.ExtractBitMap(&whole, {15, 21, 99, 22});
  EXPECT_EQ(std::tuple(part.base, part.width, part.height), std::tuple(&samples[1][5], 5u, 2u));
  // Works in place: of array columns 5 to 9, offset 1 and step 2 keep 6 and 8.
  part.SubsampleFrom(&part, 2, 1, 1, 0);
  EXPECT_EQ(std::tuple(part.AddressOf(1, 1), part.width), std::tuple(&samples[2][8], 2u));
  part.ExtractBitMap(&whole, {20, 20, 25, 25});
  EXPECT_EQ(std::tuple(part.base, part.width), std::tuple(nullptr, 0u));
  const ImageBitMap placeholder;
  part.ExtractBitMap(&placeholder, {0, 0, 7, 7});
  EXPECT_EQ(std::tuple(part.base, part.width), std::tuple(nullptr, 0x7FFFFFFFu));
}

TEST(BitMapHook, OffersItsDefaultsAndHandsBackTheAnswer) {
  TestEnviron env;
  std::vector<std::array<int32_t, 4>> calls;
  const JPG_Hook client(
      +[](JPG_Hook* hook, JPG_TagItem* tags) -> JPG_Hook::Word {
        static_cast<decltype(calls)*>(hook->data)
            ->push_back({tags->GetTagData(BitmapTagAction), tags->GetTagData(BitmapTagWidth),
                         tags->GetTagData(BitmapTagSubMinX), tags->GetTagData(BitmapTagSubMaxX)});
        tags->FindTagItem(BitmapTagWidth)->payload.value = 77;
        return 5;
      },
      &calls);
  // The client serves component 1 only; the others keep the default width of 9 and release with 0.
  const JPG_TagItem tags[] = {{BitmapTagWidth, 9}, {BitmapTagDataHook1, &client}, {TagListEnd, 0}};
  BitMapHook hook(tags);
  for (const uint8_t index : {uint8_t{0}, uint8_t{1}, uint8_t{3}}) {
    const Component component(env, index, 8, 2, 1);
    ImageBitMap bitmap;
    hook.RequestClientData({3, 0, 8, 7}, &bitmap, &component);
    EXPECT_EQ(bitmap.width, index == 1 ? 77u : 9u);
    EXPECT_EQ(hook.ReleaseClientData({3, 0, 8, 7}, &bitmap, &component), index == 1 ? 5 : 0);
  }
  // The columns 3 to 8 are halved to 2 to 4, the lower end rounded up. The release is offered the
  // client's 77, not the default.
  EXPECT_EQ(calls, (decltype(calls){{'R', 9, 2, 4}, {'r', 77, 2, 4}}));
}

}  // namespace
}  // namespace vorkel::test
