/*
 * Checks the two families of 8x8 transforms, forward and inverse, and the deringing built on them.
 * The fixture makes the instances, and the tests pass blocks through Forward and Inverse, which
 * work on copies, so results can be compared with the samples they came from. Quantiser steps are
 * state inside a transform: WithStep sets them and they hold until the next WithStep. The deringer
 * is tried first with a real transform for its effect, then with a logging one for the calls it
 * makes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <random>

#include "support/testenviron.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/dct/deringer.hpp"
#include "vorkel/dct/idct.hpp"
#include "vorkel/dct/liftingdct.hpp"
#include "vorkel/marker/quantization.hpp"

namespace vorkel::test {
namespace {

using Family = std::vector<std::unique_ptr<DCT>>;

// The table is gone when this returns, so a transform has to take what it needs during
// DefineQuant. Returning the argument's own type keeps members such as MultipliersOf within reach.
template <typename T>
T& WithStep(T& dct, uint16_t step) {
  QuantizationTable table(dct.EnvironOf());
  table.DefineBucketSizes(std::vector(64, step).data());
  dct.DefineQuant(&table);
  return dct;
}

// Adds the four instances with and without dead zone and recording, all with steps of 1.
template <template <int, typename, bool, bool> class Transform, typename T, int... preshifts>
void Add(Family& family, Environ* env) {
  (family.push_back(MakeOwned<Transform<preshifts, T, false, false>>(env, env)), ...);
  (family.push_back(MakeOwned<Transform<preshifts, T, false, true>>(env, env)), ...);
  (family.push_back(MakeOwned<Transform<preshifts, T, true, false>>(env, env)), ...);
  (family.push_back(MakeOwned<Transform<preshifts, T, true, true>>(env, env)), ...);
  // Covers the family as it stands so far, so a second Add sets earlier members to 1 again. The
  // first Add puts its plain variant in front, which lifting[0] relies on.
  for (const auto& dct : family) WithStep(*dct, 1);
}

Block Flat(int32_t value) {
  Block block;
  block.fill(value);
  return block;
}

// Source and target are the same array, so the transform runs in place. Taking the block by value
// leaves the caller's samples unchanged.
Block Forward(DCT& dct, Block block, int32_t level) {
  dct.TransformBlock(block.data(), block.data(), level);
  return block;
}

Block Inverse(DCT& dct, Block block, int32_t level) {
  dct.InverseTransformBlock(block.data(), block.data(), level);
  return block;
}

std::vector<int32_t> Every(const Block& block, size_t stride) {
  std::vector<int32_t> values;
  for (size_t i = 0; i < 8; ++i) values.push_back(block[i * stride]);
  return values;
}

// The weight of sample n in coefficient k.
double Basis(int k, int n) {
  // An orthonormal cosine, so the same weights with the indices swapped make the inverse. Basis(0,
  // n) is 1/8, hence a flat block v above the level gives 64 x v / 8 = 8v in coefficient 0.
  const auto wave = [](int frequency, int x) {
    return std::cos((2 * x + 1) * frequency * std::numbers::pi / 16) /
           (frequency ? 2 : std::sqrt(8));
  };
  return wave(k % 8, n % 8) * wave(k / 8, n / 8);
}

struct Transforms : testing::Test {
  Transforms() {
    Add<IDCT, int32_t, 0, 1, 4>(lossy, env);
    Add<IDCT, long long, 4>(lossy, env);
    Add<LiftingDCT, int32_t, 0, 1, 4>(lifting, env);
    Add<LiftingDCT, long long, 0, 1, 4>(lifting, env);
  }

  Block Random(int32_t least, int32_t most, int shift) {
    Block block;
    for (int32_t& sample : block)
      sample = std::uniform_int_distribution(least, most)(random) << shift;
    return block;
  }

  TestEnviron env;
  Family lossy, lifting;
  std::minstd_rand random;
};

TEST_F(Transforms, LiftingReturnsItsInputExactly) {
  for (const auto& dct : lifting) {
    for (int round = 0; round < 50; ++round) {
      const Block samples = Random(-65536, 65536, dct->PreshiftOf());
      ASSERT_EQ(Inverse(*dct, Forward(*dct, samples, 2048), 2048), samples);
    }
  }
}

TEST_F(Transforms, IntegerDCTStaysWithinOneAndAHalfOfTheRealOne) {
  for (const auto& dct : lossy) {
    const int shift = dct->PreshiftOf();
    for (int round = 0; round < 20; ++round) {
      const Block samples = Random(0, 255, shift), coded = Forward(*dct, samples, 128),
                  back = Inverse(*dct, coded, 128);
      for (int i = 0; i < 64; ++i) {
        double coefficient = 0, sample = 128;
        for (int j = 0; j < 64; ++j) {
          coefficient += Basis(i, j) * ((samples[j] >> shift) - 128);
          // Built from the coded coefficients and not from the samples, so the inverse is measured
          // without the error of the forward pass.
          sample += Basis(j, i) * coded[j];
        }
        ASSERT_NEAR(coded[i], coefficient, 1.5);
        ASSERT_NEAR(std::ldexp(back[i], -shift), sample, 1.5);
      }
    }
    EXPECT_EQ(Forward(*dct, Flat(128 << shift), 128), Flat(0));
  }
}

TEST_F(Transforms, ExtremesWrapAndANullSourceGivesZeros) {
  for (const Family* family : {&lossy, &lifting}) {
    for (const auto& dct : *family) {
      for (const uint16_t step : {uint16_t{0}, uint16_t{1}, uint16_t{65535}}) {
        for (const Block& block :
             {Flat(INT32_MIN), Flat(INT32_MAX), Random(INT32_MIN, INT32_MAX, 0)}) {
          // The results are dropped: what counts is that the calls come back, with a level as
          // extreme as the samples.
          Forward(WithStep(*dct, step), block, block[0]);
          Inverse(*dct, block, block[0]);
        }
      }
      // Starting from ones shows that the zeros are really written, and that the level of 128 is
      // not added.
      Block samples = Flat(1);
      dct->InverseTransformBlock(samples.data(), nullptr, 128);
      EXPECT_EQ(samples, Flat(0));
    }
  }
}

TEST_F(Transforms, LiftingGivesTheWorkedFigures) {
  DCT& dct = *lifting[0];
  // Ideally this is 100 / 8 = 12.5, then 17.3 and 16.3, alike along row and column. Rounding
  // inside the lifting makes them differ, 17 against 15 at index 2, so a change in the order of
  // its steps can show here.
  const Block impulse = Forward(dct, {100}, 0);
  EXPECT_EQ(Every(impulse, 1), (std::vector{13, 18, 17, 15, 13, 10, 7, 4}));
  EXPECT_EQ(Every(impulse, 8), (std::vector{13, 18, 15, 15, 13, 10, 7, 3}));
  EXPECT_EQ(Forward(dct, Flat(2048), 2048), (Block{6, -1, 0, 0, -1, 0, 0, 1}));
  Block ramp, wave{};
  std::iota(ramp.begin(), ramp.end(), 0);
  EXPECT_EQ(Every(Forward(dct, ramp, 32), 8), (std::vector{-3, -149, 1, -15, 0, -7, 0, -3}));
  wave[8] = 100;
  EXPECT_EQ(Every(Inverse(dct, wave, 0), 8), (std::vector{17, 15, 10, 4, -4, -10, -15, -18}));
}

TEST_F(Transforms, QuantisersGiveTheWorkedFigures) {
  LiftingDCT<0, int32_t, false, false> plain(env);
  // The figures are those of 2^30 / step rounded to a float and then to an integer. For step 3,
  // 357913941.33 goes to 357913952, since floats of that size lie 32 apart. Step 0 gets the
  // largest value.
  for (const auto& [step, multiplier] : {std::pair<uint16_t, int32_t>{0, INT32_MAX},
                                         {1, 1 << 30},
                                         {3, 357913941 + 11},
                                         {255, 4210752 + 1},
                                         {65535, 1 << 14},
                                         {10, 107374182 + 2}}) {
    EXPECT_EQ(WithStep(plain, step).MultipliersOf()[9], multiplier);
  }
  // Taken after the loop, whose last step was 10: 107374184, a little over a tenth of 2^30. So -15
  // gives -2 below: -15 x 107374184 + 2^29 is -1073741848, just under -2^30, and rounds down.
  const int32_t tenth = plain.MultipliersOf()[0];
  LiftingDCT<0, int32_t, true, true> dead(env);
  EXPECT_EQ((std::array{plain.Quantize(5, tenth, 1), plain.Quantize(-15, tenth, 1),
                        dead.Quantize(6, tenth, 0), dead.Quantize(6, tenth, 5),
                        dead.Quantize(25, tenth, 5)}),
            (std::array{1, -2, 1, 0, 2}));
  // Holds the value before quantising, at the position given as third argument. Braces evaluate in
  // order, so the 25 has replaced the 6 stored there before.
  EXPECT_EQ(dead.TransformedBlockOf()[5], 25);

  IDCT<0, int32_t, false, false> fixed(env);
  IDCT<0, int32_t, true, false> fixed_dead(env);
  IDCT<4, long long, false, false> wide(env);
  // The figures fit a product divided by 2^42: 3 x 2^15 x 2^26 gives 1.5, and halves go up, to 2
  // and -1. The dead zone puts the threshold at 5 x 2^39 / 2^42 = 0.625. With preshift 4 the
  // divisor is 2^46, and the product of 2^64 must not be cut to 64 bits.
  EXPECT_EQ((std::array{fixed.Quantize(3 << 15, 1 << 26, 1), fixed.Quantize(-(3 << 15), 1 << 26, 1),
                        fixed_dead.Quantize(5 << 13, 1 << 26, 1),
                        fixed_dead.Quantize((5 << 13) - 1, 1 << 26, 1),
                        wide.Quantize(1LL << 34, 1 << 30, 0)}),
            (std::array{2, -1, 1, 0, 1 << 18}));
  EXPECT_EQ(WithStep(wide, 16).BucketSizes()[0], 256);
}

TEST_F(Transforms, DeRingingLowersTheErrorAtAnEdgeToWhite) {
  Image image(env);
  uint32_t width = 8;
  image.InstallDefaultParameters(&width, 8, 1, 8, LSNearLossless, 0, false, false, nullptr, nullptr,
                                 0, nullptr);
  IDCT<4, int32_t, false, false> dct(env);
  DeRinger deringer(image.FirstFrameOf(), &WithStep(dct, 24));
  const auto derung = [&](const Block& samples) {
    Block coded;
    deringer.DeRing(samples.data(), coded.data(), 128);
    return coded;
  };
  for (const Block& untouched : {Random(9, 240, 4), Flat(255 << 4)})
    EXPECT_EQ(derung(untouched), Forward(dct, untouched, 128));

  Block edge;
  for (int i = 0; i < 64; ++i) edge[i] = (i % 8 + i / 8 < 4 ? 90 : 255) << 4;
  const auto error_in_white = [&](const Block& coded) {
    const Block back = Inverse(dct, coded, 128);
    int sum = 0;
    // Overshoot counts as 0, since clipping to white would hide it; a shortfall adds up.
    for (int i = 0; i < 64; ++i) sum += edge[i] == 255 << 4 ? std::max(edge[i] - back[i], 0) : 0;
    return sum;
  };
  EXPECT_LT(error_in_white(derung(edge)), error_in_white(Forward(dct, edge, 128)) / 2);
}

// Stands in for a host's own transform: passes the samples through and notes what it is asked.
class LoggingDCT : public DCT {
 public:
  explicit LoggingDCT(Environ* env) : DCT(env) {}
  void DefineQuant(QuantizationTable*) override { log.emplace_back("DefineQuant"); }
  void TransformBlock(const int32_t* source, int32_t* target, int32_t) override {
    log.emplace_back("TransformBlock");
    std::copy_n(source, 64, target);
  }
  void InverseTransformBlock(int32_t*, const int32_t*, int32_t) override {
    log.emplace_back("InverseTransformBlock");
  }
  double EstimateCriticalSlope() override {
    log.emplace_back("EstimateCriticalSlope");
    return 0.25;
  }
  const int32_t* TransformedBlockOf() const override {
    log.emplace_back("TransformedBlockOf");
    return steps.data();
  }
  const int32_t* BucketSizes() const override {
    log.emplace_back("BucketSizes");
    return steps.data();
  }
  int PreshiftOf() const override {
    log.emplace_back("PreshiftOf");
    return 0;
  }

  mutable std::vector<std::string> log;
  Block steps = Flat(1);
};

TEST_F(Transforms, DeRingingAsksTheTransformInItsOrder) {
  Image image(env);
  uint32_t width = 8;
  image.InstallDefaultParameters(&width, 8, 1, 8, LSNearLossless, 0, false, false, nullptr, nullptr,
                                 0, nullptr);
  LoggingDCT dct(env);
  DeRinger deringer(image.FirstFrameOf(), &dct);
  EXPECT_EQ(dct.log, std::vector<std::string>{"PreshiftOf"});

  const auto with = [](Block block, int index, int32_t sample) {
    block[index] = sample;
    return block;
  };
  Block halves = Flat(0);
  std::fill_n(halves.begin(), 32, 255);
  // One pass is expected when no sample is black or white, or when the whole block is one of them.
  // A block that mixes them with other values gets a second transform.
  const std::vector<std::string> once = {"BucketSizes", "TransformBlock"};
  const std::vector<std::string> twice = {"BucketSizes", "TransformBlock", "PreshiftOf",
                                          "TransformBlock"};
  const struct {
    const char* name;
    Block samples;
    const std::vector<std::string>& log;
  } cases[] = {{"inside", Flat(100), once},
               {"all black", Flat(0), once},
               {"all white", Flat(255), once},
               {"one white", with(Flat(100), 9, 255), twice},
               {"one black", with(Flat(100), 63, 0), twice},
               {"black and white", halves, twice}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    Block coded;
    // The second round shows that a call leaves nothing behind that alters the next one's
    // requests.
    for (int block = 0; block < 2; ++block) {
      dct.log.clear();
      deringer.DeRing(row.samples.data(), coded.data(), 128);
      EXPECT_EQ(dct.log, row.log);
    }
  }
}

}  // namespace
}  // namespace vorkel::test
