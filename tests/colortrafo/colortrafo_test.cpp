/*
 * Checks the colour transformers and the factory that builds them on single 8 by 8 blocks, without
 * coded data in between. A Factory fixture parses table segments, installs a frame and perhaps a
 * residual frame, and asks the tables for a transformer; other tests construct transformers or a
 * ColorTransformerFactory directly. Samples go from Pixels into Blocks on encoding and back on
 * decoding, and are compared with fixed figures or with the input. The environment counts
 * allocations and records releases for the tests on lifetime.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <set>

#include "support/segments.hpp"
#include "support/testenviron.hpp"
#include "vorkel/boxes/specboxes.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/colortrafo/colortransformerfactory.hpp"
#include "vorkel/colortrafo/lslosslesstrafo.hpp"
#include "vorkel/colortrafo/ycbcrtrafo.hpp"
#include "vorkel/control/pieces.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel::test {
namespace {

// Bounds are inclusive and run left, top, right, bottom. kWhole is a full block away from the
// origin, columns 8 to 15 and rows 16 to 23; kCorner is not empty but holds one pixel.
constexpr RectAngle<int32_t> kWhole = {8, 16, 15, 23}, kCorner = {0, 0, 0, 0};

using Pixel = std::array<int32_t, 3>;

// A block of pixels, interleaved, at an odd address and with its rows running backwards.
struct Pixels {
  // The low three bits of the type give the bytes per sample. With 2 the buffer has 1 + 64 * 4 * 2
  // = 513 bytes, and the spare first byte puts the samples at odd offsets.
  explicit Pixels(int type) : size(type & 7), bytes(1 + 64 * 4 * size) {
    for (uint8_t c = 0; c < 4; ++c) {
      // Row 0 lies in the last eight pixels in memory and the negative row step walks down: with
      // 8-bit samples, component 0 has row 0 at byte 225 and row 7 at byte 1. Code that assumes a
      // positive step would leave the buffer.
      views.At(c) = {8,
                     8,
                     static_cast<int8_t>(4 * size),
                     static_cast<uint8_t>(type),
                     -32 * size,
                     &bytes[1 + (56 * 4 + c) * size]};
    }
  }

  int32_t At(uint8_t c, int i) {
    int32_t value = 0;
    std::memcpy(&value, views.At(c).AddressOf(i % 8, i / 8), size);
    return value;
  }
  void Set(uint8_t c, int i, int32_t value) {
    std::memcpy(views.At(c).AddressOf(i % 8, i / 8), &value, size);
  }
  Pixel First() { return {At(0, 0), At(1, 0), At(2, 0)}; }

  // The generator keeps its default seed, so runs repeat the same samples. Draws cover -20 to max
  // + 20 before clamping, which makes the limits frequent: for max 255, 21 of 296 outcomes fold
  // onto 0 and 21 onto 255.
  void Randomize(int depth, int32_t max) {
    std::minstd_rand random;
    for (int i = 0; i < 64 * depth; ++i) {
      Set(static_cast<uint8_t>(i / 64), i % 64,
          std::clamp(static_cast<int32_t>(random() % (max + 41)) - 20, 0, max));
    }
  }

  int size;
  Bytes bytes;
  Views views;
};

Pixel Encoded(ColorTrafo& trafo, const Pixel& pixel) {
  Pixels pixels(trafo.PixelTypeOf());
  Blocks blocks;
  for (uint8_t c = 0; c < 3; ++c) pixels.Set(c, 0, pixel[c]);
  trafo.RGB2YCbCr(kCorner, pixels.views, blocks);
  return {blocks[0][0], blocks[1][0], blocks[2][0]};
}

// Passes a null residual, so for a transformer with a residual path this also checks what stands
// in when none is given.
Pixel Decoded(ColorTrafo& trafo, const Pixel& values) {
  Pixels pixels(trafo.PixelTypeOf());
  Blocks blocks;
  for (uint8_t c = 0; c < 3; ++c) blocks.At(c)[0] = values[c];
  trafo.YCbCr2RGB(kCorner, pixels.views, blocks, nullptr);
  return pixels.First();
}

// What the factory is asked for.
struct Order {
  uint8_t depth, pixel_type;
  Bytes segments = {};
  uint8_t residual_bits = 0;  // 0 for no residual
  bool keep_coded = false;
};

struct Factory {
  explicit Factory(const Order& wanted) : order(wanted) {
    // The tables are parsed before the frames are installed and before Build asks for a
    // transformer, as the boxes and markers in the segments decide which one is built.
    Parse(*image.TablesOf(), FlatSteps(1) + order.segments);
    Install(image, HuffmanProgressive, 8);
    if (order.residual_bits)
      residual =
          Install(*image.CreateResidualImage(), HuffmanResidualProgressive, order.residual_bits);
  }

  Frame* Install(Image& target, ScanType type, uint8_t precision) const {
    uint32_t widths[] = {8, 8, 8};
    target.InstallDefaultParameters(widths, 8, order.depth, precision, type, 0, false, false,
                                    nullptr, nullptr, 0, nullptr);
    return target.FirstFrameOf();
  }

  ColorTrafo& Build() {
    return *image.TablesOf()->ColorTrafoOf(image.FirstFrameOf(), residual, order.pixel_type, true,
                                           order.keep_coded);
  }

  Order order;
  // Declared before the image, which is built on it and must be destroyed first.
  TestEnviron env;
  Image image{env};
  Frame* residual = nullptr;
};

Bytes Specs(const char* output, const Bytes& more = {}) {
  return WholeBox("SPEC", SubBox("OCON", Hex(output) + Bytes(2)) + more);
}
Bytes LTrafo(uint8_t type) { return SubBox("LTRF", {static_cast<uint8_t>(type << 4)}); }
Bytes RTrafo(uint8_t type) { return SubBox("RTRF", {static_cast<uint8_t>(type << 4)}); }
// The labels are six hex digits, one byte for each of three components. Orderings of 00, 01 and 02
// are accepted, while 010102, which names one component twice, is refused.
Bytes LSMarker(const char* labels) {
  return Segment(0xFFF8,
                 Hex("0D 00FF 03") + Hex(labels) + Hex("82 0001 0001 00 0001 0000 00 0001 0000"));
}

TEST(Factory, BuildsTheInstanceForEachCombinationAndAllOfThemLetExtremesWrap) {
  using U8 = uint8_t;
  using U16 = uint16_t;
  // Type 5 goes with the MTRX box, whose first byte repeats the 5 in its upper bits, before nine
  // 16-bit entries. Without the box, LTrafo(5) is refused with ErrorNotDefined.
  const Bytes free_form =
      LTrafo(5) + SubBox("MTRX", Hex("5D 2000 1000 0000 0000 2000 0000 0000 0000 2000"));
  const std::pair<Order, const std::type_info*> cases[] = {
      {{1, 1}, &typeid(YCbCrTrafo<U8, 1, 0x01, 1, 0>)},
      {{2, 2}, &typeid(YCbCrTrafo<U16, 2, 0x01, 1, 0>)},
      {{3, 1}, &typeid(YCbCrTrafo<U8, 3, 0x01, 2, 0>)},
      {{3, 1, {}, 0, true}, &typeid(YCbCrTrafo<U8, 3, 0x01, 1, 0>)},
      {{4, 1}, &typeid(YCbCrTrafo<U8, 4, 0x01, 1, 0>)},
      {{3, 2, LSMarker("010002")}, &typeid(LSLosslessTrafo<U16, 3>)},
      {{1, 2, Specs("86")}, &typeid(YCbCrTrafo<U16, 1, 0x61, 1, 0>)},
      {{3, 1, Specs("02", free_form)}, &typeid(YCbCrTrafo<U8, 3, 0x41, 2, 0>)},
      {{1, 1, Specs("08"), 8}, &typeid(YCbCrTrafo<U8, 1, 0xC0, 1, 1>)},
      {{2, 2, Specs("86", RTrafo(1)), 12}, &typeid(YCbCrTrafo<U16, 2, 0xE1, 1, 1>)},
      {{3, 1, Specs("0A", RTrafo(1)), 8}, &typeid(YCbCrTrafo<U8, 3, 0xC1, 2, 1>)},
      {{3, 1, Specs("02", LTrafo(1)), 8}, &typeid(YCbCrTrafo<U8, 3, 0xC1, 1, 2>)},
      {{3, 2, Specs("86"), 8}, &typeid(YCbCrTrafo<U16, 3, 0xE1, 2, 2>)},
      {{3, 1, Specs("08", LTrafo(1) + RTrafo(4)), 9}, &typeid(YCbCrTrafo<U8, 3, 0xC0, 1, 4>)},
      {{3, 2, Specs("8C", RTrafo(4)), 17}, &typeid(YCbCrTrafo<U16, 3, 0xE0, 2, 4>)}};
  for (const auto& [order, type] : cases) {
    Factory factory(order);
    ColorTrafo& trafo = factory.Build();
    EXPECT_STREQ(typeid(trafo).name(), type->name());

    Pixels pixels(order.pixel_type);
    pixels.Randomize(4, MaxValueOf(8 * order.pixel_type));
    Blocks base, residual, scratch;
    for (int i = 0; i < 256; ++i) {
      // The patterns repeat after 3 and 5 positions, so 15 consecutive positions bring together
      // the four pairings of largest and smallest value in base and residual.
      base[i / 64][i % 64] = i % 3 ? INT32_MAX : INT32_MIN;
      residual[i / 64][i % 64] = i % 5 < 2 ? INT32_MAX : INT32_MIN;
    }
    // No result is compared: the calls have to return without an exception. Both encoding steps
    // write to scratch, which keeps the extremes in base and residual for decoding, and decoding
    // comes last because it overwrites the samples that the others read.
    trafo.RGB2YCbCr(kWhole, pixels.views, scratch);
    trafo.RGB2Residual(kWhole, pixels.views, base, scratch);
    trafo.YCbCr2RGB(kWhole, pixels.views, base, residual);
  }
}

TEST(Factory, RefusesOtherCombinationsEveryTime) {
  const std::pair<Order, int32_t> cases[] = {
      {{3, PixelTypeFloat}, ErrorInvalidRequest},
      {{1, 1, Specs("42")}, ErrorOutOfRange},
      {{1, 1, Specs("00")}, ErrorInvalidRequest},
      {{3, 1, Specs("02", RTrafo(4)), 9}, ErrorInvalidRequest},
      {{3, 1, Specs("02", SubBox("SPTS", Bytes(2)))}, ErrorUnsupportedFeature},
      {{3, 1, Specs("02", SubBox("LPTS", Hex("7770")))}, ErrorNotDefined},
      {{3, 1, Specs("02", LTrafo(5))}, ErrorNotDefined},
      {{3, 1, LSMarker("010102")}, ErrorInvalidRequest}};
  for (const auto& [order, code] : cases) {
    Factory factory(order);
    // The second try on the same fixture shows that a refusal leaves nothing behind that a later
    // call would return as if it had been built.
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_TRUE(Raises(code, [&] { factory.Build(); })) << testing::PrintToString(order.segments);
    }
  }
}

// A 12-bit frame holds more than 8-bit samples; 8 residual bits on top, more than 16-bit ones.
TEST(Factory, RefusesOutputTooDeepForItsSamplesFromADistinctPlaceForEachDepthAndWidth) {
  constexpr const char* kLossless = "ColorTransformerFactory::BuildLSTransformation";
  constexpr const char* kInteger = "ColorTransformerFactory::BuildRTransformation";
  constexpr const char* kDeeper8 =
      "invalid data type selected for the image, image precision is deeper than 8 bits";
  constexpr const char* kDeeper16 =
      "invalid data type selected for the image, image precision is deeper than 16 bits";
  const struct {
    bool lossless;
    uint8_t depth, pixel_type;
  } cases[] = {{true, 1, PixelTypeU8},   {true, 1, PixelTypeU16},  {true, 3, PixelTypeU8},
               {true, 3, PixelTypeU16},  {false, 1, PixelTypeU8},  {false, 1, PixelTypeU16},
               {false, 2, PixelTypeU8},  {false, 2, PixelTypeU16}, {false, 3, PixelTypeU8},
               {false, 3, PixelTypeU16}, {false, 4, PixelTypeU8},  {false, 4, PixelTypeU16}};
  std::set<int32_t> lines;
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::Message()
                 << row.lossless << " " << int{row.depth} << " " << int{row.pixel_type});
    TestEnviron env;
    Image image(env);
    Parse(*image.TablesOf(),
          FlatSteps(1) + (row.pixel_type == PixelTypeU16 ? Specs("82") : Bytes()));
    uint32_t widths[] = {8, 8, 8, 8};
    image.InstallDefaultParameters(widths, 8, row.depth, 12, HuffmanProgressive, 0, false, false,
                                   nullptr, nullptr, 0, nullptr);
    ColorTransformerFactory factory(image.TablesOf());
    Frame* frame = image.FirstFrameOf();
    Exception error;
    try {
      if (row.lossless) {
        factory.BuildLSTransformation(row.pixel_type, frame, nullptr, nullptr, 0, 3, 0);
      } else {
        factory.BuildIntegerTransformation(row.pixel_type, frame, nullptr, nullptr, 1, 1, 0);
      }
    } catch (const Exception& raised) {
      error = raised;
    }
    EXPECT_EQ(error.ErrorOf(), ErrorOutOfRange);
    EXPECT_STREQ(error.ObjectOf(), row.lossless ? kLossless : kInteger);
    EXPECT_STREQ(error.ReasonOf(), row.pixel_type == PixelTypeU8 ? kDeeper8 : kDeeper16);
    // A set drops duplicates, so two rows refused from the same source line would leave fewer than
    // twelve entries.
    lines.insert(error.LineOf());
  }
  EXPECT_EQ(lines.size(), std::size(cases)) << "each refuses from a line of its own";
}

TEST(Factory, IsMadeBeforeAResidualOfTheWrongPrecisionIsRefused) {
  TestEnviron env;
  Image image(env);
  Parse(*image.TablesOf(), FlatSteps(1) + Specs("02") + WholeBox("RESI", {0}));
  uint32_t widths[] = {8, 8, 8};
  image.InstallDefaultParameters(widths, 8, 3, 12, HuffmanProgressive, 0, false, false, nullptr,
                                 nullptr, 0, nullptr);
  // The count is read just before the call, so the difference covers one refused request. The
  // first request pays for the factory, which the tables hold on to; the second finds it there, so
  // the order of the two expectations matters.
  const auto allocations_of_a_refusal = [&] {
    const size_t before = env.allocations;
    EXPECT_TRUE(Raises(ErrorMalformedStream,
                       "Residual or refinement coding requires a coding precision of 8 bits per "
                       "sample",
                       [&] {
                         image.TablesOf()->ColorTrafoOf(image.FirstFrameOf(), nullptr, PixelTypeU16,
                                                        false, false);
                       }));
    return env.allocations - before;
  };
  EXPECT_EQ(allocations_of_a_refusal(), 1u) << "the factory";
  EXPECT_EQ(allocations_of_a_refusal(), 0u) << "which is kept";
}

TEST(Factory, KeepsWhatItBuiltUntilItIsDestroyed) {
  Factory image({1, 1});
  Frame* frame = image.image.FirstFrameOf();
  ColorTransformerFactory factory(image.image.TablesOf());
  IntegerTrafo* first =
      factory.BuildIntegerTransformationSimple<1, uint8_t>(frame, nullptr, nullptr, 1, 1, 0);
  IntegerTrafo* second =
      factory.BuildIntegerTransformationSimple<1, uint8_t>(frame, nullptr, nullptr, 65, 1, 0);
  EXPECT_STREQ(typeid(*first).name(), typeid(YCbCrTrafo<uint8_t, 1, 0x01, 1, 0>).name());
  EXPECT_EQ(first->RangesOf().omax, 255);
  EXPECT_EQ(first->PixelTypeOf(), PixelTypeU8);
  EXPECT_EQ(factory.BuildColorTransformer(frame, nullptr, nullptr, 8, 8, PixelTypeU8, false, false),
            second)
      << "the last one built is the built one";
}

TEST(Factory, ReleasesItsTransformerThenItsIdentityCurvesByRounding) {
  Factory image({1, 1});
  Watcher& watcher = image.env;
  std::optional<ColorTransformerFactory> factory(std::in_place, image.image.TablesOf());
  // Made against the order of their release.
  const size_t curve_1 = watcher.NumberOf(factory->FindToneMapping(kNoTable, 1));
  const size_t curve_0 = watcher.NumberOf(factory->FindToneMapping(kNoTable, 0));
  const size_t trafo = watcher.NumberOf(factory->BuildColorTransformer(
      image.image.FirstFrameOf(), nullptr, nullptr, 8, 8, PixelTypeU8, false, false));
  factory.reset();
  // With this position known to be zero or more, the two comparisons that follow place both curves
  // behind it, and so also prove that the curves were released.
  ASSERT_GE(watcher.ReleasedAt(trafo), 0);
  EXPECT_LT(watcher.ReleasedAt(trafo), watcher.ReleasedAt(curve_0));
  EXPECT_LT(watcher.ReleasedAt(curve_0), watcher.ReleasedAt(curve_1));
}

// Where a pointer to a virtual operation points into the table of virtual operations. The step
// from one operation to the next is the same on every target, whatever the first one is.
template <typename Operation>
uintptr_t SlotOf(Operation operation) {
  uintptr_t slot = 0;
  static_assert(sizeof(operation) >= sizeof(slot));
  std::memcpy(&slot, &operation, sizeof(slot));
  return slot;
}

TEST(Transformers, KeepTheOrderOfTheirVirtualOperations) {
  using Trivial = TrivialTrafo<int32_t, uint16_t, 3>;
  using Lossless = LSLosslessTrafo<uint16_t, 3>;
  // Neighbours in a row must lie one pointer apart. On a 64-bit target, an operation inserted
  // between two of them would make the step 16 instead of 8, and swapping two would break it as
  // well.
  const std::vector<uintptr_t> slots[] = {
      {SlotOf(&ColorTrafo::RGB2YCbCr), SlotOf(&ColorTrafo::LDRRGB2YCbCr),
       SlotOf(&ColorTrafo::RGB2RGB), SlotOf(&ColorTrafo::RGB2Residual),
       SlotOf(&ColorTrafo::YCbCr2RGB), SlotOf(&ColorTrafo::PixelTypeOf),
       SlotOf(&Trivial::FractionalLBitsOf), SlotOf(&Trivial::FractionalRBitsOf)},
      {SlotOf(&ColorTrafo::PixelTypeOf), SlotOf(&Lossless::FractionalLBitsOf),
       SlotOf(&Lossless::FractionalRBitsOf)}};
  for (const std::vector<uintptr_t>& row : slots) {
    for (size_t i = 1; i < row.size(); ++i) EXPECT_EQ(row[i] - row[i - 1], sizeof(void*)) << i;
  }
}

TEST(Transformers, LosslessPathsReturnTheirInputExactly) {
  std::vector<Order> orders = {{1, 1, Specs("08"), 8},
                               {2, 2, Specs("88", RTrafo(1)), 16},
                               {3, 1, Specs("08", RTrafo(1)), 8},
                               {3, 1, Specs("08", RTrafo(4)), 9},
                               {3, 2, Specs("48", LTrafo(1) + RTrafo(4)), 13},
                               {3, 2, Specs("8C", RTrafo(4)), 17}};
  for (const char* labels : {"000102", "000201", "010002", "010200", "020001", "020100"})
    orders.push_back({3, 1, LSMarker(labels)});
  for (const Order& order : orders) {
    Factory factory(order);
    ColorTrafo& trafo = factory.Build();
    Pixels source(order.pixel_type), result(order.pixel_type);
    // Samples stay within the range the transformer reports. Components beyond the depth remain
    // zero in source and result alike, which the comparison of whole buffers needs.
    source.Randomize(order.depth, trafo.RangesOf().omax);
    Blocks base, residual;
    trafo.RGB2YCbCr(kWhole, source.views, base);
    // Clearing the low byte turns 4080 into 3840, for example. It has to happen before the
    // residual is computed, which then makes up for the loss; without a residual path nothing
    // could restore it, so the loop is skipped.
    for (int i = 0; i < 256 && order.residual_bits; ++i)
      base[i / 64][i % 64] &= ~0xFF;  // lossy coding
    trafo.RGB2Residual(kWhole, source.views, base, residual);
    trafo.YCbCr2RGB(kWhole, result.views, base, residual);
    EXPECT_EQ(result.bytes, source.bytes) << testing::PrintToString(order.segments);
  }
}

TEST(Transformers, GiveTheWorkedFigures) {
  Factory jpeg({3, 1}), jpeg_ls({3, 1, LSMarker("010002")});
  // Coefficients have four fractional bits: 1600 is luma 100, and 2208 is 138, which is 10 above
  // the neutral 128. Green is 100 - 3.44, rounded to 97, and blue 100 + 17.72, rounded to 118.
  EXPECT_EQ(Decoded(jpeg.Build(), {1600, 2208, 2048}), (Pixel{100, 97, 118}));
  EXPECT_EQ(Decoded(jpeg.Build(), {1600, 2048, 2208}), (Pixel{114, 93, 100}));
  EXPECT_EQ(Encoded(jpeg.Build(), {255, 255, 255}), (Pixel{4080, 2048, 2048}));
  // Red and blue are coded against green: 100 - 50 + 128 = 178 and 30 - 50 + 128 = 108. Green
  // becomes 50 + (178 + 108) / 4 - 64 = 57, with the quotient rounded down to 71.
  EXPECT_EQ(Encoded(jpeg_ls.Build(), {100, 50, 30}), (Pixel{178, 57, 108}));
  // Undoing that from zeros gives green 0 - 0 + 64 = 64, then 64 - 128 = -64 for the other two,
  // which wraps to 192.
  EXPECT_EQ(Decoded(jpeg_ls.Build(), {0, 0, 0}), (Pixel{192, 64, 192}));

  YCbCrTrafo<uint8_t, 3, 0x01, 1, 0> plain(jpeg.env, 128, 255, 0, 0, 128, 255);
  // Adding 8 and shifting right by 4 takes -9 to -1, 23 to 1 and 24 to 2; the -1 is then clamped
  // to 0.
  EXPECT_EQ(Decoded(plain, {-9, 23, 24}), (Pixel{0, 1, 2}));
  YCbCrTrafo<uint16_t, 3, 0x21, 1, 0> half(jpeg.env, 32768, 65535, 0, 0, 32768, 65535);
  // -100 rounds to -6, which is 0xFFFA in 16 bits; flipping the lower fifteen bits gives 0x8005,
  // and -1 likewise gives 0x8000. 1 << 20 stands for 65536 and is clamped to 0x7BFF, the largest
  // finite half-precision number.
  EXPECT_EQ(Decoded(half, {-100, -16, 1 << 20}), (Pixel{0x8005, 0x8000, 0x7BFF}));
  YCbCrTrafo<uint8_t, 3, 0xC0, 1, 1> merging(jpeg.env, 128, 255, 128, 255, 128, 255);
  // Here values wrap instead of being clamped: 300 becomes 300 - 256 = 44 and -1 becomes 255.
  EXPECT_EQ(Decoded(merging, {16, 300 << 4, -16}), (Pixel{1, 44, 255}))
      << "no residual is a neutral one";
}

TEST(Transformers, TakeTheirTablesThroughTheDeclaredSetters) {
  using Setter = void (IntegerTrafo::*)(const int**);
  // The setters get the same array, so one that stored into the set of another would leave its own
  // without these pointers.
  const Setter setters[] = {
      &IntegerTrafo::DefineDecodingTables,          &IntegerTrafo::DefineResidualDecodingTables,
      &IntegerTrafo::DefineResidual2DecodingTables, &IntegerTrafo::DefineEncodingTables,
      &IntegerTrafo::DefineResidualEncodingTables,  &IntegerTrafo::DefineResidual2EncodingTables};
  const int32_t entries[256] = {};
  const int32_t* tables[4] = {entries, nullptr, entries, nullptr};
  TestEnviron env;
  YCbCrTrafo<uint8_t, 3, 0x01, 1, 0> trafo(env, 128, 255, 0, 0, 128, 255);
  for (const Setter setter : setters) (trafo.*setter)(tables);
  for (const IntegerTrafo::Direction* direction : {&trafo.DecodingOf(), &trafo.EncodingOf()}) {
    for (const IntegerTrafo::TableSet* set :
         {&direction->base, &direction->residual, &direction->residual2}) {
      EXPECT_EQ(set->tables, (std::array<const int32_t*, 4>{entries, nullptr, entries, nullptr}));
    }
  }
}

TEST(Transformers, ResidualsGiveTheWorkedFigures) {
  TestEnviron env;
  // The fourth figure comes from a position outside the single-pixel rectangle and shows the
  // neutral residual.
  const auto residual_of = [](ColorTrafo& trafo, const Pixel& pixel) {
    Pixels pixels(trafo.PixelTypeOf());
    Blocks base, residual;
    for (uint8_t c = 0; c < 3; ++c) pixels.Set(c, 0, pixel[c]);
    trafo.RGB2Residual(kCorner, pixels.views, base, residual);
    return std::array{residual[0][0], residual[1][0], residual[2][0], residual[2][1]};
  };
  YCbCrTrafo<uint8_t, 3, 0xC0, 1, 4> reversible(env, 128, 255, 256, 511, 128, 255);
  // (10 + 2 * 20 + 30) >> 2 is 20, which is doubled and offset by 256 to give 296; the differences
  // from green are 30 - 20 + 256 = 266 and 10 - 20 + 256 = 246.
  EXPECT_EQ(residual_of(reversible, {10, 20, 30}), (std::array{296, 266, 246, 256}));
  EXPECT_EQ(residual_of(reversible, {128, 127, 128}), (std::array{510, 257, 257, 256}));
  YCbCrTrafo<uint16_t, 3, 0xE1, 1, 2> matrix(env, 128, 255, 128, 255, 32768, 65535);
  EXPECT_EQ(residual_of(matrix, {0x8000, 0xFFFF, 0xFFFF}),
            (std::array{32767, 1 << 19, 1 << 19, 128 << 4}));
}

TEST(Transformers, TheReversibleResidualWrapsGreenBeforeTheOtherTwo) {
  TestEnviron env;
  // Decoding undoes the sums of the previous test. 296 and 297 both lead to green 20, since (297 -
  // 256) >> 1 discards the low bit; 510 leads to 127, and adding the differences of 1 restores
  // 128.
  const struct {
    int32_t odc, omax, base;
    Pixel residual, samples;
  } cases[] = {{128, 255, 0, {296, 266, 246}, {10, 20, 30}},
               {128, 255, 0, {297, 266, 246}, {10, 20, 30}},
               {128, 255, 0, {510, 257, 257}, {128, 127, 128}},
               {3, 5, 48, {14, 6, 7}, {4, 5, 5}}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.omax);
    YCbCrTrafo<uint8_t, 3, 0xC0, 1, 4> reversible(env, 128, 255, 256, 511, row.odc, row.omax);
    Pixels pixels(PixelTypeU8);
    Blocks base, residual;
    for (uint8_t c = 0; c < 3; ++c) {
      base.At(c)[0] = row.base;
      residual.At(c)[0] = row.residual[c];
    }
    reversible.YCbCr2RGB(kCorner, pixels.views, base, residual);
    EXPECT_EQ(pixels.First(), row.samples);
  }
}

TEST(Transformers, WriteSharedMemoryInTheOrderOfTheirResidualPath) {
  TestEnviron env;
  // Neutral residuals; the residual matrix takes 16 * odc off the last two.
  const Pixel neutral = {128, 128, 128}, offset = {128, 2176, 2176};
  YCbCrTrafo<uint8_t, 3, 0xC1, 1, 1> identity(env, 128, 255, 128, 255, 128, 255);
  YCbCrTrafo<uint8_t, 3, 0xC1, 1, 2> matrix(env, 128, 255, 128, 255, 128, 255);
  YCbCrTrafo<uint16_t, 3, 0xE1, 1, 2> converting(env, 128, 255, 128, 255, 128, 255);
  const struct {
    IntegerTrafo* trafo;
    Pixel residual;
    int32_t written_last;
  } cases[] = {{&identity, neutral, 30}, {&matrix, offset, 10}, {&converting, offset, 10}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.written_last);
    row.trafo->DefineCTransformation(IntegerTrafo::kIdentity.data());
    row.trafo->DefineRTransformation(IntegerTrafo::kIdentity.data());
    Pixels pixels(row.trafo->PixelTypeOf());
    // The three views share one address, so the sample left there tells which component was
    // written last: base values of 160, 320 and 480 stand for 10, 20 and 30.
    for (uint8_t c = 1; c < 3; ++c) pixels.views.At(c) = pixels.views.At(0);
    Blocks base, residual;
    for (uint8_t c = 0; c < 3; ++c) {
      base.At(c)[0] = 160 * (c + 1);
      residual.At(c)[0] = row.residual[c];
    }
    row.trafo->YCbCr2RGB(kCorner, pixels.views, base, residual);
    EXPECT_EQ(pixels.At(0, 0), row.written_last);
  }
}

TEST(Transformers, TouchOnlyTheRectangleAndBitmapsWithMemory) {
  Factory jpeg({3, 1}), jpeg_ls({3, 1, LSMarker("010002")});
  TrivialTrafo<int32_t, uint8_t, 3> trivial(jpeg.env, 128, 255);
  // The first entry fixes the element type, so the address of trivial is converted to a pointer to
  // ColorTrafo. The number is the neutral coefficient of the third block, 128 << 4 = 2048 for JPEG
  // and 0 for the other two.
  for (const auto& [trafo, neutral] :
       {std::pair{&jpeg.Build(), 2048}, {&jpeg_ls.Build(), 0}, {&trivial, 0}}) {
    Pixels pixels(PixelTypeU8), expected(PixelTypeU8);
    Blocks blocks;
    blocks.At(2).fill(-1);
    for (uint8_t c = 0; c < 3; ++c) pixels.Set(c, 0, 99);
    const RectAngle<int32_t> one_pixel = {10, 3, 10, 3};
    trafo->RGB2YCbCr(one_pixel, pixels.views, blocks);
    // Column 10 and row 3 fall on position 3 * 8 + 2 = 26 of the block, so position 63 lies
    // outside the rectangle and must be neutral instead of the -1 stored before.
    EXPECT_EQ(blocks[2][63], neutral);

    std::ranges::fill(pixels.bytes, 0);
    pixels.views.At(1).base = nullptr;
    trafo->YCbCr2RGB(one_pixel, pixels.views, blocks, nullptr);
    expected.Set(0, 0, 99);
    expected.Set(2, 0, 99);
    // The comparison covers the whole buffer with its spare byte, so a stray write would fail it.
    // The views start at the corner of the rectangle, which is why the pixel lands on position 0.
    EXPECT_EQ(pixels.bytes, expected.bytes);
    EXPECT_TRUE(Raises(ErrorInvalidRequest,
                       [&, t = trafo] { t->RGB2YCbCr(one_pixel, pixels.views, blocks); }));
  }
}

// The copy of a residual path, and the JPEG-LS encoder, compare the types of all bitmaps first,
// then want memory in each.
TEST(Transformers, EncodeOnlyFromBitmapsOfOneTypeThatAllHaveMemory) {
  constexpr char kMixed[] =
      "pixel types of all three components in a RGB to RGB conversion must be identical";
  constexpr char kMixedLS[] =
      "pixel types of all three components in a RGB to YCbCr conversion must be identical";
  constexpr char kNoMemory[] = "a bitmap to be encoded has no sample memory";
  Factory jpeg({3, 1}), jpeg_ls({3, 1, LSMarker("010002")});
  TestEnviron env;
  TrivialTrafo<int32_t, uint8_t, 1> single(env, 128, 255);
  const RectAngle<int32_t> one_pixel = {10, 3, 10, 3};
  using Encode = std::function<void(Views&, Blocks&)>;
  const Encode copy = [&](Views& views, Blocks& blocks) {
    jpeg.Build().RGB2RGB(one_pixel, views, blocks);
  };
  const Encode copy_one = [&](Views& views, Blocks& blocks) {
    single.RGB2RGB(one_pixel, views, blocks);
  };
  const Encode encode_ls = [&](Views& views, Blocks& blocks) {
    jpeg_ls.Build().RGB2YCbCr(one_pixel, views, blocks);
  };
  const auto of_another_type = [](Views& views) { views.At(2).pixel_type = PixelTypeU16; };
  const auto without_memory = [](Views& views) { views.At(1).base = nullptr; };
  const auto without_either = [](Views& views) { views.At(1) = {}; };
  const struct {
    const char* name;
    // A reference, so that the loop can tell by address which function a row uses; a row has to
    // name one of the Encode objects above.
    const Encode& encode;
    std::function<void(Views&)> change;
    const char* reason;  // empty if the samples are taken
  } cases[] = {
      {"copy, alike", copy, [](Views&) {}, ""},
      {"copy, of another type", copy, of_another_type, kMixed},
      {"copy, without memory", copy, without_memory, kNoMemory},
      {"copy, without memory or type", copy, without_either, kMixed},
      {"copy, the only one, without memory", copy_one, [](Views& v) { v.At(0) = {}; }, kNoMemory},
      {"JPEG-LS, alike", encode_ls, [](Views&) {}, ""},
      {"JPEG-LS, without memory", encode_ls, without_memory, kNoMemory},
      {"JPEG-LS, without memory or type", encode_ls, without_either, kMixedLS},
  };
  const int at = 8 * 3 + 2;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    Pixels pixels(PixelTypeU8);
    for (uint8_t c = 0; c < 3; ++c) pixels.Set(c, 0, 200 + c);
    // Changed after the samples are set, because Set writes through the view and needs its memory.
    row.change(pixels.views);
    Blocks blocks;
    for (uint8_t c = 0; c < 3; ++c) blocks.At(c).fill(-1);
    if (*row.reason) {
      EXPECT_TRUE(
          Raises(ErrorInvalidRequest, row.reason, [&] { row.encode(pixels.views, blocks); }));
    } else {
      row.encode(pixels.views, blocks);
      if (&row.encode == &copy) {
        EXPECT_EQ((Pixel{blocks[0][at], blocks[1][at], blocks[2][at]}), (Pixel{200, 201, 202}));
      }
    }
    // Holds for refused rows too: position 0 is outside the rectangle, and the clearing comes
    // before the checks that raise.
    EXPECT_EQ(blocks[0][0], 0) << "the block is cleared first";
  }
}

TEST(Transformers, WriteComponentsUpwardsSoTheLastWinsInSharedMemory) {
  TestEnviron env;
  TrivialTrafo<int32_t, uint8_t, 3> trivial(env, 128, 255);
  Pixels pixels(PixelTypeU8);
  for (uint8_t c = 1; c < 3; ++c) pixels.views.At(c) = pixels.views.At(0);
  Blocks blocks;
  for (uint8_t c = 0; c < 3; ++c) blocks.At(c)[0] = 10 * (c + 1);
  trivial.YCbCr2RGB(kCorner, pixels.views, blocks, nullptr);
  EXPECT_EQ(pixels.At(0, 0), 30);
}

}  // namespace
}  // namespace vorkel::test
