/*
 * Pins down the small helpers beneath the codec by exact values: walking tag lists, the word a
 * hook answers, the bit patterns of floating-point numbers, and the platform functions. Some
 * checks are made by the compiler, so a changed signature stops the build instead of failing a
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "vorkel/tools/hook.hpp"
#include "vorkel/tools/numerics.hpp"
#include "vorkel/tools/platform.hpp"
#include "vorkel/tools/tagitem.hpp"

namespace vorkel::test {
namespace {

TEST(TagList, FollowsControlItemsAndFindsTheFirstMatch) {
  constexpr uint32_t kA = 0x80000001, kB = 0x80000002, kC = 0x80000003;
  const JPG_TagItem tail[] = {{kA, 3}, {kB, -1}, {TagLink, nullptr}, {kC, 4}};
  // The walk skips {kA, 1} on account of TagSkipNext, ignores 5, which lacks the top bit of the
  // other tags, and passes TagNoOp. It then yields 2, follows the link for 3 and -1, and ends at
  // the null link, so kC is never reached and its default of 9 comes back below.
  const JPG_TagItem list[] = {{TagSkipNext, 1}, {kA, 1}, {5, 0},
                              {TagNoOp, 0},     {kA, 2}, {TagLink, tail}};
  std::vector<int32_t> values;
  for (const JPG_TagItem& item : TagList(list)) values.push_back(item.payload.value);
  EXPECT_EQ(values, (std::vector{2, 3, -1}));
  EXPECT_EQ(list->GetTagData(kA), 2);
  EXPECT_EQ(list->GetTagData(kC, 9), 9);
  EXPECT_EQ(list->FindTagItem(5), nullptr);
  // The 32-bit payload -1 is widened to a pointer with zeros, not with its sign.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(list->GetTagPtr(kB)), 0xFFFFFFFFu);
  EXPECT_EQ(TagList(nullptr).DataOf(kA, 7), 7);
}

// A hook of any other signature cannot be installed, so none is called through a type that it
// was not written with.
TEST(JPG_Hook, AnswersOneWordThatIsReadAsAnIntegerOrAPointer) {
  using Word = JPG_Hook::Word;
  static_assert(std::is_constructible_v<JPG_Hook, Word (*)(JPG_Hook*, JPG_TagItem*), void*>);
  static_assert(!std::is_constructible_v<JPG_Hook, int32_t (*)(JPG_Hook*, JPG_TagItem*), void*>);
  static_assert(!std::is_constructible_v<JPG_Hook, void* (*)(JPG_Hook*, JPG_TagItem*), void*>);
  static_assert(sizeof(Word) == sizeof(void*));
  // CallLong keeps the low 32 bits, so 0x123456789 loses its leading 1 and 0x80000000 turns
  // negative; CallAPtr returns the whole word.
  for (const auto& [word, integer] : {std::pair{Word{0x123456789}, int32_t{0x23456789}},
                                      {Word{-2}, -2},
                                      {Word{0x80000000}, INT32_MIN}}) {
    Word answer = word;
    JPG_Hook hook(
        +[](JPG_Hook* self, JPG_TagItem*) { return *static_cast<Word*>(self->data); }, &answer);
    EXPECT_EQ(hook.CallLong(nullptr), integer);
    EXPECT_EQ(reinterpret_cast<Word>(hook.CallAPtr(nullptr)), word);
  }
}

TEST(IEEE, KeepsNaNsAndNegativeZeroOut) {
  // -2.5 is -1.25 x 2^1: the sign bit, exponent 127 + 1 = 128 and fraction 0.25 give 0xC0200000.
  EXPECT_EQ(IEEEEncode(-2.5f), 0xC0200000u);
  EXPECT_EQ(IEEEEncode(1.0), 0x3FF0000000000000u);
  // Encoding drops the sign of zero, whereas decoding below keeps it.
  EXPECT_EQ(IEEEEncode(-0.0f), 0u);
  EXPECT_EQ(IEEEDecode(1u), std::ldexp(1.0f, -149));
  EXPECT_TRUE(std::signbit(IEEEDecode(0x80000000u)));
  // A NaN pattern decodes to the infinity of the same sign, whatever its fraction bits.
  EXPECT_EQ(IEEEDecode(0x7FC00000u), INFINITY);
  EXPECT_EQ(IEEEDecode(0xFFF8000000000001ull), -INFINITY);
}

// The exported names hold these parameter types; on the 64-bit targets int64_t is another type.
TEST(Exports, TakeLongLongWhereTheInterfaceSaysSo) {
  // Initializing a pointer of the exact type picks the matching overload and does not compile if
  // there is none.
  double (*const decode)(unsigned long long) = &IEEEDecode;
  int64_t (*const seek)(int, long long, int) = &longseek;
  EXPECT_EQ(decode(0x3FF0000000000000ull), 1.0);
  EXPECT_EQ(seek(0, 1, 0), -1);
}

TEST(Platform, WhiteSpaceIsThatOfTheCLocale) {
  // std::isspace follows the current locale, which is "C" from program start until setlocale
  // changes it; 0 to 255 are the values of an unsigned char, which it accepts.
  for (int c = 0; c < 256; ++c) EXPECT_EQ(vorkel::isspace(c), std::isspace(c) != 0) << c;
}

}  // namespace
}  // namespace vorkel::test
