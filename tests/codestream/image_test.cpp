/*
 * Tests how an image ties its residual image, alpha channel, checksum, frames and tables together
 * on the way into and out of a codestream. Most tests fill the tables by parsing prepared
 * segments, install either encoder parameters or decoder tags, and then drive the image through
 * header, frames and trailer. The order of those steps matters: children are made after their
 * owner has its parameters, and the trailer comes after the last frame. An instrumented
 * environment numbers the blocks that are allocated and records warnings, so the tests can also
 * check lifetimes and release order. The remaining tests cover refused settings, marker
 * classification, row byte counts and region requests.
 */
#include "vorkel/codestream/image.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/picture.hpp"
#include "support/segments.hpp"
#include "support/testenviron.hpp"
#include "vorkel/io/checksum.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/scan.hpp"

namespace vorkel::test {
namespace {

// Supplies one image per test, which Install sets up for encoding and SetUpDecoding for decoding.
// Both use a size of 20 by 10, the figures that the geometry and rectangle checks expect.
struct Images : testing::Test {
  // Gives back its target, so that a child can be created, installed and bound to a reference in
  // one expression.
  static Image& Install(Image& target, ScanType type, uint8_t depth, uint8_t precision = 8,
                        uint8_t levels = 0) {
    uint32_t widths[] = {20, 20, 20};
    target.InstallDefaultParameters(widths, 10, depth, precision, type, levels, false, false,
                                    nullptr, nullptr, 0, nullptr);
    return target;
  }

  // The stream matters for HierarchicalDHP, where it has to supply the frame marker of the first
  // level; the other types used here get by with an empty one. A repeated call on the same image
  // keeps the frames it has, which is how a test adds a level.
  Frame* SetUpDecoding(ScanType type, const Bytes& stream = {}) {
    const JPG_TagItem tags[] = {{LutTagDepth, 3},   {LutTagHeight, 10}, {LutTagWidth0, 20},
                                {LutTagWidth1, 20}, {LutTagWidth2, 20}, {TagListEnd, 0}};
    image.InstallDefaultCfg(tags);
    ByteSource source(env, stream);
    return image.CreateFrameBuffer(&source, type);
  }

