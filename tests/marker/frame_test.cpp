/*
 * Exercises frame and scan set-up, marker input and output, the splitting of lines into planes,
 * and the order of release, against an image kept in a test environment. Most tests take the frame
 * that the fixture's image installs; others build a Frame directly on the image and its tables,
 * where a coding mode may be refused at the end of set-up and the scan still be inspected. Byte
 * streams go through ByteSink and ByteSource, so expected markers are compared as hex. The last
 * test needs no image: it looks up mangled names in the running process.
 */
#include "vorkel/marker/frame.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/picture.hpp"
#include "support/segments.hpp"
#include "support/testenviron.hpp"
#include "vorkel/coding/huffmancodes.hpp"
#include "vorkel/control/blockbitmaprequester.hpp"
#include "vorkel/marker/component.hpp"
#include "vorkel/marker/scan.hpp"

namespace vorkel::test {
namespace {

struct Frames : testing::Test {
  // Gives every component width 20, height 9 and 8 bit precision. The image owns the returned
  // frame, so the reference must not outlive the fixture.
  Frame& Install(uint8_t depth, const uint8_t* sub_x = nullptr, const JPG_TagItem* tags = nullptr) {
    uint32_t widths[] = {20, 20, 20};
    image.InstallDefaultParameters(widths, 9, depth, 8, LSNearLossless, 0, false, true, sub_x,
                                   nullptr, 0, tags);
    return *image.FirstFrameOf();
  }

