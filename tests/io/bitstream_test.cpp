/*
 * Writes bit fields into memory and reads them back in both stuffing modes, then checks peeking,
 * checksums and the errors for missing bits on hand-made bytes. The template argument picks the
 * mode: true inserts a zero bit after a byte of ones, false a whole zero byte.
 */
#include "vorkel/io/bitstream.hpp"

#include <gtest/gtest.h>

#include <random>

#include "support/bytes.hpp"
#include "support/testenviron.hpp"
#include "vorkel/io/checksum.hpp"

namespace vorkel::test {
namespace {

using Fields = std::vector<std::pair<uint8_t, uint32_t>>;

template <bool bit_stuffing>
Bytes RoundTrip(const Fields& fields) {
  TestEnviron env;
  ByteSink sink(env);
  BitStream<bit_stuffing> bits;
  bits.OpenForWrite(&sink, nullptr);
  for (const auto& [count, value] : fields) bits.Put(count, value);
  bits.Flush();

  // The marker gives the reader a definite end; it is not part of the result.
  ByteSource source(env, sink.Written() + Hex("FFD9"));
  bits.OpenForRead(&source, nullptr);
  for (const auto& [count, value] : fields) EXPECT_EQ(bits.Get(count), value);
  return sink.Written();
}

TEST(BitStream, StuffsAfterEachByteOfOnes) {
  // After FF a byte carries seven bits: 7F takes seven ones, and the last one is padded with zeros
  // to 80.
  EXPECT_EQ(RoundTrip<true>({{8, 0xFF}, {8, 0xFF}}), Hex("FF 7F 80"));
  // Here 00 follows FF, and 101 is padded with ones to BF.
  EXPECT_EQ(RoundTrip<false>({{8, 0xFF}, {3, 5}}), Hex("FF 00 BF"));

  std::minstd_rand random;
  Fields fields;
  for (int i = 0; i < 5000; ++i) {
    const auto count = static_cast<uint8_t>(random() % 24 + 1);
    // Combining three numbers makes ones frequent, so stuffing occurs often; the shift leaves
    // count bits.
    fields.emplace_back(count, (random() | random() | random()) >> (31 - count));
  }
  RoundTrip<true>(fields);
  RoundTrip<false>(fields);
}

TEST(BitStream, PeeksPastStuffingAndChecksumsIt) {
  TestEnviron env;
  const Bytes bytes = Hex("12 FF00 34 56");
  ByteSource source(env, bytes + Hex("FFD9"));
  Checksum read, expected;
  BitStream<false> bits;
  bits.OpenForRead(&source, &read);
  bits.Get(4);
  EXPECT_EQ(bits.PeekWord(), 0x2FF3);
  bits.SkipBits(16);
  EXPECT_EQ(bits.Get(12), 0x456u);
  // All five bytes count, including the stuffed 00 that no bit read returns.
  expected.Update(bytes.data(), 5);
  EXPECT_EQ(read.ValueOf(), expected.ValueOf());
}

TEST(BitStream, SaysWhyBitsAreMissing) {
  for (const auto& [bytes, code, reason] :
       {std::tuple{"FF80", ErrorStreamTruncated,
                   "invalid stream, found marker in entropy coded segment"},
        {"", ErrorStreamTruncated, "invalid stream, found EOF within entropy coded segment"}}) {
    TestEnviron env;
    ByteSource source(env, Hex(bytes));
    BitStream<true> bits;
    bits.OpenForRead(&source, nullptr);
    // Missing bits first read as zeros; only skipping beyond them raises. The marker stays in the
    // source.
    EXPECT_EQ(bits.Get(8), 0u);
    EXPECT_TRUE(Raises(code, reason, [&] { bits.SkipBits(32); }));
    EXPECT_EQ(source.Rest(), Hex(bytes));
  }
}

}  // namespace
}  // namespace vorkel::test