  // Declared in front of the image that is built on it, so it is constructed first and destroyed
  // last.
  TestEnviron env;
  Image image{env};
};

TEST_F(Images, WriteChildrenAndTheChecksumInFrontOfTheScans) {
  const Bytes specs = WholeBox("SPEC", SubBox("OCON", Hex("020000")));
  // WriteHeader puts these tables out again, so the expected stream repeats the same bytes right
  // after FFD8.
  Parse(*image.TablesOf(), FlatSteps(1) + specs);
  Install(image, HuffmanProgressive, 3);
  Image& residual = Install(*image.CreateResidualImage(), HuffmanResidualProgressive, 3);
  Image& alpha = Install(*image.CreateAlphaChannel(), LSNearLossless, 1);

  ByteSink sink(env);
  image.WriteHeader(&sink);
  std::vector<Image*> order;
  // NextFrame moves on to the next image and gives null after the last, so the body has to run
  // once before the first call. The frames come in the order alpha, residual, main image.
  do {
    order.push_back(image.StartWriteFrame(&sink)->ImageOf());
    const auto scan = static_cast<uint8_t>(0xA0 + order.size());
    // The stream has to be asked for again for each frame, as it belongs to the image whose turn
    // it is: A1 ends up inside the ALFA box, A2 inside RESI and A3 in the main stream.
    image.OutputStreamOf(&sink)->Put(scan);
    // The children's bytes stay out of the sum. One update with A3 gives 0000A3A3, just as one
    // update with A1 gives 0000A1A1 in the side channel test below; A1 and A2 would have changed
    // it.
    if (Checksum* checksum = image.ChecksumOf()) checksum->Update(scan);
  } while (image.NextFrame());
  image.WriteTrailer(&sink);

  EXPECT_EQ(order, (std::vector{&alpha, &residual, &image}));
  // The boxes stand in front of A3 although the checksum is known only after that byte was put.
  // The main scan is therefore held back until WriteTrailer has written the boxes.
  EXPECT_EQ(sink.Written(), Hex("FFD8") + FlatSteps(1) + specs +
                                WholeBox("ALFA", Hex("FFD8 A1 FFD9")) +
                                WholeBox("RESI", Hex("FFD8 A2 FFD9")) +
                                WholeBox("LCHK", Hex("0000A3A3")) + Hex("A3 FFD9"));
}

// A second child in the same place would leave the first without an owner, and the child of a
// child would be flushed into no stream: both are refused, and the children stay as they were.
TEST_F(Images, ChildrenAreMadeOnceAndOnlyWhereTheyAreWritten) {
  Parse(*image.TablesOf(), FlatSteps(1) + WholeBox("SPEC", SubBox("OCON", Hex("020000"))));
  Install(image, HuffmanProgressive, 3);
  Image& residual = Install(*image.CreateResidualImage(), HuffmanResidualProgressive, 3);
  Image& alpha = Install(*image.CreateAlphaChannel(), LSNearLossless, 1);
  const std::pair<Image*, Image* (Image::*)()> cases[] = {{&image, &Image::CreateResidualImage},
                                                          {&image, &Image::CreateAlphaChannel},
                                                          {&residual, &Image::CreateResidualImage},
                                                          {&residual, &Image::CreateAlphaChannel},
                                                          {&alpha, &Image::CreateAlphaChannel}};
  for (const auto& [owner, create] : cases) {
    // The init-captures copy the structured bindings, which a lambda cannot capture by name before
    // C++20.
    EXPECT_TRUE(
        Raises(ErrorAlreadyDefined, [&, owner = owner, create = create] { (owner->*create)(); }));
  }
  // Measuring visits the images in the same order as writing. Comparing the pointers shows that
  // none of the refused calls replaced or added a child.
  std::vector<Image*> order = {image.StartMeasureFrame()->ImageOf()};
  while (Frame* frame = image.NextFrame()) order.push_back(frame->ImageOf());
  EXPECT_EQ(order, (std::vector{&alpha, &residual, &image}));
}

// The side channel comes with the checksum that writing starts; a trailer written again holds
// one checksum box, as a reader takes at most one.
TEST_F(Images, SideChannelComesWithTheChecksumThatWritingStarts) {
  const Bytes tables = FlatSteps(1) + WholeBox("SPEC", SubBox("OCON", Hex("020000")));
  for (const bool checksum_first : {false, true}) {
    SCOPED_TRACE(checksum_first);
    Image fresh(env);
    Parse(*fresh.TablesOf(), tables);
    Install(fresh, HuffmanProgressive, 3);
    // With a checksum already there, WriteHeader sets up no side channel: A1 goes straight to the
    // sink and no LCHK box is written.
    if (checksum_first) fresh.CreateChecksumWhenNeeded(nullptr);
    ByteSink sink(env), again(env);
    fresh.WriteHeader(&sink);
    fresh.StartWriteFrame(&sink);
    fresh.OutputStreamOf(&sink)->Put(0xA1);
    fresh.ChecksumOf()->Update(0xA1);
    fresh.WriteTrailer(&sink);
    // Writes to a second sink, to show what the image still holds. Held scan data is written out
    // again in full, whereas data that went straight to the first sink is gone and just FFD9
    // remains.
    fresh.WriteTrailer(&again);
    const Bytes trailer =
        checksum_first ? Hex("A1 FFD9") : WholeBox("LCHK", Hex("0000A1A1")) + Hex("A1 FFD9");
    EXPECT_EQ(sink.Written(), Hex("FFD8") + tables + trailer);
    EXPECT_EQ(again.Written(), checksum_first ? Hex("FFD9") : trailer);
  }
}

TEST_F(Images, ParsedAlphaChannelTakesTheGeometryOfItsMaster) {
  // The box holds nothing but a start and an end marker, so the width and height checked below can
  // come only from the master image.
  Parse(*image.TablesOf(), WholeBox("ALFA", Hex("FFD8 FFD9")));
  SetUpDecoding(LSNearLossless);
  ByteSource source(env, Hex("1234 FFD9"));
  // The word 1234 is no marker, so it is skipped with a warning. The result is true even though
  // FFD9 follows, because the alpha channel is still to be decoded.
  ASSERT_TRUE(image.ParseTrailer(&source));
  EXPECT_EQ(env.warnings, std::vector<std::string>{
                              "expecting a marker or marker segment - stream is out of sync"});
  const Frame& alpha = *image.StartParseFrame(&source);
  // The depth is the exception to the inherited geometry: 1 here, where the master has 3.
  EXPECT_EQ(std::tuple(alpha.DepthOf(), alpha.MaxLutWidthOf(), alpha.HeightOf()),
            std::tuple(1, 20u, 10u));
  EXPECT_FALSE(image.ParseTrailer(&source));
  EXPECT_EQ(source.Rest(), Bytes());
}

TEST_F(Images, ChildWithoutItsStartMarkerIsRefused) {
  Parse(*image.TablesOf(), WholeBox("RESI", Hex("FFD9")));
  SetUpDecoding(HuffmanSequential);
  ByteSource source(env, Hex("FFD9"));
  // The box is accepted when the tables are parsed and when the main frame is set up; the missing
  // marker comes to light when the trailer leads on to the residual image.
  EXPECT_TRUE(Raises(ErrorMalformedStream, "Residual codestream is invalid, SOI marker missing.",
                     [&] { image.ParseTrailer(&source); }));
}

TEST_F(Images, HierarchyStartsWithANonDifferentialFrame) {
  EXPECT_TRUE(Raises(ErrorMalformedStream, [&] { SetUpDecoding(HuffmanDiffLossless); }));
  // FFC7 is the marker of HuffmanDiffLossless, so the first level would be a difference with
  // nothing to add it to.
  EXPECT_TRUE(Raises(ErrorMalformedStream, [&] { SetUpDecoding(HierarchicalDHP, Hex("FFC7")); }));
  // The frame that comes back is the first level, with the type that FFC3 names, and not the main
  // frame of the DHP marker. The two refusals before it leave the image usable.
  Frame* first = SetUpDecoding(HierarchicalDHP, Hex("FFC3"));
  EXPECT_EQ(first->ScanTypeOf(), HuffmanLossless);
  const Frame* second = SetUpDecoding(HuffmanDiffLossless);
  EXPECT_EQ(first->NextOf(), second);
  EXPECT_EQ(second->MaxLutWidthOf(), 20u);
  // A second start of the pyramid would drop the levels it has.
  EXPECT_TRUE(Raises(ErrorMalformedStream, "found a double DHP marker in a hierarchical scan",
                     [&] { SetUpDecoding(HierarchicalDHP, Hex("FFC3")); }));
  // The refused start must leave the chain as it was, with the first level still followed by the
  // second.
  EXPECT_EQ(image.FirstFrameOf(), first);
  EXPECT_EQ(first->NextOf(), second);
}

TEST_F(Images, MainFrameOfAPyramidHasPlaneBuffers) {
  // The refusal comes after the main frame was made, so the image is left with a main frame and no
  // level, which is the state this test needs.
  EXPECT_TRUE(Raises(ErrorMalformedStream, [&] { SetUpDecoding(HierarchicalDHP, Hex("FFC7")); }));
  Frame& main = *image.FirstFrameOf();  // no level has been set up
  ByteSource header(env, {0});
  // The first call gives no scan and raises nothing; the coding mode is refused on the second
  // call.
  EXPECT_EQ(main.StartParseScan(&header, nullptr), nullptr);
  EXPECT_TRUE(Raises(ErrorUnsupportedFeature,
                     "sorry, the coding mode in the codestream is currently not supported",
                     [&] { main.StartParseScan(&header, nullptr); }));
}

TEST_F(Images, SettingsBeyondEightBitsAreRefusedNotWrapped) {
  // Cut to eight bits, the values would pass as ordinary settings: 259 as 3, 261 as 5, 257 as 1
  // and 264 as 8.
  for (const auto& [tag, value] : {std::pair{LutTagDepth, 259},
                                   {LutTagPlaneNumber, 261},
                                   {LutTagParal + 1, 257},
                                   {LutTagPrecision, 264}}) {
    SCOPED_TRACE(value);
    // The tag under test stands first. In the case of the depth, the valid 1 behind it does not
    // make up for the 259.
    const JPG_TagItem tags[] = {
        {tag, value}, {LutTagDepth, 1}, {LutTagHeight, 10}, {LutTagWidth0, 20}, {TagListEnd, 0}};
    Image fresh(env);
    fresh.InstallDefaultCfg(tags);
    // InstallDefaultCfg takes the tags without complaint; the range check comes when the frame is
    // started.
    EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { fresh.StartParseFrame(nullptr); }));
  }
}