  // Must stay ahead of the image, which is constructed with it: members are destroyed in reverse
  // order, so the environment is still there when the image goes.
  TestEnviron env;
  Image image{env};
};

// The expected factors fit a common multiple of 6 divided by 2, 3, 1 and 1, giving 3, 2, 6, 6. The
// zero and the 4 behind it both count as 1; had the 4 taken part, the multiple would be 12.
TEST_F(Frames, SamplingFactorsComeFromTheCommonMultiple) {
  const uint8_t sub_x[] = {2, 3, 0, 4};
  const Frame& frame = Install(4, sub_x);
  Bytes factors;
  for (uint8_t c = 0; c < 4; ++c) factors.push_back(frame.ComponentOf(c)->MCUWidthOf());
  EXPECT_EQ(factors, (Bytes{3, 2, 6, 6}));
}

TEST_F(Frames, ScanHeaderHasOffsetsFromTheSecondPlaneOn) {
  const JPG_TagItem tags[] = {{LutTagScanNear, 200}, {TagListEnd, 0}};
  Frame& frame = Install(1, nullptr, tags);
  Scan& scan = *frame.CurrentScanOf();
  ByteSink sink(env);
  // With the plane index still at its initial value the header is the single byte C8, which is
  // 200.
  scan.WriteMarker(&sink);
  // From here on the header also carries 256 signed offsets, one byte each. Only the last is set,
  // so 255 zeros precede 80, the two's complement of -128. The trailer then adds a DNL segment:
  // marker FFDC, length 4, height 9.
  frame.setPlaneIdx(2);
  scan.setPelOffsetOf(255, -128);
  scan.WriteMarker(&sink);
  frame.WriteTrailer(&sink);
  EXPECT_EQ(sink.Written(), Hex("C8 C8") + Bytes(255) + Hex("80  FFDC 0004 0009"));

  // Both sources start with the scan's near value. The first has all 256 offsets behind it, of
  // which FF reads as -1; the second has only 100 and ends inside them. The frame still has plane
  // index 2, without which no offsets would be expected.
  ByteSource header(env, Hex("01 FF") + Bytes(255)), cut(env, Bytes(101));
  frame.AttachScan()->ParseMarker(&header);
  EXPECT_EQ(frame.CurrentScanOf()->PelOffsetOf(0), -1);
  EXPECT_TRUE(Raises(ErrorMalformedStream, "SOS marker run out of data",
                     [&] { frame.AttachScan()->ParseMarker(&cut); }));
}

TEST_F(Frames, PlanePredictionFindsAConstantStepAndIsUndone) {
  const JPG_TagItem tags[] = {{LutTagPlaneNumber, 2}, {TagListEnd, 0}};
  Frame& frame = Install(1, nullptr, tags);
  Picture source({20}, 9), result = source;
  // Even columns fall into plane 0 and odd ones into plane 1, so each sample of plane 1 is exactly
  // 30 above its partner in plane 0. The largest value is 89 + 30 = 119, well within 8 bits.
  for (uint32_t i = 0; i < 20 * 9; ++i)
    source.Set(0, i % 20, i / 20, static_cast<int>(i / 2 + i % 2 * 30));
  source.EncodeInto(image);
  image.SetPlaneBuffer();
  // Plane 0 has to be loaded and copied to the reference before plane 1 is loaded, as the offsets
  // and the prediction relate the current plane to that reference.
  frame.GetPlanePel(0);
  frame.CopyRec2Ref_all();
  frame.GetPlanePel(1);
  frame.OptimizePelOffset();
  EXPECT_EQ(frame.CurrentScanOf()->PelOffsetOf(25), 0)
      << "the local trend has taken the whole step";

  // Writes the current plane back as plane 1, decodes the whole image into result and returns one
  // sample. Column x of plane 1 is column 2x + 1 of the picture.
  const auto second_plane_at = [&](uint32_t x, uint32_t y) {
    frame.SetPlanePel(1);
    image.CreateFrameBuffer(nullptr, LSNearLossless)->SettingLutWidth();
    result.DecodeFrom(image);
    return result.At(0, 2 * x + 1, y);
  };
  frame.InterPred();
  // Picture column 9, row 4 is i = 89, with value 44 + 30 = 74; its partner at i = 88 is 44. Their
  // difference of 30 is stored around the midpoint 128.
  EXPECT_EQ(second_plane_at(4, 4), 128 + 30);
  frame.InterRecon();
  // Called for its side effect of refreshing result, which the comparison below then covers in
  // full.
  second_plane_at(0, 0);
  EXPECT_EQ(result.MaxDifference(source), 0);
}

TEST_F(Frames, PlanesGrowWhenTheirNumberIsLowered) {
  Frame& frame = Install(3);
  image.SetPlaneBuffer();
  // A single plane takes the full line of 20 samples, so buffers made earlier for a larger number
  // of planes have to grow before the plane is loaded. An exception in any of these steps fails
  // the test.
  image.setPlaneNum(1);
  frame.SettingChannelWidth(true);
  frame.GetPlanePel(0);
  frame.CopyRec2Ref_all();
  image.setPlaneNum(5);
  // Plane indices count from zero: 4 is the last of five planes, and 5 is the first to be refused.
  frame.SetPlanePel(4);
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { frame.SetPlanePel(5); }));
}

TEST_F(Frames, ProgressiveScriptsAreCheckedThoughNoCoderTakesThem) {
  // In turn: a DC scan that also takes AC coefficients, a band that ends before it starts, a band
  // past coefficient 63, and a refinement that skips a bit, as the low bit is left at 0 and the
  // high one must then be 1. The last script is valid, so it gets as far as the choice of a coder
  // and fails there.
  const std::tuple<int, int, int, int32_t> cases[] = {{0, 5, 0, ErrorInvalidRequest},
                                                      {6, 5, 0, ErrorInvalidRequest},
                                                      {1, 64, 0, ErrorOutOfRange},
                                                      {1, 63, 2, ErrorInvalidRequest},
                                                      {1, 63, 1, ErrorUnsupportedFeature}};
  for (const auto& [start, stop, high_bit, code] : cases) {
    const JPG_TagItem scan[] = {{ScanTagSpectralStart, start},
                                {ScanTagSpectralStop, stop},
                                {ScanTagApproxHigh, high_bit},
                                {TagListEnd, 0}};
    const JPG_TagItem tags[] = {{ScanTagParameters, scan}, {TagListEnd, 0}};
    uint32_t widths[] = {20, 20, 20};
    Frame frame(&image, image.TablesOf(), HuffmanProgressive);
    EXPECT_TRUE(Raises(code, [&] {
      frame.InstallDefaultParameters(widths, 9, 3, 8, false, nullptr, nullptr, 0, tags);
    }));
  }
}

