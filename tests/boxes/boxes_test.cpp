/*
 * Checks the boxes that hold tone mapping curves, lookup tables, matrices and merging
 * specifications, and the file type box, by what they hand out and by which error they raise.
 * Expected figures come from closed formulas, from values worked by hand, or from a second, slower
 * version of the table inversion kept here as a model. The tests share a fixture that builds boxes
 * inside a test environment and hands them the head of one list; the environment's counters of
 * allocations and releases let some tests see when memory is taken or given back. Definitions come
 * before requests, since a box without one raises ErrorNotDefined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "boxes/inversetable.hpp"
#include "support/bytes.hpp"
#include "support/segments.hpp"
#include "support/testenviron.hpp"
#include "vorkel/boxes/filetypebox.hpp"
#include "vorkel/boxes/matrixbox.hpp"
#include "vorkel/boxes/mergingspecbox.hpp"
#include "vorkel/boxes/tabletonemappingbox.hpp"

namespace vorkel::test {
namespace {

struct Boxes : testing::Test {
  template <typename T>
  T& New() {
    return *new (env) T(env, list.Head());
  }

  // Declared before the list, so it is destroyed after it: boxes are built with this environment
  // and must not outlive it.
  TestEnviron env;
  OwnedList<Box> list;
};

TEST_F(Boxes, CurvesAgreeWithTheirClosedFormsAndInverses) {
  // Parameters beside the formula they should produce. Linear runs from 0.25 to 0.75, hence 0.25 +
  // x / 2; Exponential runs its exponent from -2 to 0, hence 2x - 2. The formulas stay within 0
  // and 1 for x in that range (Logarithmic ends at ln 2 + 0.25 = 0.943), so no clamping at the
  // ends can hide a difference.
  const std::tuple<CurveType, std::array<float, 4>, double (*)(double)> cases[] = {
      {CurveType::Identity, {}, [](double x) { return x; }},
      {CurveType::Gamma,
       {0.04045f, 2.4f, 0.055f},
       [](double x) { return x < 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }},
      {CurveType::Linear, {0.25, 0.75}, [](double x) { return 0.25 + x / 2; }},
      {CurveType::Exponential,
       {-2, 0, 1, -0.125},
       [](double x) { return std::exp(2 * x - 2) - 0.125; }},
      {CurveType::Logarithmic,
       {1, 2, 1, 0.25},
       [](double x) { return std::log(x * x + 1) + 0.25; }},
      {CurveType::Power, {0, 1, 0.5}, [](double x) { return std::sqrt(x); }}};
  for (const auto& [type, p, closed_form] : cases) {
    SCOPED_TRACE(static_cast<int>(type));
    auto& curve = New<ParametricToneMappingBox>();
    curve.DefineTable(0, type, 1, p[0], p[1], p[2], p[3]);
    const int32_t* table = curve.ScaledTableOf(8, 12, 0, 0);
    // The same request gives the same pointer: the table is built once and kept.
    EXPECT_EQ(curve.ScaledTableOf(8, 12, 0, 0), table);
    for (int i = 1; i < 256; ++i) {
      const double x = i / 255.0;
      // Eight bits in and twelve out give 256 entries scaled by 4095. Rounding to an integer costs
      // up to 0.5, and the other 0.01 is room for float error.
      ASSERT_NEAR(table[i], 4095 * closed_form(x), 0.51) << i;
      ASSERT_NEAR(curve.InverseTableValue(curve.TableValue(x)), x, 1e-6) << i;
    }
    // The inverse has one integer entry per 12-bit value, so it may miss the input by one step.
    EXPECT_NEAR(curve.InverseScaledTableOf(8, 12, 0, 0)[table[200]], 200, 1);
    EXPECT_NEAR(curve.FloatTableOf(8, 12, 0, 0)[200], table[200], 0.51);
    EXPECT_NEAR(curve.ApplyCurve(200, 255, 0, 4095, 0), table[200], 0.51);
    // Linear is the flattest curve here at this point: about 8 output steps per input step. The
    // half step lost in rounding table[200] thus moves the input by some 0.06, well inside the
    // tolerance.
    EXPECT_NEAR(curve.ApplyInverseCurve(table[200], 4095, 0, 255, 0), 200, 0.5);
  }
}

TEST_F(Boxes, CurvesRefuseWhatHasNoTable) {
  auto& curve = New<ParametricToneMappingBox>();
  EXPECT_TRUE(Raises(ErrorNotDefined, [&] { curve.ScaledTableOf(8, 8, 0, 0); }));
  // Equal end points make a constant curve, which maps every input to 0.5 and so has no inverse.
  curve.DefineTable(0, CurveType::Linear, 0, 0.5, 0.5);
  EXPECT_TRUE(Raises(ErrorInvalidRequest, [&] { curve.InverseScaledTableOf(8, 8, 0, 0); }));
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { curve.ScaledTableOf(30, 8, 4, 0); }));
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { curve.ScaledTableOf(8, 200, 0, 0); }));
  curve.DefineTable(0, CurveType::Logarithmic, 0, 1, 1);
  // The entry for input 0 comes out as INT32_MIN, where the requests above raise an error.
  EXPECT_EQ(curve.ScaledTableOf(4, 8, 0, 0)[0], INT32_MIN);
}

TEST_F(Boxes, InverseWalkGivesTheWorkedFigures) {
  const auto inverse = [&](const std::vector<int32_t>& positions) {
    const EnvVector<int32_t> table = InvertTable(env, positions, 8);
    return std::vector(table.begin(), table.end());
  };
  // The walk leaves 0 1 1 2 2 3 3 3. Then the step at the low end, 1, is more than twice the next
  // step, 0, so entry 0 is extrapolated to 2 * 1 - 1 = 1.
  EXPECT_EQ(inverse({0, 2, 4, 6}), (std::vector{1, 1, 1, 2, 2, 3, 3, 3}));
  // Inputs 1 to 3 share output 1, which gets the middle one, 2. Between outputs 4 and 7 the split
  // falls at 5: output 6 goes to input 5, and output 5 to input 4.
  EXPECT_EQ(inverse({0, 1, 1, 1, 4, 7}), (std::vector{0, 2, 3, 4, 4, 4, 5, 5}));
}

// The walk step by step, dropping what it would write outside the table.
std::vector<int32_t> WalkStepByStep(const std::vector<int32_t>& p, int32_t top) {
  std::vector<int32_t> inv(top + 1);
  const auto put = [&](int32_t y, int32_t input) {
    // The walk can really leave the table. Rising from y = 0 to v = 1 gives mid = -1, so y visits
    // -1 before it turns back.
    if (y >= 0 && y <= top) inv[y] = input;
  };
  const auto last = static_cast<int32_t>(p.size() - 1);
  int32_t y = top, previous = last, run_start = last;
  bool filled = false;
  // The step expression reads p[j] before it lowers j, so y is the value of the entry just handled
  // and previous is its index. Swapping the two would make y equal v in every round.
  for (int32_t j = last; j >= 0; previous = j, y = p[j], --j) {
    const int32_t v = p[j];
    if (v == y) {
      // In a run of equal values this is rewritten for each further entry, and ends as the middle
      // between the run's first and last index, rounded down.
      put(y, (run_start + j) >> 1);
      // Marks y as settled, so that the next move away from it does not replace the middle by an
      // end of the run.
      filled = true;
      continue;
    }
    // Outputs on the near side of mid belong to the previous input, the rest to this one. Falling
    // from 7 to 4 gives (12 >> 1) - 1 = 5: outputs 7 and 6 keep the previous input, 5 takes j, and
    // 4 is left to the next round.
    const int32_t mid = y > v ? ((v + y + 1) >> 1) - 1 : ((v + y - 1) >> 1) - 1;
    // The flag is cleared with the first step, so it protects the starting output and no other.
    for (; y != mid; y += mid > y ? 1 : -1, filled = false) {
      if (!filled) put(y, previous);
    }
    for (; y != v; y += v > y ? 1 : -1, filled = false) {
      if (!filled) put(y, j);
    }
    run_start = j;
  }
  // The loop stops on reaching p[0] without writing it, or writes the middle of a run there.
  // Either way input 0 wins.
  inv[p[0]] = 0;
  if (top > 4) {
    // An end that jumps by more than twice the neighbouring step is replaced by the straight line
    // through its two neighbours. The change at the low end is made first; with top at least 5 the
    // two ends share no entry.
    if (std::abs(inv[0] - inv[1]) > 2 * std::abs(inv[2] - inv[1])) inv[0] = 2 * inv[1] - inv[2];
    if (std::abs(inv[top] - inv[top - 1]) > 2 * std::abs(inv[top - 2] - inv[top - 1])) {
      inv[top] = 2 * inv[top - 1] - inv[top - 2];
    }
  }
  return inv;
}

TEST_F(Boxes, InverseWalkFollowsItsStepsForAnyTable) {
  uint32_t seed = 12345;
  const auto next = [&](uint32_t below) {
    // Unsigned arithmetic wraps, so the sequence is the same on every run and a failing round can
    // be repeated.
    seed = seed * 1103515245 + 12345;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the remainder is taken.
    return static_cast<int32_t>((seed >> 8) % below);
  };
  for (int round = 0; round < 4000; ++round) {
    // Zero is possible, which asks for a table of a single entry. Values up to 4 also cover tables
    // too short for the correction of the ends.
    const int32_t top = next(32);
    std::vector<int32_t> positions(1 + next(12));
    for (int32_t& position : positions) position = next(top + 1);
    // Every fourth table rises; the others go up and down, so that outputs are visited and
    // overwritten several times.
    if (round % 4 == 0) std::ranges::sort(positions);
    SCOPED_TRACE(testing::PrintToString(positions) + " into " + std::to_string(top + 1));
    const EnvVector<int32_t> inverse = InvertTable(env, positions, top + 1);
    ASSERT_EQ(std::vector(inverse.begin(), inverse.end()), WalkStepByStep(positions, top));
  }
}

TEST_F(Boxes, InverseOfATableThatFallsIsTheWalks) {
  const float values[] = {4, 3, 0, 0};
  auto& box = New<FloatToneMappingBox>();
  box.DefineTable(0, values, 4, 255);
  const int32_t* inverse = box.InverseScaledTableOf(2, 3, 0, 0);
  // Coming down from 7 to 0, the walk gives outputs 7 to 1 to input 3, and output 0 to the middle
  // of inputs 2 and 3, which is 2. Climbing back to 3 and 4 it overwrites outputs 1 to 4 with
  // inputs 1 and 0, leaving 3 at the top.
  EXPECT_EQ(std::vector(inverse, inverse + 8), (std::vector{2, 1, 0, 0, 0, 3, 3, 3}));
}

TEST_F(Boxes, AnyTableCanBeInverted) {
  for (const int slope : {1, -1, 251}) {  // the last goes far beyond eight bits
    // The steepest slope reaches 251 * 255 = 64005, which still fits 16 bits.
    uint16_t values[256];
    for (int i = 0; i < 256; ++i)
      values[i] = static_cast<uint16_t>(slope < 0 ? 255 - i : slope * i);
    auto& box = New<InverseToneMappingBox>();
    box.DefineTable(0, values, 256, 0);
    EXPECT_EQ(box.ScaledTableOf(8, 8, 0, 0)[9], values[9]);
    const int32_t* inverse = box.InverseScaledTableOf(8, 8, 0, 0);
    // Contents are compared for the rising identity; for the other slopes it is enough that the
    // inversion returns.
    for (int i = 0; i < 256 && slope == 1; ++i) EXPECT_EQ(inverse[i], i);
    EXPECT_TRUE(Raises(ErrorInvalidRequest, [&] { box.ScaledTableOf(8, 10, 0, 0); }));
  }
}

TEST_F(Boxes, TablesAnswerOnlyRequestsOfTheirOwnPrecision) {
  constexpr const char* kOutput =
      "Codestream is requesting a tone mapping that does not fit to the output bit precision.";
  constexpr const char* kInput =
      "Codestream is requesting a tone mapping that does not fit to the input bit precision.";
  constexpr const char* kFraction =
      "Codestream is requesting a lookup table in a path that requires fractional bits";
  const std::vector<uint16_t> integers(256, 1);
  const std::vector<float> floats(256, 1);
  auto& tone = New<InverseToneMappingBox>();
  tone.DefineTable(0, integers.data(), 256, 0);
  auto& fixed = New<FloatToneMappingBox>();
  fixed.DefineTable(1, floats.data(), 256, 4);
  auto& open = New<FloatToneMappingBox>();
  open.DefineTable(2, floats.data(), 256, 255);
  EXPECT_NE(tone.ScaledTableOf(8, 8, 0, 0), nullptr);
  // Must come before the cases below: this first request settles the output precision of the open
  // box, and the later request for 8 bits is refused because of it.
  EXPECT_NE(open.InverseScaledTableOf(8, 12, 0, 0), nullptr) << "fixes the output at 12 bits";
  // Each request departs from what the box was defined for: 256 entries mean 8 input bits, so 7 do
  // not fit, and asking for fractional bits is refused with a reason of its own.
  const std::tuple<std::function<void()>, const char*> cases[] = {
      {[&] { tone.ScaledTableOf(8, 10, 0, 0); }, kOutput},
      {[&] { tone.ScaledTableOf(8, 8, 1, 0); }, kFraction},
      {[&] { tone.InverseScaledTableOf(7, 8, 0, 0); }, kInput},
      {[&] { fixed.FloatTableOf(8, 8, 0, 0); }, kOutput},
      {[&] { fixed.InverseScaledTableOf(8, 22, 0, 8); }, kOutput},
      {[&] { open.FloatTableOf(8, 8, 0, 0); }, kOutput},
      {[&] { open.InverseScaledTableOf(8, 12, 2, 0); }, kFraction}};
  for (const auto& [work, reason] : cases) {
    EXPECT_TRUE(Raises(ErrorInvalidRequest, reason, work));
  }
}

TEST_F(Boxes, FloatTableIsInterpolatedForFractionalInputs) {
  float values[256];
  std::iota(values, values + 256, 0.0f);
  auto& box = New<FloatToneMappingBox>();
  box.DefineTable(0, values, 256, 0);
  // Two fractional bits make index 41 stand for input 41 / 4 = 10.25, a quarter of the way from
  // entry 10 to entry 11. As entry i holds i, the result is 10.25 as well.
  EXPECT_EQ(box.UpscaleTable(8, 8, 2, 0)[41], 10.25f);
  EXPECT_EQ(box.InverseScaledTableOf(8, 8, 0, 0)[77], 77);
}

TEST_F(Boxes, ABoxDefinedAgainHandsOutNewTables) {
  auto& curve = New<ParametricToneMappingBox>();
  curve.DefineTable(0, CurveType::Identity, 1);
  const int32_t* identity = curve.ScaledTableOf(8, 8, 0, 0);
  curve.DefineTable(0, CurveType::Linear, 1, 0, 0.5f);
  // The new definition has no table yet, and the one built for Identity must not be found in its
  // place.
  EXPECT_EQ(curve.FindImpl(8, 8, 0, 0), nullptr);
  // Linear from 0 to 0.5 halves the input: 100 becomes 50.
  EXPECT_EQ(curve.ScaledTableOf(8, 8, 0, 0)[100], 50);
  EXPECT_EQ(identity[100], 100) << "a table handed out lives as long as its box";

  float values[256];
  std::iota(values, values + 256, 0.0f);
  auto& box = New<FloatToneMappingBox>();
  box.DefineTable(0, values, 256, 0);
  EXPECT_EQ(box.UpscaleTable(8, 8, 2, 0)[41], 10.25f);
  for (float& value : values) value *= 2;
  box.DefineTable(0, values, 256, 0);
  // Covers the upscaled table too: one kept from the first definition would still answer 10.25.
  EXPECT_EQ(box.UpscaleTable(8, 8, 2, 0)[41], 20.5f);
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { box.DefineTable(0, values, 256, 16); }));
  EXPECT_EQ(box.UpscaleTable(8, 8, 2, 0)[41], 20.5f) << "a definition that fails changes nothing";
}

// The error that the work raises.
Exception Raised(const std::function<void()>& work) {
  try {
    work();
  } catch (const Exception& error) {
    return error;
  }
  // Reached when the work raises nothing; the caller's comparisons then see a default error.
  return {};
}

TEST_F(Boxes, RangeErrorsNameTheirOperationAndFile) {
  Tables tables(env);
  auto& curve = New<ParametricToneMappingBox>();
  auto& floats = New<FloatToneMappingBox>();
  auto& integers = New<InverseToneMappingBox>();
  auto& matrix = New<LinearTransformationBox>();
  auto& specs = *new (env) MergingSpecBox(&tables, list.Head(), MergingSpecBox::kImageType);
  // Without a definition the requests below would stop at ErrorNotDefined and not reach the range
  // checks.
  curve.DefineTable(0, CurveType::Identity, 0);
  const float values[256] = {};
  floats.DefineTable(0, values, 256, 0);
  const int32_t identity[9] = {8192, 0, 0, 0, 8192, 0, 0, 0, 8192};
  // Call, operation and source file. The specification passes some values on to a sub-box, and the
  // error then names that sub-box: an index of 16 given to DefineQTable is reported by
  // NonlinearTrafoBox.
  const std::tuple<std::function<void()>, const char*, const char*> cases[] = {
      {[&] { curve.DefineTable(16, CurveType::Identity, 0); },
       "ParametricToneMappingBox::DefineTable", "boxes/parametrictonemappingbox"},
      {[&] { curve.ScaledTableOf(8, 30, 0, 4); }, "ParametricToneMappingBox::ScaledTableOf",
       "boxes/parametrictonemappingbox"},
      {[&] { curve.ExtendedInverseScaledTableOf(8, 8, 0, 0, 128, 40); },
       "ParametricToneMappingBox::ExtendedInverseScaledTableOf", "boxes/parametrictonemappingbox"},
      {[&] { curve.ApplyCurve(1, 255, 40, 255, 0); }, "ParametricToneMappingBox::ApplyCurve",
       "boxes/parametrictonemappingbox"},
      {[&] { floats.DefineTable(0, values, 256, 16); }, "FloatToneMappingBox::DefineTable",
       "boxes/floattonemappingbox"},
      {[&] { floats.UpscaleTable(8, 8, 30, 0); }, "FloatToneMappingBox::UpscaleTable",
       "boxes/floattonemappingbox"},
      {[&] { integers.DefineTable(16, nullptr, 0, 0); }, "InverseToneMappingBox::DefineTable",
       "boxes/inversetonemappingbox"},
      {[&] { matrix.DefineMatrix(4, identity); }, "LinearTransformationBox::DefineMatrix",
       "boxes/lineartransformationbox"},
      {[&] { specs.QTableIndexOf(4); }, "MergingSpecBox::QTableIndexOf", "boxes/mergingspecbox"},
      {[&] { specs.CreateLinearRamp(2, 0, 1); }, "MergingSpecBox::CreateLinearRamp",
       "boxes/mergingspecbox"},
      {[&] { specs.DefineQTable(0, 16); }, "NonlinearTrafoBox::DefineTransformationIndex",
       "boxes/nonlineartrafobox"},
      {[&] { specs.DefineHiddenBits(5); }, "RefinementSpecBox::DefineBaseRefinementScans",
       "boxes/refinementspecbox"},
      {[&] { specs.DefineOutputConversionTable(4, 0); },
       "OutputConversionBox::DefineOutputConversionTable", "boxes/outputconversionbox"},
  };
  for (const auto& [work, object, source] : cases) {
    SCOPED_TRACE(object);
    const Exception error = Raised(work);
    EXPECT_EQ(error.ErrorOf(), ErrorOutOfRange);
    EXPECT_STREQ(error.ObjectOf(), object);
    EXPECT_STREQ(error.SourceOf(), source);
  }
  EXPECT_NE(Raised([&] { curve.DefineTable(16, CurveType::Identity, 0); }).LineOf(),
            Raised([&] { curve.DefineTable(0, CurveType::Identity, 2); }).LineOf())
      << "each check raises from its own line";
}

// Multiplies the matrix by the inverse that the box computes and compares the product with the
// identity. Dividing by one, 8192 for fixed point and 1 for floats, brings both factors to real
// numbers.
template <typename Matrix, typename T>
void ExpectInverse(Matrix& box, const std::array<T, 9>& matrix, double one, double tolerance) {
  box.DefineMatrix(5, matrix.data());
  const T* inverse = box.InverseMatrixOf();
  for (int i = 0; i < 9; ++i) {
    double sum = 0;
    // Row i / 3 of the matrix times column i % 3 of the inverse. For i = 5 that is entries 3, 4, 5
    // with inverse entries 2, 5, 8.
    for (int k = 0; k < 3; ++k) sum += matrix[i / 3 * 3 + k] / one * inverse[3 * k + i % 3] / one;
    // Entries 0, 4 and 8 form the diagonal; the comparison yields 1 there and 0 elsewhere.
    EXPECT_NEAR(sum, i % 4 == 0, tolerance) << i;
  }
}

TEST_F(Boxes, MatrixTimesItsInverseIsTheIdentity) {
  using Entries = std::array<int32_t, 9>;
  auto& fixed = New<LinearTransformationBox>();
  auto& floating = New<FloatTransformationBox>();
  EXPECT_TRUE(Raises(ErrorNotDefined, [&] { fixed.MatrixOf(); }));
  for (const Entries& matrix : {Entries{8192, 0, 11485, 8192, -2819, -5850, 8192, 14516, 0},
                                {0, 8192, 0, 0, 0, -16384, 4096, 0, 0},
                                {8192, 8192, 0, 0, 8192, 0, 0, 0, 8192}}) {
    // Fixed-point entries come in steps of 1 / 8192, about 0.00012, and three products add up
    // their errors, so the tolerance is far wider than for floats.
    ExpectInverse(fixed, matrix, 8192, 1e-3);
    std::array<float, 9> scaled{};
    std::ranges::transform(matrix, scaled.begin(),
                           [](int32_t entry) { return static_cast<float>(entry) / 8192; });
    ExpectInverse(floating, scaled, 1, 1e-6);
  }
  // The zero matrix, one with an empty last row and one with two equal rows.
  for (const Entries& singular :
       {Entries{}, {8192, 0, 0, 0, 8192, 0, 0, 0, 0}, {8192, 8192, 0, 8192, 8192, 0, 0, 0, 8192}}) {
    // A singular matrix is accepted here; the error comes when its inverse is asked for.
    fixed.DefineMatrix(5, singular.data());
    EXPECT_TRUE(Raises(ErrorInvalidRequest,
                       "Invalid decorrelation matrix provided, the matrix is not invertible",
                       [&] { fixed.InverseMatrixOf(); }));
  }
}

// The first byte holds the identifier over the fractional bits, 13 for fixed point and 0 for
// floats; entries are 16-bit words with their sign, or IEEE bit patterns.
TEST_F(Boxes, MatrixPayloadsAreReadAsLaidOut) {
  auto& fixed = New<LinearTransformationBox>();
  auto& floating = New<FloatTransformationBox>();
  const Bytes entries = Hex("2000 FFFF 0000 0000 2000 0000 0000 0000 2000");
  const Bytes float_entries = Floats({1, -2, 0, 0, 1, 0, 0, 0, 0.5f});
  // 5D is identifier 5 with 13 fractional bits, 70 is identifier 7 with 0. With that byte the
  // sizes are 1 + 9 * 2 = 19 and 1 + 9 * 4 = 37.
  ByteSource mtrx(env, Hex("5D") + entries), ftrx(env, Hex("70") + float_entries);
  fixed.ParseBoxContent(&mtrx, 19);
  floating.ParseBoxContent(&ftrx, 37);
  EXPECT_EQ(fixed.IdOf(), 5);
  EXPECT_EQ(std::vector(fixed.MatrixOf(), fixed.MatrixOf() + 9),
            (std::vector<int32_t>{8192, -1, 0, 0, 8192, 0, 0, 0, 8192}));
  EXPECT_EQ(floating.IdOf(), 7);
  EXPECT_EQ(std::vector(floating.MatrixOf(), floating.MatrixOf() + 9),
            (std::vector<float>{1, -2, 0, 0, 1, 0, 0, 0, 0.5f}));

  const auto mtrx_case = [&](const Bytes& payload, uint64_t size) {
    // Payload and size are captured by value: the temporaries that they come from are gone by the
    // time the case runs.
    return [&, payload, size] {
      ByteSource source(env, payload);
      New<LinearTransformationBox>().ParseBoxContent(&source, size);
    };
  };
  const auto ftrx_case = [&](const Bytes& payload, uint64_t size) {
    return [&, payload, size] {
      ByteSource source(env, payload);
      New<FloatTransformationBox>().ParseBoxContent(&source, size);
    };
  };
  constexpr char kEof[] =
      "malformed JPEG stream, unexpected EOF while parsing the linear transformation box";
  // Each case spoils one thing: the size passed in, the identifier (4), the fractional bits (12
  // for fixed point, 13 for floats), or the data, which ends before the size says it should.
  const std::pair<std::function<void()>, const char*> cases[] = {
      {mtrx_case(Hex("5D") + entries, 18),
       "malformed JPEG stream, size of the linear transformation box is inccorrect"},
      {mtrx_case(Hex("4D") + entries, 19),
       "malformed JPEG stream, the M value of a linear transformation box is out of range"},
      {mtrx_case(Hex("5C") + entries, 19),
       "malformed JPEG stream, the t value of a linear transformation box is invalid"},
      {mtrx_case(Hex("5D") + Bytes(entries.begin(), entries.end() - 1), 19), kEof},
      {mtrx_case({}, 19), kEof},
      {ftrx_case(Hex("70") + float_entries, 19),
       "malformed JPEG stream, size of the linear transformation box is inccorrect"},
      {ftrx_case(Hex("7D") + float_entries, 37),
       "malformed JPEG stream, the t value of a linear transformation box is invalid"},
      {ftrx_case(Hex("70") + Bytes(float_entries.begin(), float_entries.end() - 2), 37), kEof}};
  for (const auto& [parse, reason] : cases) {
    SCOPED_TRACE(reason);
    EXPECT_TRUE(Raises(ErrorMalformedStream, reason, parse));
  }
}

// Worked by hand through the elimination: quotients rounded by half the pivot and cut toward zero
// (-4096.25 gives -4096), products shifted down arithmetically (-1365.5 gives -1366); and a
// permutation, whose first pivot lies off the diagonal, swapped back into its columns.
TEST_F(Boxes, FixedPointInverseIsExactlyTheEliminationsRounding) {
  using Entries = std::array<int32_t, 9>;
  auto& box = New<LinearTransformationBox>();
  // The exact inverse of the first matrix is 4096, -4096, -4096, 12288 in its upper corner, so
  // both diagonal entries show one unit of rounding. In the last, 8192 * 8192 / 24576 = 2730.67 is
  // rounded to 2731.
  for (const auto& [matrix, inverse] :
       {std::pair{Entries{24576, 8192, 0, 8192, 8192, 0, 0, 0, 8192},
                  Entries{4097, -4096, 0, -4096, 12289, 0, 0, 0, 8192}},
        {Entries{0, 8192, 0, 8192, 0, 0, 0, 0, 8192}, Entries{0, 8192, 0, 8192, 0, 0, 0, 0, 8192}},
        {Entries{24576, 0, 0, 0, 8192, 0, 0, 0, 8192},
         Entries{2731, 0, 0, 0, 8192, 0, 0, 0, 8192}}}) {
    box.DefineMatrix(5, matrix.data());
    const int32_t* computed = box.InverseMatrixOf();
    EXPECT_EQ(std::vector(computed, computed + 9), std::vector(inverse.begin(), inverse.end()));
  }
}

// Once the first pass has taken the 1 of diag(1, 0, 0), only zeros are left to pivot on. Going on
// with the entry that has been the pivot already would answer diag(1, 0, 0) as its own inverse.
TEST_F(Boxes, MatrixWithOnlyZerosLeftToPivotOnHasNoInverse) {
  constexpr char kSingular[] =
      "Invalid decorrelation matrix provided, the matrix is not invertible";
  auto& fixed = New<LinearTransformationBox>();
  auto& floating = New<FloatTransformationBox>();
  const int32_t fixed_diagonal[9] = {8192, 0, 0, 0, 0, 0, 0, 0, 0};
  const float float_diagonal[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  fixed.DefineMatrix(5, fixed_diagonal);
  floating.DefineMatrix(6, float_diagonal);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);  // a refused inverse is not kept, so it is refused again
    EXPECT_TRUE(Raises(ErrorInvalidRequest, kSingular, [&] { fixed.InverseMatrixOf(); }));
    EXPECT_TRUE(Raises(ErrorInvalidRequest, kSingular, [&] { floating.InverseMatrixOf(); }));
  }
}

// A new matrix needs a new inverse, even where the old one has been asked for.
TEST_F(Boxes, MatrixDefinedAgainHasTheInverseOfTheNewEntries) {
  auto& box = New<LinearTransformationBox>();
  const int32_t doubled[9] = {16384, 0, 0, 0, 16384, 0, 0, 0, 16384};
  const int32_t shear[9] = {8192, 8192, 0, 0, 8192, 0, 0, 0, 8192};
  box.DefineMatrix(5, doubled);
  // 16384 is 2.0 with 13 fractional bits, so its inverse is 0.5, or 4096. Asking now makes the box
  // compute an inverse that the next definition must discard.
  EXPECT_EQ(std::vector(box.InverseMatrixOf(), box.InverseMatrixOf() + 9),
            (std::vector<int32_t>{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}));
  box.DefineMatrix(5, shear);
  EXPECT_EQ(std::vector(box.InverseMatrixOf(), box.InverseMatrixOf() + 9),
            (std::vector<int32_t>{8192, -8192, 0, 0, 8192, 0, 0, 0, 8192}));
}

TEST_F(Boxes, SpecificationIsReadAsItWasDefined) {
  // Two separate sets of tables: what the reader knows can have come only through the written
  // bytes.
  Tables writer(env), reader(env);
  auto& defined = *new (env) MergingSpecBox(&writer, list.Head(), MergingSpecBox::kAlphaType);
  defined.DefineHiddenBits(0);
  defined.DefineResidualBits(4);
  defined.DefineLTable(2, defined.CreateLinearRamp(0, 0, 1));
  defined.DefineR2Table(3, defined.CreateIdentity(1));
  EXPECT_EQ(defined.CreateLinearRamp(0, 0, 1), 0) << "it is there already";
  // Nine matrix entries, plus a tenth that stays TagListEnd to close the list.
  std::vector<JPG_TagItem> entries(10, {TagListEnd, 0});
  for (uint32_t i = 0; i < 9; ++i) entries[i] = {0x80001000 + i, static_cast<int32_t>(i)};
  defined.DefineCTransformation(defined.ParseFreeFormTransformation(entries.data(), 0x80001000));
  defined.SetAlphaMode(AlphaBox::Method::Premultiplied, 10, 20, 30);
  // Refused definitions must leave no trace in what is written: Q table 0 is read back as kNoTable
  // below.
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { defined.DefineQTable(4, 0); }));
  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { defined.DefineQTable(0, 16); }));

  ByteSink sink(env);
  Box::WriteBoxMarkers(list.Head(), &sink);
  Parse(reader, sink.Written());
  const MergingSpecBox& read = *reader.AlphaSpecsOf();
  EXPECT_EQ((Bytes{read.HiddenBitsOf(), read.ResidualBitsOf(), read.LTableIndexOf(2),
                   read.R2TableIndexOf(3), read.QTableIndexOf(0)}),
            (Bytes{0, 4, 0, 1, kNoTable}));
  uint32_t r = 0, g = 0, b = 0;
  EXPECT_EQ(read.AlphaModeOf(r, g, b), AlphaBox::Method::Premultiplied);
  EXPECT_EQ(std::tuple(r, g, b), std::tuple(10u, 20u, 30u));
  // The matrix is looked up through the alpha channel's tables, by the identifier that the
  // specification carries. Entry 7 was given the value 7 above.
  EXPECT_EQ(dynamic_cast<LinearTransformationBox&>(
                *reader.CreateAlphaTables()->FindMatrix(read.CTransformationOf()))
                .MatrixOf()[7],
            7);
  EXPECT_EQ(reader.FindToneMapping(1), nullptr) << "the image has a name space of its own";
}

TEST_F(Boxes, AClientsTableBecomesABoxOnlyOnce) {
  constexpr uint32_t kBase = 0x80001000;
  Tables tables(env);
  const std::vector<uint16_t> integers(256, 7);
  const std::vector<float> floats(256, 7);
  const JPG_TagItem first[] = {{kBase + 8, integers.data()}, {TagListEnd, 0}},
                    second[] = {{kBase + 9, floats.data()}, {TagListEnd, 0}};
  Bytes indices;
  // Each list is passed twice. The second time the box made before is found again, so the indices
  // repeat instead of growing to 3.
  for (const JPG_TagItem* tags : {first, second, first, second})
    indices.push_back(tables.BuildToneMapping(tags, kBase, 8, 12)->TableDestinationOf());
  EXPECT_EQ(indices, (Bytes{0, 1, 0, 1}));
  EXPECT_EQ(tables.BuildToneMapping(nullptr, kBase, 8, 12), nullptr);
}

TEST_F(Boxes, SubBoxHidesATopLevelBox) {
  Tables tables(env);
  // Both boxes claim index 3, in the upper half of their first payload byte.
  Parse(tables, WholeBox("SPEC", SubBox("CURV", Hex("32 00") + Bytes(16))) +
                    WholeBox("TONE", Hex("30") + Bytes(512)));
  EXPECT_EQ(tables.FindToneMapping(3)->BoxTypeOf(), FourCC("CURV"));
  EXPECT_EQ(tables.CreateResidualTables()->FindToneMapping(3), tables.FindToneMapping(3));
  // No box here uses 0 to 2, yet the number handed out is the one after 3.
  EXPECT_EQ(tables.ImageNamespace()->AllocateNonlinearityID(), 4);
}

TEST_F(Boxes, ADefinitionMakesItsSubBoxOnceAndOnlyForAnAcceptedValue) {
  Tables tables(env);
  auto& specs = *new (env) MergingSpecBox(&tables, list.Head(), MergingSpecBox::kImageType);
  // The rows run in order on one specification and depend on each other. The third finds the L
  // transformation made by the first and allocates nothing; hidden bits of 0 need no sub-box,
  // while 2 makes one.
  const struct {
    std::function<void()> define;
    size_t allocations;
  } cases[] = {{[&] { specs.DefineLTransformation(DecorrelationType::YCbCr); }, 1},
               {[&] { specs.DefineCTransformation(DecorrelationType::Identity); }, 1},
               {[&] { specs.DefineLTransformation(DecorrelationType::Identity); }, 0},
               {[&] { specs.DefineQTable(1, 7); }, 1},
               {[&] { specs.DefineClipping(false); }, 1},
               {[&] { specs.DefineHiddenBits(0); }, 0},
               {[&] { specs.DefineHiddenBits(2); }, 1}};
  for (const auto& row : cases) {
    const size_t allocations = env.allocations, releases = env.released.size();
    row.define();
    EXPECT_EQ(env.allocations - allocations, row.allocations);
    EXPECT_EQ(env.released.size(), releases) << "nothing is made only to be given back";
  }
  // The value of the third row, so reusing the sub-box did replace YCbCr.
  EXPECT_EQ(specs.LTransformationOf(), DecorrelationType::Identity);
  EXPECT_EQ(specs.CTransformationOf(), DecorrelationType::Identity);
  EXPECT_EQ(specs.QTableIndexOf(1), 7);
  EXPECT_FALSE(specs.usesClipping());
  EXPECT_EQ(specs.HiddenBitsOf(), 2);

  EXPECT_TRUE(Raises(ErrorOutOfRange, [&] { specs.DefineRTable(0, 16); }));
  EXPECT_EQ(specs.RTableIndexOf(0), kNoTable) << "a refused value makes no sub-box";
}

TEST_F(Boxes, FileTypeBoxHoldsItsBrandsInOneArrayOfJustTheirNumber) {
  auto& box = New<FileTypeBox>();
  EXPECT_FALSE(box.isCompatbileTo(FileTypeBox::kBrand));
  std::vector<size_t> arrays;
  for (uint32_t brand = 1; brand <= 4; ++brand) {
    box.addCompatibility(brand);
    arrays.push_back(env.allocations);
  }
  EXPECT_EQ(arrays, (std::vector<size_t>{arrays[0], arrays[0] + 1, arrays[0] + 2, arrays[0] + 3}))
      << "a new array for every brand";
  for (size_t i = 0; i < arrays.size(); ++i) {
    // The counter stands one past the number of the newest allocation, hence the - 1. A result of
    // 0 or more means released, which must hold for every array except the last.
    EXPECT_EQ(env.ReleasedAt(arrays[i] - 1) >= 0, i + 1 < arrays.size()) << "the old one goes";
  }
  EXPECT_TRUE(box.isCompatbileTo(3));

  // Four bytes of brand, four more, then three compatible brands of four bytes: 20 in all.
  ByteSource payload(env, Text("jpxt") + Bytes(4) + Text("abcdefghijkl"));
  const size_t before = env.allocations;
  box.ParseBoxContent(&payload, 20);
  // Three brands read together take one array, unlike brands added one by one.
  EXPECT_EQ(env.allocations, before + 1);
  EXPECT_TRUE(box.isCompatbileTo(FourCC("efgh")));
  // Parsing replaces the earlier brands and does not add to them.
  EXPECT_FALSE(box.isCompatbileTo(3));
}

}  // namespace
}  // namespace vorkel::test