// A DNL marker gives a frame without a height its height once; the same height again is only
// a warning, another one an error.
TEST_F(Images, FrameTakesItsHeightFromTheFirstDNLMarker) {
  const JPG_TagItem tags[] = {{LutTagDepth, 1}, {LutTagWidth0, 20}, {TagListEnd, 0}};
  image.InstallDefaultCfg(tags);
  Frame& frame = *image.StartParseFrame(nullptr);
  frame.PostImageHeight(2790);
  EXPECT_EQ(std::pair(frame.HeightOf(), env.warnings.size()), std::pair(2790u, size_t{0}));
  frame.PostImageHeight(2790);
  EXPECT_EQ(env.warnings,
            std::vector<std::string>{
                "found a double DNL marker for a frame, frame size is known already"});
  EXPECT_TRUE(
      Raises(ErrorMalformedStream,
             "found a double DNL marker for a frame, indicating an inconsistent frame height",
             [&] { frame.PostImageHeight(2000); }));
  // The image reports the height that was posted to its frame, and the refused 2000 has not
  // replaced it.
  EXPECT_EQ(image.HeightOf(), 2790u);
}

TEST_F(Images, FrameMarkersNameTheirProcess) {
  for (const auto& [marker, type] : {std::pair{0xFFC0, HuffmanBaseline},
                                     {0xFFC7, HuffmanDiffLossless},
                                     {0xFFDE, HierarchicalDHP},
                                     {0xFFCF, ArithDiffLossless},
                                     {0xFFB9, ArithResidual},
                                     {0xFFB3, HuffmanResidualB3},
                                     {0xFFF7, LSNearLossless}}) {
    EXPECT_EQ(image.FrameMarkerToScanType(marker), type) << marker;
  }
  // FFC4 and FFC8 lie among the frame markers by number, but stand for Huffman tables and a
  // reserved extension, so a plain range check would let them through. The value -1 stands for the
  // end of the stream.
  for (const auto& [marker, reason] :
       {std::pair{0xFFD9, "unexpected EOI, expected a frame header"},
        {-1, "unexpected EOF while parsing the image"},
        {0xFFC4, "unexpected marker while parsing the image, decoder out of sync"},
        {0xFFC8, "unexpected marker while parsing the image, decoder out of sync"}}) {
    // A plain copy, since the lambda cannot capture a structured binding before C++20.
    const int32_t word = marker;
    EXPECT_TRUE(Raises(ErrorMalformedStream, reason, [&] { image.FrameMarkerToScanType(word); }))
        << word;
  }
  std::vector<int> differential;
  for (int type = 0; type <= LSNearLossless; ++type) {
    if (Image::isDifferentialType(static_cast<ScanType>(type))) differential.push_back(type);
  }
  // The numbers are enum values, so a type inserted in front of any of them shifts this list.
  EXPECT_EQ(differential, (std::vector{4, 5, 6, 11, 12, 13}));
}