TEST_F(Frames, ScansCodeWithTheirOwnTablesAndDecodeWithThoseOfTheFrame) {
  uint32_t widths[] = {20, 20, 20};
  Frame frame(&image, image.TablesOf(), HuffmanBaseline);
  // The error comes after the scan has been created, which is why the scan can be used below.
  EXPECT_TRUE(Raises(ErrorUnsupportedFeature, [&] {
    frame.InstallDefaultParameters(widths, 9, 3, 8, false, nullptr, nullptr, 0, nullptr);
  }));
  frame.ResetToFirstScan();
  Scan& scan = *frame.CurrentScanOf();
  // No statistics were collected for AC, so the default tables apply. Symbol 0, the end of block,
  // takes 4 bits in the luminance table and 2 in the chrominance table of the JPEG standard.
  EXPECT_EQ(std::pair(scan.ACHuffmanCoderOf(0)->LengthOf(0), scan.ACHuffmanCoderOf(1)->LengthOf(0)),
            (std::pair<uint8_t, uint8_t>(4, 2)));
  // Components 1 and 2 share a table: a symbol counted for component 2 shapes the coder of
  // component 1. As the only symbol seen, 7 gets a code of one bit.
  scan.DCHuffmanStatisticsOf(2)->Put(7);
  EXPECT_EQ(scan.DCHuffmanCoderOf(1)->LengthOf(7), 1);
  // Decoders are looked up in the frame's tables, which hold no DC table until the written segment
  // is parsed into them below.
  EXPECT_TRUE(Raises(ErrorNotDefined, [&] { scan.DCHuffmanDecoderOf(1); }));

  ByteSink sink(env);
  scan.WriteMarker(&sink);
  Bytes segment = sink.Written();
  segment.pop_back();  // the scan's own header
  Parse(*image.TablesOf(), segment);
  // The single symbol has the one-bit code 0, so a lookup of zero bits finds it.
  EXPECT_EQ(scan.DCHuffmanDecoderOf(1)->Lookup(0).symbol, 7);
  EXPECT_EQ(scan.DCConditionerOf(0), nullptr);
}

