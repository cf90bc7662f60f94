/*
 * Checks that the coder and the decoder built from one HuffmanTemplate agree, that default and
 * adapted tables have valid codes, and that a table frees and requests memory as expected. A
 * template gets its symbols from a default, from ParseMarker or from collected statistics, and
 * DecoderOf and EncoderOf then give the two sides that are compared. The shared helper checks both
 * ends of the range of each code, and BytesOf gives the written form for comparing or parsing
 * again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/bytes.hpp"
#include "support/testenviron.hpp"
#include "vorkel/coding/huffmantemplate.hpp"

namespace vorkel::test {
namespace {

// Returns the number of symbols that have a code.
int ExpectCoderAndDecoderToAgree(HuffmanTemplate& table) {
  const HuffmanCoder* coder = table.EncoderOf();
  // A template without a coder counts as zero symbols, and the caller decides whether that is
  // acceptable.
  if (!coder) return 0;
  int symbols = 0;
  for (int symbol = 0; symbol < 256; ++symbol) {
    const int length = coder->LengthOf(static_cast<uint8_t>(symbol)),
              code = coder->CodeOf(static_cast<uint8_t>(symbol));
    if (length == 0) continue;
    ++symbols;
    EXPECT_LE(length, 16);
    // A code of only ones is barred at each length: with two bits, 0 to 2 are allowed and 3 is
    // not.
    EXPECT_LT(code, (1 << length) - 1) << "all ones";
    // The decoder looks at 16 bits, so a code covers a range of inputs. Code 1 of length 2 covers
    // 4000 to 7FFF in hex, and both ends must give the same symbol and length.
    const int first = code << (16 - length), last = first + (0xFFFF >> length);
    for (const int bits : {first, last}) {
      const auto entry = table.DecoderOf()->Lookup(static_cast<uint16_t>(bits));
      EXPECT_EQ(std::pair(int{entry.symbol}, int{entry.length}), std::pair(symbol, length));
    }
  }
  // As no code consists of ones only, 16 ones can never begin with a valid code.
  EXPECT_EQ(table.DecoderOf()->Lookup(0xFFFF).length, HuffmanDecoder::kNoCode);
  return symbols;
}

Bytes BytesOf(const HuffmanTemplate& table) {
  ByteSink sink(table.EnvironOf());
  table.WriteMarker(&sink);
  return sink.Written();
}

TEST(Huffman, EveryDefaultTableDecodesItsOwnCodes) {
  using T = HuffmanTemplate;
  TestEnviron env;
  T table(env);
  for (const auto init : {&T::InitDCLuminanceDefault, &T::InitDCChrominanceDefault,
                          &T::InitACLuminanceDefault, &T::InitACChrominanceDefault}) {
    for (int type = HuffmanBaseline; type <= LSNearLossless; ++type) {
      for (const uint8_t precision : Bytes{8, 12, 16}) {
        (table.*init)(ScanType{type}, precision, precision, 0);
        const int symbols = ExpectCoderAndDecoderToAgree(table);
        // Only baseline at 8 bits must have a table, and the smallest, for DC, has 12 symbols.
        // Other combinations may have none, but what they have must still agree.
        EXPECT_TRUE(symbols >= 12 || type != HuffmanBaseline || precision != 8);
      }
    }
  }
}

TEST(Huffman, BaselineDefaultsAreThoseOfTheStandard) {
  TestEnviron env;
  HuffmanTemplate table(env);
  table.InitDCLuminanceDefault(HuffmanBaseline, 8, 8, 0);
  EXPECT_EQ(BytesOf(table), Hex("00010501010101010100000000000000 000102030405060708090A0B"));
  table.InitACChrominanceDefault(HuffmanBaseline, 8, 8, 0);
  Bytes start = BytesOf(table);
  // 16 counts and 162 symbols are written. Only the counts and the first 12 symbols, 28 bytes, are
  // compared below.
  EXPECT_EQ(start.size(), 16u + 162);
  start.resize(28);
  EXPECT_EQ(start, Hex("00020102040403040705040400010277 000102031104052131061241"));
}

TEST(Huffman, SkewedStatisticsGiveCodesOfAtMostSixteenBits) {
  // Fibonacci counts make the most lopsided code tree, which for 45 symbols would be far deeper
  // than 16 levels without a limit. The largest count, 1134903170, still fits into 32 bits.
  std::vector<uint32_t> fibonacci = {1, 1};
  while (fibonacci.size() < 45)
    fibonacci.push_back(fibonacci.back() + fibonacci[fibonacci.size() - 2]);
  // The other cases are a single symbol, 256 equal counts, and 256 counts whose sum exceeds 32
  // bits.
  for (const auto& counts : {fibonacci, std::vector<uint32_t>{9}, std::vector<uint32_t>(256, 1),
                             std::vector<uint32_t>(256, UINT32_MAX)}) {
    TestEnviron env;
    HuffmanTemplate table(env), parsed(env);
    for (size_t i = 0; i < counts.size(); ++i)
      table.StatisticsOf(false)->Put(static_cast<uint8_t>(i), counts[i]);
    table.AdjustToStatistics();
    // The last symbol has the highest Fibonacci count and must get a short code. With 256 equal
    // counts 8 bits do not suffice, as the code of only ones is barred, so 9 are allowed.
    EXPECT_LE(table.EncoderOf()->LengthOf(static_cast<uint8_t>(counts.size() - 1)),
              counts.size() < 256 ? 4 : 9);
    // The second template knows only the written bytes, so agreement there shows that the segment
    // is complete.
    ByteSource source(env, BytesOf(table));
    parsed.ParseMarker(&source);
    EXPECT_EQ(ExpectCoderAndDecoderToAgree(parsed), std::ssize(counts));
  }
}

TEST(Huffman, RefusesMoreCodesThanFit) {
  TestEnviron env;
  HuffmanTemplate table(env);
  // Three codes of one bit are declared, where one bit has only two values.
  ByteSource source(env, Hex("03") + Bytes(15) + Hex("010203"));
  // Parsing accepts the counts; the error comes when the decoder is built, and must come again at
  // the second request.
  table.ParseMarker(&source);
  EXPECT_TRUE(Raises(ErrorMalformedStream, [&] { table.DecoderOf(); }));
  EXPECT_TRUE(Raises(ErrorMalformedStream, [&] { table.DecoderOf(); }))
      << "nothing half made is kept";
}

// A table gives its symbols back before its decoder, its coder and then its statistics, and takes
// exactly the room that its new symbols need.
TEST(Huffman, GiveBackTheirPartsInTheirOrder) {
  // The values are indices into the blocks array below, so both must keep the same order.
  enum Member { kSymbols, kDecoder, kCoder, kStatistics };
  using Table = std::optional<HuffmanTemplate>;
  const Bytes two_codes = Hex("0002") + Bytes(14) + Hex("0102");
  // ParseMarker differs from the other steps in giving its symbols back last. The sizes follow
  // from the new symbols: none, 3, the 2 in the segment, and 1 for the single symbol counted.
  const struct {
    const char* step;
    std::function<void(Table&, ByteStream*)> run;
    std::vector<Member> released;
    std::vector<uint32_t> taken;  // the sizes of the requests made
  } cases[] = {
      {"ResetEntries(0)",
       [](Table& table, ByteStream*) { table->ResetEntries(0); },
       {kSymbols, kDecoder, kCoder},
       {}},
      {"ResetEntries(3)",
       [](Table& table, ByteStream*) { table->ResetEntries(3); },
       {kSymbols, kDecoder, kCoder},
       {3}},
      {"ParseMarker",
       [](Table& table, ByteStream* stream) { table->ParseMarker(stream); },
       {kDecoder, kCoder, kSymbols},
       {2}},
      {"AdjustToStatistics",
       [](Table& table, ByteStream*) { table->AdjustToStatistics(); },
       {kSymbols, kDecoder, kCoder, kStatistics},
       {1}},
      {"destruction",
       [](Table& table, ByteStream*) { table.reset(); },
       {kSymbols, kDecoder, kCoder, kStatistics},
       {}},
  };
  for (const auto& [step, run, released, taken] : cases) {
    SCOPED_TRACE(step);
    TestEnviron env;
    ByteSource first(env, two_codes), second(env, two_codes);
    // The optional lets a step destroy the table while the test goes on.
    Table table(std::in_place, env);
    const size_t symbols = env.allocations;
    table->ParseMarker(&first);
    // The parse must make exactly one allocation, or the number noted before it would not be that
    // of the symbols.
    ASSERT_EQ(env.allocations, symbols + 1);
    const size_t blocks[] = {symbols, env.NumberOf(table->DecoderOf()),
                             env.NumberOf(table->EncoderOf()),
                             env.NumberOf(table->StatisticsOf(false))};
    // One symbol is counted, so AdjustToStatistics has a single entry to store.
    table->StatisticsOf(false)->Put(9);
    // From here on, only what the step itself releases and requests is recorded.
    env.released.clear();
    const size_t requests = env.sizes.size();
    run(table, &second);
    std::vector<size_t> expected;
    for (const Member member : released) expected.push_back(blocks[member]);
    // The lists must be equal, so a block released in addition fails the test just as a wrong
    // order does.
    EXPECT_EQ(env.released, expected);
    EXPECT_EQ(std::vector(env.sizes.begin() + static_cast<ptrdiff_t>(requests), env.sizes.end()),
              taken);
  }
}

}  // namespace
}  // namespace vorkel::test