TEST_F(Images, ReleaseTheirPartsInTheirOrder) {
  auto* owner = new (env) Image(env);
  Parse(*owner->TablesOf(), FlatSteps(1) + WholeBox("SPEC", SubBox("OCON", Hex("020000"))));
  Install(*owner, HuffmanProgressive, 3);
  Image& residual = Install(*owner->CreateResidualImage(), HuffmanResidualProgressive, 3);
  Image& alpha = Install(*owner->CreateAlphaChannel(), LSNearLossless, 1);
  ByteSink sink(env);
  owner->WriteHeader(&sink);
  do owner->StartWriteFrame(&sink);
  while (owner->NextFrame());
  owner->WriteTrailer(&sink);

  // The block numbers have to be looked up while the objects are alive, since the pointers are
  // gone after the delete. They are listed in the order of release that is expected: alpha
  // channel, residual image, then the owner's own parts, with each child's tables in front of the
  // child.
  const std::vector<size_t> blocks = {
      env.NumberOf(alpha.TablesOf()),     env.NumberOf(&alpha),
      env.NumberOf(residual.TablesOf()),  env.NumberOf(&residual),
      env.NumberOf(owner->TablesOf()),    env.NumberOf(owner->ChecksumOf()),
      env.NumberOf(owner->FirstFrameOf())};
  env.released.clear();
  delete owner;
  std::vector<int> order;
  for (const size_t block : blocks) order.push_back(env.ReleasedAt(block));
  // A block that was not released reads as -1. With the first position at least 0 and the
  // positions ascending, all of the blocks must have been released.
  EXPECT_GE(order.front(), 0);
  EXPECT_TRUE(std::ranges::is_sorted(order)) << testing::PrintToString(order);
}