TEST_F(Frames, RefusedLutSettingsChangeNothing) {
  Frame frame(&image, image.TablesOf(), LSNearLossless);
  uint32_t widths[] = {20, 30, 40}, wide[] = {20, UINT32_MAX - 261, 40};
  // Two planes: the third entry of a row is not in use, and may be anything.
  uint8_t used[3][kMaxPlanes] = {{1, 2, 9, 0, 0}, {3, 3, 3, 3, 3}, {5, 5, 5, 5, 5}};
  frame.SettingDefaultMarker(widths, 9, 8, 2, used, 3);
  // Takes in every setting the refused calls try to change. The height matters most, since each of
  // them passes 10 in place of 9 and a partial update would show.
  const auto settings = [&] {
    return std::tuple(frame.PlaneNumOf(), frame.DepthOf(), frame.LutWidthOf(0),
                      frame.getParalNumber(0, 0), frame.getParalNumber(1, 1), frame.HeightOf(),
                      frame.PrecisionOf());
  };
  const auto before = settings();

  // The rows are LUTs and the columns planes. The 6 counts only with three LUTs and at least three
  // planes, just as the 9 above counts only once a third plane is in use.
  uint8_t fours[3][kMaxPlanes] = {{4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}, {4, 4, 6, 4, 4}};
  uint32_t* const same = widths;
  const std::tuple<uint32_t*, uint8_t, uint8_t, uint8_t(*)[kMaxPlanes], uint8_t, const char*>
      cases[] = {{same, 8, 3, used, 1, "the number of parallel sub-streams must be at most 5"},
                 {same, 8, 3, fours, 3, "the number of parallel sub-streams must be at most 5"},
                 {same, 8, 6, fours, 1, "the number of planes must be between 1 and 5"},
                 {same, 8, 0, fours, 1, "the number of planes must be between 1 and 5"},
                 {same, 8, 2, fours, 4, "the LUT depth must be between 1 and 3"},
                 {same, 8, 2, fours, 0, "the LUT depth must be between 1 and 3"},
                 {same, 32, 2, fours, 1, "the precision must be below 32"},
                 {wide, 8, 2, fours, 2, "the LUT width leaves no room to pad its lines"}};
  for (const auto& [lut_widths, precision, planes, paral, depth, reason] : cases) {
    SCOPED_TRACE(reason);
    EXPECT_TRUE(Raises(ErrorOutOfRange, reason,
                       [&, lut_widths = lut_widths, precision = precision, planes = planes,
                        paral = paral, depth = depth] {
                         frame.SettingDefaultMarker(lut_widths, 10, precision, planes, paral,
                                                    depth);
                       }));
    EXPECT_EQ(settings(), before);
  }
}

// No bound of a frame header holds here: the sizes, the precision and the counts are stored as
// they come, and the widths of the planes follow from them.
TEST_F(Frames, LutSettingsBeyondAFrameHeaderAreStored) {
  uint32_t widths[] = {70000, 30, 90000};
  uint8_t paral[3][kMaxPlanes] = {{0, 1, 2, 3, 4}, {5, 5, 5, 5, 5}, {1, 0, 1, 0, 1}};
  for (const uint8_t precision : {uint8_t{0}, uint8_t{18}, uint8_t{31}}) {
    SCOPED_TRACE(precision);
    Frame frame(&image, image.TablesOf(), LSNearLossless);
    frame.SettingDefaultMarker(widths, 70000, precision, 2, paral, 3);
    // Called without a source, this builds the components from the stored settings; it has to
    // follow SettingDefaultMarker and precede the two width calculations.
    frame.ParseMarker(nullptr);
    frame.SettingChannelWidth(true);
    frame.SettingPlaneWidth();
    // The frame width is that of the widest LUT divided among the planes: 90000 / 2 = 45000.
    EXPECT_EQ(std::tuple(frame.PrecisionOf(), frame.ComponentOf(2)->IndexOf(), frame.HeightOf(),
                         frame.LutWidthOf(0), frame.MaxLutWidthOf(), frame.WidthOf()),
              std::tuple(precision, 2, 70000u, 70000u, 90000u, 45000u));
    // The getter takes the plane first and the LUT second, the reverse of the array: (1, 2) reads
    // paral[2][1], which is 0. Plane 4 keeps its count of 4 although two planes are in use.
    EXPECT_EQ(std::tuple(frame.getParalNumber(0, 0), frame.getParalNumber(4, 0),
                         frame.getParalNumber(1, 2)),
              std::tuple(0, 4, 0));
  }
}

