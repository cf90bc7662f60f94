#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vorkel/tools/numerics.hpp"
#include "vorkel/tools/platform.hpp"
#include "vorkel/tools/tagitem.hpp"

namespace vorkel::test {
namespace {

TEST(TagList, FollowsControlItemsAndFindsTheFirstMatch) {
  constexpr uint32_t kA = 0x80000001, kB = 0x80000002, kC = 0x80000003;
  const JPG_TagItem tail[] = {{kA, 3}, {kB, -1}, {TagLink, nullptr}, {kC, 4}};
  const JPG_TagItem list[] = {{TagSkipNext, 1}, {kA, 1}, {5, 0},
                              {TagNoOp, 0},     {kA, 2}, {TagLink, tail}};
  std::vector<int32_t> values;
  for (const JPG_TagItem& item : TagList(list)) values.push_back(item.payload.value);
  EXPECT_EQ(values, (std::vector{2, 3, -1}));
  EXPECT_EQ(list->GetTagData(kA), 2);
  EXPECT_EQ(list->GetTagData(kC, 9), 9);
  EXPECT_EQ(list->FindTagItem(5), nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(list->GetTagPtr(kB)), 0xFFFFFFFFu);
  EXPECT_EQ(TagList(nullptr).DataOf(kA, 7), 7);
}

TEST(IEEE, KeepsNaNsAndNegativeZeroOut) {
  EXPECT_EQ(IEEEEncode(-2.5f), 0xC0200000u);
  EXPECT_EQ(IEEEEncode(1.0), 0x3FF0000000000000u);
  EXPECT_EQ(IEEEEncode(-0.0f), 0u);
  EXPECT_EQ(IEEEDecode(1u), std::ldexp(1.0f, -149));
  EXPECT_TRUE(std::signbit(IEEEDecode(0x80000000u)));
  EXPECT_EQ(IEEEDecode(0x7FC00000u), INFINITY);
  EXPECT_EQ(IEEEDecode(uint64_t{0xFFF8000000000001}), -INFINITY);
}

TEST(Platform, WhiteSpaceIsThatOfTheCLocale) {
  for (int c = 0; c < 256; ++c) EXPECT_EQ(vorkel::isspace(c), std::isspace(c) != 0) << c;
}

}  // namespace
}  // namespace vorkel::test