// A table of row counts for each sub-stream, channel and plane, made when it is first written, and
// the row totals, made when a row is first tested; given back totals first, then the tables by
// sub-stream, channel and plane.
TEST_F(Images, KeepTheRowBytesOfEachSubStreamChannelAndPlaneApart) {
  auto* owner = new (env) Image(env);
  uint32_t widths[] = {20, 20};
  owner->InstallDefaultParameters(widths, 6, 2, 8, LSNearLossless, 0, false, false, nullptr,
                                  nullptr, 0, nullptr);
  // Blocks are numbered by allocation, so this is the number of the next one, and what the image
  // made before stays out of the checks.
  const size_t first = env.sizes.size();
  owner->setLineByteSize(0, 1, 10);  // sub-stream 1, channel 0, plane 0
  // Row 5 is the last of the six, and it goes into the table that the call before has made.
  owner->setLineByteSize(5, 1, 20);
  owner->FirstFrameOf()->NextScan();
  owner->setPlaneIdx(3);
  owner->setLineByteSize(2, 4, 30);  // sub-stream 4, channel 1, plane 3
  owner->setLineByteSize(2, 0, 40);  // sub-stream 0, channel 1, plane 3
  // The first test of a row makes the totals, the fourth and last of the new blocks.
  EXPECT_TRUE(owner->TestLineByte(2, 0));
  // Three tables and the totals, each with one 32-bit count for each of the 6 rows, so 24 bytes
  // apiece.
  const std::vector<uint32_t> six_counts(4, 6 * sizeof(int32_t));
  EXPECT_EQ(std::vector<uint32_t>(env.sizes.begin() + static_cast<std::ptrdiff_t>(first),
                                  env.sizes.end()),
            six_counts);

  env.released.clear();
  delete owner;
  std::vector<size_t> released;
  for (const size_t block : env.released) {
    if (block >= first) released.push_back(block - first);
  }
  // Block 3 is the totals. The tables follow by sub-stream and not by age: block 2 for sub-stream
  // 0, block 0 for sub-stream 1, block 1 for sub-stream 4.
  EXPECT_EQ(released, (std::vector<size_t>{3, 2, 0, 1}));
}

