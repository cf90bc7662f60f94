/*
 * Feeds hand-built marker segments and boxes to a Tables object and checks what it answers, what
 * it writes back and which error or warning it gives. Bytes from the helpers reach the tables
 * through Parse or ParseTablesIncremental, and come back through the query methods and Written.
 * EverySegment and EveryBox supply the samples that many tests share and pick from by index. The
 * later tests repeat one parse with data cut short or with one allocation refused, and each
 * repetition starts on a fresh TestEnviron so that counts, warnings and failures do not carry
 * over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/segments.hpp"
#include "support/testenviron.hpp"
#include "vorkel/boxes/checksumbox.hpp"
#include "vorkel/boxes/databox.hpp"
#include "vorkel/boxes/mergingspecbox.hpp"
#include "vorkel/coding/actemplate.hpp"
#include "vorkel/coding/huffmantemplate.hpp"
#include "vorkel/marker/thresholds.hpp"

namespace vorkel::test {
namespace {

// The hex head is followed by the four parameters of the curve as floats, so a caller varies only
// the leading bytes.
Bytes Curve(const char* head) { return Hex(head) + Floats({0, 1, 0, 0}); }
// Nine entries of two bytes follow the head. With a head of one byte the content is 19 bytes long,
// the length that the test of incomplete boxes declares for its MTRX piece.
Bytes Matrix(const char* head) {
  return Hex(head) + Hex("2000 0000 FFFF 0000 2000 0000 0000 0000 2000");
}

// In the order in which they are written.
std::vector<Bytes> EverySegment() {
  // Other tests take entries 0, 4 and 5 by position, so a new segment must not shift them. It must
  // also stand where the tables write it, since the joined list is compared with the output byte
  // for byte.
  return {Segment(0xFFE1, Text("Exif") + Hex("0000 49492A00 08000000 0000 00000000")),
          Segment(0xFFE0, Text("JFIF") + Hex("00 0102 01 0048 0060 0000")),
          FlatSteps(3),
          Segment(0xFFDD, Hex("011170")),
          Segment(0xFFF8, Hex("01 00FE 0003 0007 0015 0040")),
          Segment(0xFFF8, Hex("0D 00FF 03 010002 9F 0001 0002 00 0003 0000 00 0001 0000"))};
}

// Entries 0 to 6 and 13 are picked by index elsewhere. In a TONE box the low four bits of the
// first byte are the output bits beyond eight: 10 means 8 bits and 256 entries of two bytes, 19
// means 17 bits and 256 entries of four bytes. The high four bits are the index by which the table
// is found.
std::vector<Bytes> EveryBox() {
  return {WholeBox("ftyp", Text("jpxt") + Hex("00000000") + Text("lsfp")),
          WholeBox("LCHK", Hex("00001234")),
          WholeBox("TONE", Hex("10") + Bytes(512, 0)),
          WholeBox("TONE", Hex("19") + Bytes(1024, 1)),
          WholeBox("FTON", Hex("20") + Bytes(1024, 0x3F)),
          WholeBox("CURV", Curve("35 10")),
          WholeBox("MTRX", Matrix("5D")),
          WholeBox("SPEC", SubBox("OCON", Hex("4F 1230"))),
          WholeBox("SPEC", SubBox("RSPC", Hex("24"))),
          WholeBox("SPEC", SubBox("RDCT", Hex("31"))),
          WholeBox("SPEC", SubBox("LTRF", Hex("50"))),
          WholeBox("SPEC", SubBox("QPTS", Hex("1234"))),
          WholeBox("SPEC", SubBox("FTRX", Hex("60") + Floats({1, 0, 0, 0, -2, 0, 0, 0, 0.5}))),
          WholeBox("ASPC", SubBox("AMUL", Hex("2000 000A 0014 001E 0000")))};
}

Bytes Joined(const std::vector<Bytes>& pieces) {
  Bytes joined;
  for (const Bytes& piece : pieces) joined = joined + piece;
  return joined;
}

// The segments are tested as one stream, which also fixes their order, while each box gets a
// stream and a Tables of its own.
TEST(Tables, WriteBackWhatTheyRead) {
  std::vector<Bytes> streams = EveryBox();
  streams.push_back(Joined(EverySegment()));
  for (const Bytes& stream : streams) {
    TestEnviron env;
    Tables tables(env);
    // The comment segment, the extra FF before the next marker and the box of unknown type must be
    // passed over without a warning, and none of them may turn up in the output.
    Parse(tables,
          Segment(0xFFFE, Text("comment")) + Hex("FF") + stream + WholeBox("what", Hex("00")));
    EXPECT_EQ(Written(tables), stream);
    EXPECT_EQ(env.warnings.size(), 0u);
  }
}

TEST(Tables, AnswerFromTheirSegmentsAndBoxes) {
  TestEnviron env;
  Tables tables(env);
  // Before anything is parsed, three components default to YCbCr, but a Huffman table has no
  // default and asking for it raises.
  EXPECT_EQ(tables.LTrafoTypeOf(3), DecorrelationType::YCbCr);
  EXPECT_TRUE(
      Raises(ErrorNotDefined, [&] { tables.FindDCHuffmanTable(0, HuffmanBaseline, 8, 8, 0); }));
  Parse(tables, Joined(EverySegment()));
  // The interval is 011170 in hex, which is 70000. It needs the three-byte form of the segment, as
  // two bytes end at 65535.
  EXPECT_EQ(tables.RestartIntervalOf(), 70000u);
  EXPECT_EQ(tables.ThresholdsOf()->MaxValOf(), 254);
  // The second LSE segment now overrides the YCbCr default seen before the parse.
  EXPECT_EQ(std::pair(tables.LTrafoTypeOf(3), tables.FractionalColorBitsOf(3, false)),
            std::pair(DecorrelationType::JPEGLS, uint8_t{0}));

  // The same tables take a second stream, so boxes add to what the segments have already set.
  Parse(tables, WholeBox("SPEC", SubBox("RSPC", Hex("24")) + SubBox("RTRF", Hex("40"))) +
                    WholeBox("RFIN", Hex("AB"), 7));
  // The residual tables are made after the parse and still answer from the boxes that were read
  // through their parent.
  Tables& residual = *tables.CreateResidualTables();
  // The RSPC byte 24 holds two values of four bits: 2 for the tables themselves and 4 for the
  // residual tables.
  EXPECT_EQ((Bytes{tables.HiddenDCTBitsOf(), residual.HiddenDCTBitsOf(),
                   tables.FractionalRBitsOf(3, true)}),
            (Bytes{2, 4, 1}));
  // The RFIN box with number 7 belongs to the residual tables. Asking the parent for the same
  // number must give null instead of the residual's data.
  EXPECT_EQ(residual.RefinementDataOf(7)->DecoderBufferOf()->Get(), 0xAB);
  EXPECT_EQ(tables.RefinementDataOf(7), nullptr);
}

TEST(Tables, ChildrenSeeTheAlphaBoxesOnlyForTheAlphaChannel) {
  TestEnviron env;
  Tables tables(env);
  // The alpha tables exist before the boxes arrive, so they cannot answer from a copy taken at
  // their creation.
  Tables& alpha_tables = *tables.CreateAlphaTables();
  alpha_tables.CreateAlphaTables();  // which nothing else makes, but a client may
  Parse(tables, WholeBox("ASPC", SubBox("AMUL", Hex("2000 000A 0014 001E 0000"))) +
                    WholeBox("ALFA", Hex("FFD8 FFD9")));
  MergingSpecBox* alpha = tables.AlphaSpecsOf();
  ASSERT_NE(alpha, nullptr);
  // Only the branch below the alpha tables sees the alpha box. The residual tables of the main
  // image get null, while those of the alpha channel get the very same object as the root.
  EXPECT_EQ(tables.CreateResidualTables()->AlphaSpecsOf(), nullptr);
  EXPECT_EQ(alpha_tables.AlphaSpecsOf(), alpha);
  EXPECT_EQ(alpha_tables.CreateResidualTables()->AlphaSpecsOf(), alpha);

  DataBox* data = tables.AlphaDataOf();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(alpha_tables.AlphaDataOf(), data);
}

// Both segments are well formed and are refused only for where they stand: one outside of JPEG LS,
// the other after an earlier segment of its kind.
TEST(Tables, RefuseSegmentsThatDoNotBelongBeforeReadingThem) {
  TestEnviron env;
  Tables tables(env);
  const Bytes extension = Segment(0xFFF8, Hex("01 00FE 0003 0007 0015 0040")),
              expansion = Segment(0xFFDF, Hex("11"));
  // This first expansion segment is accepted, which makes the one in the loop the second.
  Parse(tables, expansion);
  for (const auto& [segment, jpegls, reason] :
       {std::tuple{extension, false, "found LSE marker outside of JPEG LS stream"},
        {expansion, true, "found a double EXP marker between frames"}}) {
    SCOPED_TRACE(reason);
    ByteSource source(env, segment);
    EXPECT_TRUE(Raises(ErrorMalformedStream, reason, [&, jpegls = jpegls] {
      tables.ParseTablesIncremental(&source, nullptr, false, jpegls);
    }));
    // The refusal must come before a byte is consumed, so the source still holds the segment with
    // its marker.
    EXPECT_EQ(source.Rest(), segment);
  }
}

TEST(Tables, ReleaseTheirPartsInTheirOrder) {
  TestEnviron env;
  // The tables live on the heap so that the test chooses the moment of their destruction.
  auto* tables = new (env) Tables(env);
  // The Huffman segment defines two codes of two bits for the symbols 1 and 2. Together with the
  // conditioning segment and the SPEC box it gives the tables one part of each kind that is looked
  // up below.
  Parse(*tables,
        Joined(EverySegment()) + Segment(0xFFC4, Hex("00 0002") + Bytes(14) + Hex("0102")) +
            Segment(0xFFCC, Hex("0010 1005")) + WholeBox("SPEC", SubBox("OCON", Hex("4F 1230"))));
  // The blocks are listed in the order in which they must be released. Their numbers are taken
  // now, because the pointers are no longer valid once the tables are gone.
  const std::vector<size_t> blocks = {
      env.NumberOf(tables->ResidualSpecsOf()),
      env.NumberOf(tables->LSColorTrafoOf()),
      env.NumberOf(tables->ThresholdsOf()),
      env.NumberOf(tables->FindQuantizationTable(0)),
      env.NumberOf(tables->FindDCHuffmanTable(0, HuffmanBaseline, 8, 8, 0)),
      env.NumberOf(tables->FindDCConditioner(0, ArithSequential, 8, 8, 0))};
  // Forgetting earlier releases makes the positions below count from the start of the destruction.
  env.released.clear();
  delete tables;
  std::vector<int> order;
  for (const size_t block : blocks) order.push_back(env.ReleasedAt(block));
  // A first position of at least 0 and an ascending order together rule out a negative position
  // anywhere in the list.
  EXPECT_GE(order.front(), 0);
  EXPECT_TRUE(std::ranges::is_sorted(order)) << testing::PrintToString(order);
}

// The box list holds the newest box first, and is walked once.
TEST(Tables, ClientTableMatchesTheFirstBoxOfEitherKind) {
  constexpr uint32_t kBase = 0x80001000;
  TestEnviron env;
  Tables tables(env);
  // An input of eight bits needs 2^8 = 256 entries, for either kind of table.
  const std::vector<uint16_t> integers(256, 7);
  const std::vector<float> floats(256, 7);
  const JPG_TagItem integer_only[] = {{kBase + 8, integers.data()}, {TagListEnd, 0}},
                    float_only[] = {{kBase + 9, floats.data()}, {TagListEnd, 0}},
                    both[] = {
                        {kBase + 8, integers.data()}, {kBase + 9, floats.data()}, {TagListEnd, 0}};
  // Each call offers one kind of table only, so the second cannot reuse the box of the first and
  // must add its own.
  const ToneMapperBox* older = tables.BuildToneMapping(integer_only, kBase, 8, 12);
  const ToneMapperBox* newer = tables.BuildToneMapping(float_only, kBase, 8, 12);
  ASSERT_NE(older, newer);
  // Both boxes match these tags. One walk per kind, with integers first, would return the older
  // box, so the result shows that either kind is compared at each box.
  EXPECT_EQ(tables.BuildToneMapping(both, kBase, 8, 12), newer);
}

// The bits of the output beyond eight go into a field of four bits, and a reader takes a table
// of up to 2^16 entries: a client table beyond either makes no box.
TEST(Tables, ClientTableBecomesABoxOnlyWhereABoxCanCarryIt) {
  constexpr uint32_t kBase = 0x80001000;
  TestEnviron env;
  Tables tables(env);
  // There are 2^17 entries so that even the refused input of 17 bits is backed by data of full
  // length.
  const std::vector<uint16_t> integers(size_t{1} << 17, 7);
  const JPG_TagItem tags[] = {{kBase + 8, integers.data()}, {TagListEnd, 0}};
  // 17 input bits need 131072 entries, twice the limit of 65536. For the output, 7 - 8 is negative
  // and 24 - 8 = 16 is one more than four bits can hold.
  for (const auto& [in_bits, out_bits] : {std::pair<uint8_t, uint8_t>{17, 12}, {8, 7}, {8, 24}}) {
    SCOPED_TRACE(testing::Message() << int{in_bits} << " to " << int{out_bits});
    EXPECT_TRUE(Raises(ErrorOutOfRange, [&, in_bits = in_bits, out_bits = out_bits] {
      tables.BuildToneMapping(tags, kBase, in_bits, out_bits);
    }));
  }
  // A refused table must not leave a box behind that would be written later.
  EXPECT_EQ(Written(tables), Bytes());
  // 23 - 8 = 15 is the largest value that fits, and it appears as 0F in the first byte of the box.
  tables.BuildToneMapping(tags, kBase, 8, 23);
  Bytes entries;
  // Outputs beyond 16 bits are stored in four bytes, so each 16-bit 7 of the client is widened
  // when it is written.
  for (int i = 0; i < 256; ++i) entries = entries + BigEndian(7, 4);
  EXPECT_EQ(Written(tables), WholeBox("TONE", Hex("0F") + entries));
}

// The arguments of BoxPiece are the type, the box number, the position of the piece, the content
// length of the whole box and the bytes of this piece. Pieces belong together by type and number,
// and their positions decide the order of the content.
TEST(Tables, ReassembleInterleavedBoxesInAnyOrder) {
  TestEnviron env;
  Tables tables(env);
  Parse(tables, BoxPiece("FINE", 1, 3, 4, Hex("03")) + BoxPiece("FINE", 2, 2, 2, Hex("BB")) +
                    BoxPiece("LCHK", 1, 2, 4, Hex("1234")) +
                    BoxPiece("FINE", 1, 1, 4, Hex("0001")) + BoxPiece("FINE", 2, 1, 2, Hex("AA")));
  // Only the second half of the checksum has arrived, 2 of 4 bytes, so the box does not show yet.
  EXPECT_EQ(tables.ChecksumOf(), nullptr);
  Parse(tables, BoxPiece("LCHK", 1, 1, 4, Hex("0000")) + BoxPiece("FINE", 1, 2, 4, Hex("02")));
  EXPECT_EQ(tables.ChecksumOf()->ValueOf(), 0x1234u);
  // Its pieces came in the order 3, 1, 2, with pieces of another FINE box between them, and are
  // read in the order 1, 2, 3.
  EXPECT_EQ(Drain(*tables.RefinementDataOf(1)->DecoderBufferOf()), Hex("00010203"));
  EXPECT_EQ(Drain(*tables.RefinementDataOf(2)->DecoderBufferOf()), Hex("AABB"));
}

TEST(Tables, SplitALongBoxOverSegments) {
  TestEnviron env;
  Tables tables(env);
  DataBox* box = tables.AppendRefinementData();
  box->EncoderBufferOf()->Write(Bytes(100000, 7).data(), 100000);
  ByteSink sink(env);
  box->Flush(&sink, 5);
  // A segment length is at most 65535 and covers 18 bytes of fields before the content, which
  // leaves 65517. The remaining 100000 - 65517 = 34483 bytes go into piece 2, and both pieces
  // state the length of the whole box.
  EXPECT_EQ(sink.Written(), BoxPiece("FINE", 5, 1, 100000, Bytes(65517, 7)) +
                                BoxPiece("FINE", 5, 2, 100000, Bytes(34483, 7)));
}

TEST(Tables, HideBoxesThatAreIncompleteOrMalformed) {
  TestEnviron env;
  Tables tables(env);
  // The TONE piece declares 2^31 bytes and brings one; the MTRX piece declares 19 and brings one.
  // Neither box is complete.
  Parse(tables,
        BoxPiece("TONE", 1, 1, 0x80000000, Hex("00")) + BoxPiece("MTRX", 1, 1, 19, Hex("5D")));
  // Memory may grow only with the data that has really arrived, or a few bytes of input could
  // request gigabytes.
  EXPECT_LT(env.largest, 1000u) << "a declared length must allocate nothing";
  EXPECT_TRUE(
      Raises(ErrorMalformedStream, [&] { Parse(tables, WholeBox("CURV", Curve("03 00"))); }));
  // Neither the incomplete boxes nor the curve that was just refused may be found or written.
  EXPECT_EQ(tables.FindToneMapping(0), nullptr);
  EXPECT_EQ(tables.FindMatrix(DecorrelationType::FreeForm), nullptr);
  EXPECT_EQ(Written(tables), Bytes());
}

TEST(Tables, SayWhatIsMalformed) {
  // Wraps its content in a SPEC box, so that a case can hold broken or repeated sub-boxes.
  const auto spec = [](const Bytes& content) { return WholeBox("SPEC", content); };
  // Each stream goes wrong in one way and must raise exactly the reason beside it. In the first, a
  // table of 16-bit steps needs 64 * 2 = 128 bytes and gets 127. In the second, a table of 8-bit
  // steps takes 1 + 64 bytes and one of the 66 is left over.
  const std::pair<Bytes, const char*> cases[] = {
      {Segment(0xFFDB, Hex("10") + Bytes(127)), "DQT marker contains insufficient data"},
      {Segment(0xFFDB, Bytes(66)), "DQT marker size corrupt"},
      {Segment(0xFFC4, Hex("04") + Bytes(16)),
       "invalid Huffman table destination, must be between 0 and 3"},
      {Segment(0xFFCC, Hex("0001")),
       "upper DC conditioning parameter must be larger or equal to the lower one"},
      {Segment(0xFFCC, Hex("1040")), "AC conditoning parameter must be between 1 and 63"},
      {Segment(0xFFE1, Text("Exif") + Bytes(14)), "malformed EXIF marker"},
      {Segment(0xFFEE, Text("Adobe") + Hex("0065 0000 0000 01")),
       "Adobe marker version unrecognized"},
      {Segment(0xFFE0, {}), "marker size out of range"},
      {Segment(0xFFF8, Hex("01") + Bytes(9)), "LSE marker length is invalid"},
      {EverySegment()[5] + EverySegment()[5],
       "found duplicate JPEG LS color transformation specification"},
      {Segment(0xFFDF, Hex("20")),
       "invalid EXP marker, horizontal and vertical expansion may be at most one"},
      {WholeBox("LCHK", {}),
       "JPEG stream is malformed, APP11 extended box marker size is too short."},
      {BoxPiece("RESI", 1, 1, 4, {0}) + BoxPiece("RESI", 1, 2, 5, {0}),
       "JPEG stream is malformed, box size is not consistent across APP11 markers"},
      {WholeBox("RESI", {0}) + WholeBox("RESI", {0}, 2),
       "Found a duplicate Residual Data Box, there must be at most one."},
      {WholeBox("ftyp", Text("jpx ") + Bytes(4)),
       "Malformed JPEG stream - file is not compatible to JPEG XT and cannot be read by this "
       "software"},
      {WholeBox("TONE", Bytes(512)),
       "Malformed JPEG stream, number of table entries in the inverse tone mapping box is invalid"},
      {WholeBox("MTRX", Matrix("5D")) + WholeBox("MTRX", Matrix("5D"), 2),
       "Malformed JPEG stream - found a doubly used table destination for a matrix box"},
      {spec(Bytes(7)), "found incomplete box header within a superbox"},
      {spec(Bytes(8)), "found a box size of zero within a superbox"},
      {spec(SubBox("LTRF", {0x10}) + SubBox("LTRF", {0x10})),
       "Malformed JPEG stream - found a double base transformation box"},
      {spec(SubBox("CURV", Curve("12 00")) + SubBox("CURV", Curve("15 00"))),
       "Malformed JPEG stream - found an double parametric curve box for the same index"},
      {spec(SubBox("OCON", Hex("910000"))),
       "Malformed JPEG stream, bit depths cannot be larger than 16"},
      {spec(SubBox("LDCT", {0x21})),
       "Malformed JPEG stream - cannot enable noise shaping without bypassing the DCT"}};
  for (const auto& [stream, reason] : cases) {
    TestEnviron env;
    Tables tables(env);
    EXPECT_TRUE(
        Raises(ErrorMalformedStream, reason, [&, &bytes = stream] { Parse(tables, bytes); }));
    // The tables stay usable after the error: a valid quantization segment is still read, and
    // writing must cope with whatever the failed parse left behind.
    Parse(tables, FlatSteps(1));
    Written(tables);
  }
}

TEST(Tables, NoTruncationPassesUnnoticed) {
  std::vector<Bytes> pieces = EverySegment();
  std::ranges::copy(EveryBox(), std::back_inserter(pieces));
  // Huffman, conditioning and Adobe segments are not part of EverySegment and are added here so
  // that they are cut as well.
  pieces.push_back(Segment(0xFFC4, Hex("00 0002") + Bytes(14) + Hex("0102")));
  pieces.push_back(Segment(0xFFCC, Hex("0010 1005")));
  pieces.push_back(Segment(0xFFEE, Text("Adobe") + Hex("0064 0000 0000 01")));
  for (const Bytes& piece : pieces) {
    // Cuts start at 4, where the marker and its length are complete, and stop one byte short of
    // the whole piece.
    for (size_t size = 4; size < piece.size(); ++size) {
      TestEnviron env;
      Tables tables(env);
      ByteSource source(env, Bytes(piece.data(), piece.data() + size));
      const bool parsed = ExceptionStack(env).Run(
          [&] { tables.ParseTablesIncremental(&source, nullptr, true, true); });
      // Some cuts raise and others only warn, as a box with cut content does. Either will do;
      // finishing without a word will not.
      EXPECT_TRUE(!parsed || !env.warnings.empty()) << size << " bytes of marker " << int{piece[1]};
    }
  }
}

// Only memory refused for it leaves no transformation behind.
TEST(Tables, KeepAColorTransformationAsFarAsItWasRead) {
  TestEnviron env;
  Tables tables(env);
  // The byte 20 is a shift of 32, the first value beyond the permitted 0 to 31.
  const Bytes too_far = Segment(0xFFF8, Hex("0D 00FF 02 0100 20 0001 00 0001"));
  EXPECT_TRUE(Raises(ErrorOutOfRange,
                     "LSE color transformation marker shift value is too large, must be < 32",
                     [&] { Parse(tables, too_far); }));
  // The transformation is kept although its segment raised. Reading the segment again therefore
  // reports a duplicate instead of the shift.
  EXPECT_EQ(tables.LTrafoTypeOf(3), DecorrelationType::JPEGLS);
  EXPECT_TRUE(Raises(ErrorMalformedStream,
                     "found duplicate JPEG LS color transformation specification",
                     [&] { Parse(tables, too_far); }));
}

// An identifier or an id cut short is one that does not match, and the rest of the segment is
// skipped; only a missing length stops before.
TEST(Tables, DataThatEndsInsideASegmentEndsInItsSkip) {
  constexpr const char* kSkip = "unexpectedly hit the end of the stream while skipping bytes";
  constexpr const char* kNoLength = "marker incomplete, stream truncated";
  constexpr const char* kUnknown = "skipping over unknown JPEG LS extensions marker";
  // The lengths promise more than is there: 0010 declares 16 bytes and only two letters follow. An
  // FFF8 segment without its id also counts as unknown, so it warns before the skip fails. FFF8 00
  // has just half a length and stops earlier, without a warning.
  for (const auto& [stream, reason, warning] :
       {std::tuple<const char*, const char*, const char*>{"FFE0 0010 4A46", kSkip, nullptr},
        {"FFE1 0018 4578", kSkip, nullptr},
        {"FFEE 000E 41646F", kSkip, nullptr},
        {"FFEB 0014 4A", kSkip, nullptr},
        {"FFF8 0006", kSkip, kUnknown},
        {"FFF8 0004", kSkip, kUnknown},
        {"FFE0", kNoLength, nullptr},
        {"FFF8 00", kNoLength, nullptr}}) {
    SCOPED_TRACE(stream);
    TestEnviron env;
    Tables tables(env);
    ByteSource source(env, Hex(stream));
    EXPECT_TRUE(Raises(ErrorStreamTruncated, reason,
                       [&] { tables.ParseTablesIncremental(&source, nullptr, false, true); }));
    // The whole list is compared, so a case without a warning also proves that none was given.
    EXPECT_EQ(env.warnings,
              warning ? std::vector<std::string>{warning} : std::vector<std::string>{});
    if (warning) {
      EXPECT_EQ(env->LastWarningOf().ErrorOf(), ErrorUnsupportedFeature);
    }
  }
}

TEST(Tables, SurviveTheFailureOfEachAllocation) {
  const Bytes stream =
      Joined(EverySegment()) + EveryBox()[0] + EveryBox()[2] + WholeBox("ARES", {0}) +
      WholeBox("SPEC", SubBox("CURV", Curve("15 00")) + SubBox("MTRX", Matrix("5D")));
  // The lookup and the writing run inside the callback as well, so that any memory they request is
  // refused in its turn too.
  FailEachAllocation([&](Environ* env) {
    Tables tables(env);
    Parse(tables, stream);
    tables.FindToneMapping(1)->InverseScaledTableOf(8, 8, 0, 0);
    Written(tables);
  });
}

// What the tables write, and what they answer of what they do not write.
Bytes Answers(Tables& tables) {
  Bytes answers = Written(tables);
  answers.push_back(static_cast<uint8_t>(tables.LTrafoTypeOf(3)));
  // A missing Huffman table raises. The guard turns that into an answer without the bytes of the
  // table, so sets of tables that lack one can be compared too.
  ExceptionStack(tables.EnvironOf()).Run([&] {
    ByteSink sink(tables.EnvironOf());
    tables.FindACHuffmanTable(1, HuffmanBaseline, 8, 8, 0)->WriteMarker(&sink);
    answers = answers + sink.Written();
  });
  if (const ACTemplate* conditioner = tables.FindACConditioner(1, ArithSequential, 8, 8, 0)) {
    answers.push_back(conditioner->BandDiscriminatorOf());
  }
  answers.push_back(tables.ResidualDataOf() != nullptr);
  answers.push_back(tables.AlphaDataOf() != nullptr);
  Tables& alpha = *tables.CreateAlphaTables();
  // The four levels are the image, its residual, the alpha channel and the residual of the alpha
  // channel. Boxes for any of them thus change the answers even where they are not written.
  for (const Tables* level : std::initializer_list<const Tables*>{
           &tables, tables.CreateResidualTables(), &alpha, alpha.CreateResidualTables()}) {
    answers.push_back(level->UseRefinements());
    answers.push_back(level->ResidualDataOf() != nullptr);
  }
  return answers;
}

// A host that is refused memory may free some and read the same segment again. A box whose
// content was reached may instead refuse the segment as one too many. In between, what the tables
// write can be read back.
TEST(Tables, ReadASegmentAgainAfterARefusedAllocation) {
  std::vector<Bytes> kinds = EverySegment();
  // One segment defines two tables, a DC table and an AC table, both for destination 1. Answers
  // looks up the AC table there, and likewise the conditioner that the next segment sets for
  // destination 1.
  kinds.push_back(
      Segment(0xFFC4, Hex("01 0002") + Bytes(14) + Hex("0102  11 0001") + Bytes(14) + Hex("07")));
  kinds.push_back(Segment(0xFFCC, Hex("0010 1107")));
  kinds.push_back(Segment(0xFFEE, Text("Adobe") + Hex("0064 0000 0000 00")));
  std::ranges::copy(EveryBox(), std::back_inserter(kinds));
  for (const char* type : {"RESI", "ALFA", "ARES", "FINE", "RFIN", "AFIN", "ARRF"}) {
    kinds.push_back(WholeBox(type, Hex("FFD8")));
  }
  for (const Bytes& kind : kinds) {
    SCOPED_TRACE(testing::PrintToString(kind));
    TestEnviron plain;
    Tables reference(plain);
    Parse(reference, kind);
    // The count is taken before Answers runs, as that may allocate as well and would add refusals
    // that the parse never reaches.
    const size_t allocations = plain.allocations;
    const Bytes expected = Answers(reference);
    for (size_t refused = 0; refused < allocations; ++refused) {
      SCOPED_TRACE("allocation " + std::to_string(refused));
      TestEnviron env;
      Tables tables(env);
      // The refusal is set once the tables exist, so it strikes during the parse.
      env.failing = refused;
      EXPECT_TRUE(Raises(ErrorOutOfMemory, [&] { Parse(tables, kind); }));
      // With SIZE_MAX no allocation is refused any more.
      env.failing = SIZE_MAX;
      TestEnviron reader_env;
      Tables reader(reader_env);
      // What the interrupted parse left is written out and read by fresh tables in an environment
      // of their own, which must accept it.
      const Bytes left = Written(tables);
      EXPECT_TRUE(ExceptionStack(reader_env).Run([&] { Parse(reader, left); }))
          << testing::PrintToString(left);
      // The second attempt may fail only for a box, whose marker ends in EB, and only as
      // malformed. In the other cases the answers must equal those of the undisturbed run.
      if (!ExceptionStack(env).Run([&] { Parse(tables, kind); })) {
        EXPECT_EQ(kind[1], 0xEB);
        EXPECT_EQ(env->LastErrorOf().ErrorOf(), ErrorMalformedStream);
        continue;
      }
      EXPECT_EQ(Answers(tables), expected);
    }
  }
}

// A host that is refused memory in the middle of a stream's tables may free some, go back to the
// segment that failed and read on from there. A box whose content was reached may refuse its
// segment as one too many; the host then gives up.
TEST(Tables, ReadAStreamOnAfterARefusedAllocation) {
  // The two pieces of the RESI box come in reverse order with an ALFA box between them, so a
  // refusal can strike while a box is half assembled. The closing FFD9 is not a table and ends the
  // loop.
  const Bytes stream =
      Joined(EverySegment()) +
      Segment(0xFFC4, Hex("01 0002") + Bytes(14) + Hex("0102  11 0001") + Bytes(14) + Hex("07")) +
      Segment(0xFFCC, Hex("0010 1107")) +
      Segment(0xFFEE, Text("Adobe") + Hex("0064 0000 0000 00")) + EveryBox()[0] + EveryBox()[1] +
      EveryBox()[2] + WholeBox("TONE", Hex("49") + Bytes(1024, 1), 2) + EveryBox()[4] +
      EveryBox()[5] + EveryBox()[6] +
      WholeBox("SPEC", SubBox("RSPC", Hex("24")) + SubBox("LTRF", Hex("50")) +
                           SubBox("FTRX", Hex("60") + Floats({1, 0, 0, 0, -2, 0, 0, 0, 0.5}))) +
      EveryBox()[13] + BoxPiece("RESI", 1, 2, 4, Hex("FFD9")) + WholeBox("ALFA", Hex("FFD8")) +
      BoxPiece("RESI", 1, 1, 4, Hex("FFD8")) + WholeBox("ARRF", Hex("FFD8")) + Hex("FFD9");
  TestEnviron plain;
  Tables reference(plain);
  {
    // The undisturbed run reads the stream with a single call and gives both the number of
    // refusals to try and the answers to reach.
    ByteSource source(plain, stream);
    ASSERT_TRUE(ExceptionStack(plain).Run([&] {
      reference.ParseTables(&source, nullptr, false, true);
    })) << plain->LastErrorOf().ReasonOf();
  }
  const size_t allocations = plain.allocations;
  const Bytes expected = Answers(reference);
  for (size_t refused = 0; refused < allocations; ++refused) {
    SCOPED_TRACE("allocation " + std::to_string(refused));
    TestEnviron env;
    Tables tables(env);
    env.failing = refused;
    Bytes rest = stream;
    bool refusal_seen = false, gave_up = false;
    for (bool more = true; more;) {
      ByteSource source(env, rest);
      // Holds the stream from the start of the segment being read. It moves on only after a
      // segment has succeeded, so after an error it still begins with the one that failed.
      Bytes at = rest;
      if (ExceptionStack(env).Run([&] {
            while ((more = tables.ParseTablesIncremental(&source, nullptr, false, true))) {
              at = source.Rest();
            }
          })) {
        break;
      }
      // The first refusal of memory leads to another attempt. Any other error, or a second one of
      // any kind, must be a box refused as malformed, and ends the run.
      if (env->LastErrorOf().ErrorOf() != ErrorOutOfMemory || refusal_seen) {
        EXPECT_EQ(at[1], 0xEB) << testing::PrintToString(at);
        EXPECT_EQ(env->LastErrorOf().ErrorOf(), ErrorMalformedStream);
        gave_up = true;
        break;
      }
      refusal_seen = true;
      env.failing = SIZE_MAX;
      // The next round builds a new source that starts at the failed segment; the segments before
      // it are not read again.
      rest = at;
    }
    // Each number below the count must really hit an allocation, or the round would have tested
    // nothing.
    EXPECT_TRUE(refusal_seen);
    // After giving up, the rest of the stream is unread and its answers cannot match.
    if (gave_up) continue;
    EXPECT_EQ(Answers(tables), expected);
  }
}

// Each segment cut after every byte from its length on. Where the steps skip bytes, data that ends
// there ends in the skip; a field that is read and missing, a length word too, is refused as such.
TEST(Tables, EndTheDataInEachSegmentWhereTheirStepsDo) {
  constexpr const char* kSkip = "unexpectedly hit the end of the stream while skipping bytes";
  constexpr const char* kNoLength = "marker incomplete, stream truncated";
  constexpr const char* kAsValue = "unexpected EOF within a marker segment or box";
  constexpr const char* kUnknown = "skipping over unknown JPEG LS extensions marker";
  struct Outcome {
    size_t from;   // the first cut with this outcome, up to the next one's
    int32_t code;  // 0 where the segment is read
    const char* reason;
    const char* warning = nullptr;
  };
  // The JFIF rows show how the limits arise. Marker and length take 4 bytes, the identifier ends
  // at 9 and the version, which is skipped, at 11. Units and densities are read up to 16, and the
  // remainder is skipped again. Hence the rows start at 2, 4, 11 and 16.
  const std::pair<Bytes, std::vector<Outcome>> cases[] = {
      {Segment(0xFFDB, Hex("00") + Bytes(64, 1)),
       {{2, ErrorStreamTruncated, kAsValue},
        {4, ErrorMalformedStream, "DQT marker run out of data"}}},
      {Segment(0xFFC4, Hex("00 0002") + Bytes(14) + Hex("0102")),
       {{2, ErrorStreamTruncated, kAsValue},
        {4, ErrorMalformedStream, "Huffman table marker run out of data"},
        {5, ErrorMalformedStream, "huffman table marker run out of data"}}},
      {Segment(0xFFCC, Hex("0010 1005")),
       {{2, ErrorStreamTruncated, kAsValue},
        {4, ErrorMalformedStream, "AC conditioning table marker run out of data"},
        {5, ErrorMalformedStream,
         "unexpected EOF while parsing off the AC conditioning parameters"},
        {6, ErrorMalformedStream, "AC conditioning table marker run out of data"},
        {7, ErrorMalformedStream,
         "unexpected EOF while parsing off the AC conditioning parameters"}}},
      {Segment(0xFFDD, Hex("011170")),
       {{2, ErrorStreamTruncated, "DRI restart interval definition marker run out of data"}}},
      {Segment(0xFFE0, Text("JFIF") + Hex("00 0102 01 0048 0060 0000")),
       {{2, ErrorStreamTruncated, kNoLength},
        {4, ErrorStreamTruncated, kSkip},
        {11, ErrorStreamTruncated, kAsValue},
        {16, ErrorStreamTruncated, kSkip}}},
      {EverySegment()[0], {{2, ErrorStreamTruncated, kNoLength}, {4, ErrorStreamTruncated, kSkip}}},
      {Segment(0xFFEE, Text("Adobe") + Hex("0064 0000 0000 01")),
       {{2, ErrorStreamTruncated, kNoLength},
        {4, ErrorStreamTruncated, kSkip},
        {9, ErrorStreamTruncated, kAsValue},
        {11, ErrorStreamTruncated, kSkip},
        {15, ErrorMalformedStream, "Adobe color information unrecognized"}}},
      {EverySegment()[4],
       {{2, ErrorStreamTruncated, kNoLength},
        {4, ErrorStreamTruncated, kSkip, kUnknown},
        {5, ErrorStreamTruncated, kAsValue}}},
      {EverySegment()[5],
       {{2, ErrorStreamTruncated, kNoLength},
        {4, ErrorStreamTruncated, kSkip, kUnknown},
        {5, ErrorStreamTruncated, kAsValue}}},
      {Segment(0xFFDF, Hex("11")),
       {{2, ErrorMalformedStream, "EXP marker size is invalid, must be three"},
        {4, ErrorMalformedStream, "unexpected EOF while parsing the EXP marker"}}},
      {Segment(0xFFFE, Text("ab")),
       {{2, ErrorStreamTruncated, "COM marker incomplete, stream truncated"},
        {4, ErrorStreamTruncated, kSkip}}},
      {Segment(0xFFE5, Hex("00")),
       {{2, ErrorStreamTruncated, kNoLength}, {4, ErrorStreamTruncated, kSkip}}},
      {WholeBox("LCHK", Hex("00001234")),
       {{2, ErrorStreamTruncated, kNoLength},
        {4, ErrorStreamTruncated, kSkip},
        {6, ErrorStreamTruncated,
         "JPEG stream is malformed, unexpected end of file while parsing an APP11 marker"},
        {20, 0, nullptr, "unexpected EOF on pulling encoded data"}}}};
  for (const auto& [segment, outcomes] : cases) {
    for (size_t row = 0; row < outcomes.size(); ++row) {
      const Outcome& outcome = outcomes[row];
      // The last row runs up to the segment's size, which is excluded, so the complete segment is
      // not among the cuts.
      const size_t end = row + 1 < outcomes.size() ? outcomes[row + 1].from : segment.size();
      for (size_t cut = outcome.from; cut < end; ++cut) {
        SCOPED_TRACE(testing::Message() << cut << " bytes of " << testing::PrintToString(segment));
        TestEnviron env;
        Tables tables(env);
        ByteSource source(env, Bytes(segment.begin(), segment.begin() + cut));
        const auto parse = [&] { tables.ParseTablesIncremental(&source, nullptr, true, true); };
        // Code 0 occurs for a checksum box cut in its content, from byte 20 on: the parse succeeds
        // and leaves only a warning.
        if (outcome.code != 0) {
          EXPECT_TRUE(Raises(outcome.code, outcome.reason, parse));
        } else {
          EXPECT_TRUE(ExceptionStack(env).Run(parse));
        }
        EXPECT_EQ(env.warnings, outcome.warning ? std::vector<std::string>{outcome.warning}
                                                : std::vector<std::string>{});
      }
    }
  }
}

}  // namespace
}  // namespace vorkel::test