TEST_F(Frames, ReleaseComponentsThenScansThenTheResidualHelper) {
  Parse(*image.TablesOf(), WholeBox("RESI", {0}));
  auto* frame = new (env) Frame(&image, image.TablesOf(), HuffmanSequential);
  uint32_t widths[] = {20, 20, 20};
  EXPECT_TRUE(Raises(ErrorUnsupportedFeature, [&] {  // its scan gets no coder, but stays
    frame->InstallDefaultParameters(widths, 9, 3, 8, false, nullptr, nullptr, 0, nullptr);
  }));
  frame->AttachScan();
  BlockBitmapRequester requester(frame);
  frame->ExtendImageBuffer(&requester, frame);
  // Allocations are numbered from zero, so this is the number of the latest one, the helper made
  // by ExtendImageBuffer. It must be read before anything else allocates.
  const size_t helper = env.allocations - 1;

  std::vector<size_t> blocks;
  for (uint8_t c = 0; c < 3; ++c) blocks.push_back(env.NumberOf(frame->ComponentOf(c)));
  frame->ResetToFirstScan();
  for (Scan* scan = frame->CurrentScanOf(); scan; scan = scan->NextOf())
    blocks.push_back(env.NumberOf(scan));
  blocks.push_back(helper);
  // Three components, two scans and the helper, listed in the order in which they must be
  // released.
  ASSERT_EQ(blocks.size(), 6u);
  env.released.clear();
  delete frame;
  std::vector<int> order;
  for (const size_t block : blocks) order.push_back(env.ReleasedAt(block));
  // A check of the first position is enough: in a sorted list no later one can be lower.
  EXPECT_GE(order.front(), 0);
  EXPECT_TRUE(std::ranges::is_sorted(order)) << testing::PrintToString(order);
}

TEST_F(Frames, EncoderSetUpTakesItsStepsInOrder) {
  uint32_t wide[] = {70000, 20, 20};
  Frame unset(&image, image.TablesOf(), LSNearLossless);
  // The component count of 0 is passed along with the width of 70000, yet the error names the
  // dimensions, so these are checked first.
  EXPECT_TRUE(Raises(ErrorOutOfRange, "image dimensions must be < 65536", [&] {
    unset.InstallDefaultParameters(wide, 9, 0, 8, false, nullptr, nullptr, 0, nullptr);
  }));

  // One component has no others to make chroma scans of: it gets a scan of all components.
  for (const int start : {0, 1}) {
    SCOPED_TRACE(start);
    const JPG_TagItem scan_tags[] = {{ScanTagChromaScans, 1},
                                     {ScanTagSpectralStart, start},
                                     {ScanTagSpectralStop, start ? 63 : 0},
                                     {TagListEnd, 0}};
    const JPG_TagItem tags[] = {{ScanTagParameters, scan_tags}, {TagListEnd, 0}};
    uint32_t widths[] = {20};
    Frame frame(&image, image.TablesOf(), HuffmanProgressive);
    EXPECT_TRUE(Raises(ErrorUnsupportedFeature,
                       "sorry, the coding mode in the codestream is currently not supported", [&] {
                         frame.InstallDefaultParameters(widths, 9, 1, 8, false, nullptr, nullptr, 0,
                                                        tags);
                       }));
    frame.ResetToFirstScan();
    ASSERT_NE(frame.CurrentScanOf(), nullptr);
    EXPECT_EQ(frame.CurrentScanOf()->ComponentOf(0)->IndexOf(), 0);
  }
}

TEST_F(Frames, EveryChannelHasItsPixelsPerCycleButOnlyThoseInUseCountTowardsTheMost) {
  const JPG_TagItem tags[] = {
      {LutTagPixelPerCycle + 0, 3}, {LutTagPixelPerCycle + 2, 9}, {TagListEnd, 0}};
  // Channel 1 has no tag and gets 2. The 9 of channel 2 is stored, but with two components the
  // maximum is taken over 3 and 2.
  const Frame& frame = Install(2, nullptr, tags);
  EXPECT_EQ((std::vector<int>{frame.getPixelPerCycle(0), frame.getPixelPerCycle(1),
                              frame.getPixelPerCycle(2), frame.getMaxPixelPerCycle()}),
            (std::vector<int>{3, 2, 9, 3}));
}