TEST_F(Images, RefuseSettingsThatTheirProcessLacks) {
  // The fields are type, depth, precision, levels and the expected reason. The last row is within
  // the limits of depth and precision and fails for its type alone, although SetUpDecoding accepts
  // that same type.
  const std::tuple<ScanType, uint8_t, uint8_t, uint8_t, const char*> cases[] = {
      {LSNearLossless, 1, 8, 1, "JPEG-LS does not support hierarchical coding"},
      {HuffmanDiffLossless, 1, 8, 0, "initial frame type must be non-differential"},
      {LSNearLossless, 5, 8, 0, "image depth must be between 1 and 4"},
      {HuffmanBaseline, 1, 12, 0, "image precision for baseline scan must be 8"},
      {LSNearLossless, 1, 17, 0, "image precision in lossless mode must be between 2 and 16"},
      {HuffmanSequential, 1, 8, 0,
       "sorry, the coding mode in the codestream is currently not supported"}};
  for (const auto& [type, depth, precision, levels, reason] : cases) {
    // A new image for each case, as an image takes its parameters only once.
    Image fresh(env);
    // Compares the text alone and leaves the kind of error open, which differs from the checks
    // made with Raises.
    try {
      Install(fresh, type, depth, precision, levels);
      ADD_FAILURE() << reason;
    } catch (const Exception& error) {
      EXPECT_STREQ(error.ReasonOf(), reason);
    }
  }
  EXPECT_TRUE(Raises(ErrorNotDefined, "no image created or loaded", [&] { image.HeightOf(); }));
  Install(image, LSNearLossless, 4);
  EXPECT_TRUE(Raises(ErrorAlreadyDefined, [&] { Install(image, LSNearLossless, 1); }));
}

TEST_F(Images, RequestsOnlyEverNarrow) {
  Install(image, LSNearLossless, 3);
  const RectangleRequest whole = RequestOf(image);
  // Tags apply one after another and can only shrink the region: the later minimum of 5 does not
  // undo the 10, and the maximum of 200 is cut to the last row, 9.
  const RectangleRequest part = RequestOf(image, {{RegionTagMinX, 10},
                                                  {RegionTagMinX, 5},
                                                  {RegionTagMaxY, 200},
                                                  {RegionTagMinComponent, 1},
                                                  {RegionTagUpsample, 0}});
  EXPECT_EQ(part.RectangleOf(), (RectAngle<int32_t>{10, 0, 19, 9}));
  EXPECT_FALSE(part.wantsColorTransform());
  EXPECT_TRUE(whole.Contains(&part));
  EXPECT_FALSE(part.Contains(&whole));
  // Both ends of a rectangle are inclusive, so 15 to 15 would still be one column wide and 15 to
  // 14 is the first empty case.
  EXPECT_TRUE(Raises(ErrorInvalidRequest, "the requested rectangle is empty", [&] {
    RequestOf(image, Within({15, 0, 14, 9}));
  }));
  // A negative minimum is an error and is not clipped, unlike a maximum beyond the image.
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { RequestOf(image, {{RegionTagMinX, -1}}); }));

  OwnedList<RectangleRequest> queue;
  // The higher priority goes first, and equal ones keep their order of arrival, so 0 stands before
  // 2. Column 1 is asked for twice, with priorities 1 and 3, but appears once in the queue: four
  // requests go in and three remain.
  for (const auto& [priority, x] : {std::pair<int8_t, int>{5, 0}, {1, 1}, {5, 2}, {3, 1}}) {
    auto* request = new (env) RectangleRequest(RequestOf(image, Within({x, 0, x, 0})));
    request->SetPriority(priority);
    request->Enqueue(queue.Head());
  }
  std::vector<int> order;
  for (const RectangleRequest& request : queue) order.push_back(request.RectangleOf().min_x);
  EXPECT_EQ(order, (std::vector{0, 2, 1}));
}

}  // namespace
}  // namespace vorkel::test