TEST_F(Frames, ScanSettingsAreInstalledOnce) {
  const JPG_TagItem first[] = {{LutTagScanNear, 200}, {TagListEnd, 0}},
                    second[] = {{LutTagScanNear, 7}, {TagListEnd, 0}};
  Scan& scan = *Install(1, nullptr, first).CurrentScanOf();
  EXPECT_TRUE(Raises(ErrorAlreadyDefined, "Settings are already installed and active",
                     [&] { scan.InstallDefaults(2, 0, second); }));
  // The refused call must leave both the component count at 1 and the near value at 200, not 7.
  ByteSink sink(env);
  scan.WriteMarker(&sink);
  EXPECT_EQ(std::pair(scan.ComponentsInScan(), sink.Written()), std::pair(uint8_t{1}, Hex("C8")));
}

TEST_F(Frames, TrailerTellsWhetherAScanFollows) {
  Frame& frame = Install(1);
  // In turn: a fill byte before SOS, which is skipped silently; EOI; a stray restart marker,
  // skipped with a warning; the end of the data; and a frame marker, which ends the image with a
  // warning.
  for (const auto& [bytes, more, warnings] : {std::tuple{"FF FFDA", true, 0u},
                                              {"FFD9", false, 0u},
                                              {"FFD3 FFDA", true, 1u},
                                              {"", false, 1u},
                                              {"FFC5", false, 1u}}) {
    env.warnings.clear();
    ByteSource source(env, Hex(bytes));
    EXPECT_EQ(frame.ParseTrailer(&source), more) << bytes;
    EXPECT_EQ(env.warnings.size(), warnings) << bytes;
  }
  // The height is already 9 from the installation, so another one cannot be posted.
  EXPECT_TRUE(Raises(ErrorMalformedStream, [&] { frame.PostImageHeight(10); }));
}

// A host built against the declared interface links to these names: the widths, sub-stream counts
// and output paths are writable arrays there, and a plane count is a byte.
TEST(Exports, FramesAndImagesCarryTheDeclaredParameterTypes) {
  // The mangled names encode the parameter types, so a changed const, integer size or array bound
  // gives another symbol and the lookup returns null. A5_h, for one, ties the sub-stream table to
  // rows of five bytes. Return types are not encoded for these functions, so a change there goes
  // unnoticed.
  const std::pair<const char*, const char*> names[] = {
      {"_ZN6vorkel5Frame20SettingDefaultMarkerEPjjhhPA5_hh",
       "Frame::SettingDefaultMarker(unsigned int*, unsigned int, unsigned char, unsigned char, "
       "unsigned char (*)[5], unsigned char)"},
      {"_ZN6vorkel5Frame11setPlaneNumEh", "Frame::setPlaneNum(unsigned char)"},
      {"_ZN6vorkel5Frame8writeLutEPPKc", "Frame::writeLut(const char**)"},
      {"_ZN6vorkel5Image8writeLutEPPKc", "Image::writeLut(const char**)"},
      {"_ZN6vorkel5Frame24InstallDefaultParametersEPjjhhbPKhS3_jPKNS_11JPG_TagItemE",
       "Frame::InstallDefaultParameters(unsigned int*, unsigned int, unsigned char, unsigned char, "
       "bool, const unsigned char*, const unsigned char*, unsigned int, const JPG_TagItem*)"},
      {"_ZN6vorkel5Image24InstallDefaultParametersEPjjhhNS_8ScanTypeEhbbPKhS4_jPKNS_11JPG_"
       "TagItemE",
       "Image::InstallDefaultParameters(unsigned int*, unsigned int, unsigned char, unsigned char, "
       "ScanType, unsigned char, bool, bool, const unsigned char*, const unsigned char*, unsigned "
       "int, const JPG_TagItem*)"}};
  for (const auto& [name, declaration] : names) {
    SCOPED_TRACE(declaration);
    // RTLD_DEFAULT searches the symbols visible to the whole process, so the functions must be
    // exported dynamically, not merely linked in.
    EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr);
  }
}

}  // namespace
}  // namespace vorkel::test
