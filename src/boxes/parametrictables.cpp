// The curves scaled to ranges of samples.

#include <algorithm>
#include <cmath>

#include "vorkel/boxes/parametrictonemappingbox.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "boxes/parametrictonemappingbox";
constexpr uint32_t kMaxSampleBits = 31;

// value * unit, to the nearest integer that can be held; 0 for a NaN.
int32_t Round(double value, double unit) {
  // The fused step rounds once, and halves go up: 2.5 becomes 3 and -2.5 becomes -2. The clamp
  // comes before the cast because converting an out-of-range double is undefined, and a NaN needs
  // its own test as it would pass the clamp.
  const double rounded = std::floor(std::fma(unit, value, 0.5));
  return std::isnan(rounded)
             ? 0
             : static_cast<int32_t>(std::clamp<double>(rounded, INT32_MIN, INT32_MAX));
}

// A NaN fails both comparisons and is returned as it is.
double Clip(double value, double limit) { return value < 0 ? 0 : value > limit ? limit : value; }

}  // namespace

// The unit is the sample value that stands for 1.0 on the curve, and the limit is the largest
// sample with its fraction bits. For max 255 and fract 4 the limit is 256 * 16 - 1 = 4095; the
// unit is 4096 if rounding_ is 0 and 255 * 16 = 4080 if it is 1.
auto ParametricToneMappingBox::ScaleOf(int32_t max, uint8_t fract, const char* object) const
    -> Scale {
  const double step = std::ldexp(1.0, Checked(fract, kMaxSampleBits, object, kSource));
  return {(max + 1.0 - rounding_) * step, (max + 1.0) * step - 1};
}

// A range of a single bit has no scale of its own.
double ParametricToneMappingBox::UnitOf(int32_t max, uint8_t fract, const char* object) const {
  // Passing rounding_ as the maximum cancels it out: (0 + 1 - 0) and (1 + 1 - 1) are both 1, so
  // the unit is 2 to the power of fract in either case.
  return ScaleOf(max > 1 ? max : rounding_, fract, object).unit;
}

// ScaleOf checks only the fraction bits, so the sum is checked here first. It is formed as an int
// and cannot wrap at 256.
double ParametricToneMappingBox::UnitOfBits(uint8_t bits, uint8_t fract, const char* object) const {
  Checked(bits + fract, kMaxSampleBits, object, kSource);
  return UnitOf(MaxValueOf(bits), fract, object);
}

// A plain table has offset 0 and spans out_bits, so it shares its entry with an extended request
// that has these same values.
auto ParametricToneMappingBox::FindImpl(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract,
                                        uint8_t out_fract) const -> TableImpl* {
  return FindImpl(in_bits, out_bits, in_fract, out_fract, 0, out_bits);
}

auto ParametricToneMappingBox::FindImpl(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract,
                                        uint8_t out_fract, uint32_t offset, uint8_t bits) const
    -> TableImpl* {
  for (TableImpl& tables : tables_) {
    if (tables.key == TableImpl::Key{in_bits, out_bits, in_fract, out_fract, offset, bits}) {
      return &tables;
    }
  }
  return nullptr;
}

// One entry holds the integer, float and inverse tables for a key, and each is filled on its own
// when first asked for. New entries go to the front, which leaves the oldest at the end of the
// list; DefineTable counts on reaching that end.
auto ParametricToneMappingBox::ProvideImpl(const TableImpl::Key& key) -> TableImpl& {
  TableImpl* tables =
      FindImpl(key.in_bits, key.out_bits, key.in_fract, key.out_fract, key.offset, key.bits);
  if (!tables) {
    tables = tables_.Head() = new (EnvironOf()) TableImpl(EnvironOf(), key, tables_.Head());
  }
  return *tables;
}

// A table is kept only once it is whole, since a curve may raise an error at any entry.
template <typename T, typename Entry>
T* ParametricToneMappingBox::Tabulate(EnvVector<T>& table, int bits, Entry entry,
                                      const char* object) {
  // A table that has entries is returned without calling the curve again. Tables can be kept this
  // way because DefineTable takes the whole list away when the curve changes.
  if (table.empty()) {
    EnvVector<T> entries(TableSizeFor(bits, object, kSource), EnvironOf());
    for (uint32_t i = 0; i < entries.size(); ++i) entries[i] = entry(i);
    table = std::move(entries);
  }
  return table.data();
}

// Index i stands for the curve input i * step, and the result is scaled to the output range.
// Identity from 8 to 10 bits maps 255 to 1023 if rounding_ is 1 (units 255 and 1023), but to 1020
// if it is 0 (units 256 and 1024). Both bit depths are checked before ProvideImpl adds an entry to
// the list.
const int32_t* ParametricToneMappingBox::ScaledTableOf(uint8_t in_bits, uint8_t out_bits,
                                                       uint8_t in_fract, uint8_t out_fract) {
  constexpr const char* kObject = "ParametricToneMappingBox::ScaledTableOf";
  const double step = 1 / UnitOfBits(in_bits, in_fract, kObject);
  const double unit = UnitOfBits(out_bits, out_fract, kObject);
  return Tabulate(
      ProvideImpl({in_bits, out_bits, in_fract, out_fract, 0, out_bits}).scaled, in_bits + in_fract,
      [&](uint32_t i) { return Round(TableValue(i * step), unit); }, kObject);
}

const float* ParametricToneMappingBox::FloatTableOf(uint8_t in_bits, uint8_t out_bits,
                                                    uint8_t in_fract, uint8_t out_fract) {
  constexpr const char* kObject = "ParametricToneMappingBox::FloatTableOf";
  const double step = 1 / UnitOfBits(in_bits, in_fract, kObject);
  const double unit = UnitOfBits(out_bits, out_fract, kObject);
  // Entries are neither rounded to integers nor clamped, so they may lie outside the output range.
  // The product is taken in double precision and narrowed last.
  return Tabulate(
      ProvideImpl({in_bits, out_bits, in_fract, out_fract, 0, out_bits}).floats, in_bits + in_fract,
      [&](uint32_t i) { return static_cast<float>(unit * TableValue(i * step)); }, kObject);
}

int32_t* ParametricToneMappingBox::InverseScaledTableOf(uint8_t in_bits, uint8_t out_bits,
                                                        uint8_t in_fract, uint8_t out_fract) {
  return InverseTable({in_bits, out_bits, in_fract, out_fract, 0, out_bits},
                      "ParametricToneMappingBox::InverseScaledTableOf");
}

int32_t* ParametricToneMappingBox::ExtendedInverseScaledTableOf(uint8_t in_bits, uint8_t out_bits,
                                                                uint8_t in_fract, uint8_t out_fract,
                                                                uint32_t offset, uint8_t bits) {
  return InverseTable({in_bits, out_bits, in_fract, out_fract, offset, bits},
                      "ParametricToneMappingBox::ExtendedInverseScaledTableOf");
}

// Input and output swap roles: the table is indexed by output samples and yields input samples.
// Its size comes from key.bits, not key.out_bits, so an extended table can cover more than the
// plain output range.
int32_t* ParametricToneMappingBox::InverseTable(const TableImpl::Key& key, const char* object) {
  const double step = 1 / UnitOfBits(key.out_bits, key.out_fract, object);
  const double unit = UnitOfBits(key.in_bits, key.in_fract, object);
  const int32_t max = MaxValueOf(key.in_bits + key.in_fract);
  return Tabulate(
      ProvideImpl(key).inverse, key.bits + key.out_fract,
      [&](uint32_t i) {
        // The offset counts table entries, fraction bits included. The unsigned difference wraps
        // below the offset and the cast turns it negative again: entry 1 with offset 4 gives -3.
        const double x = InverseTableValue(static_cast<int32_t>(i - key.offset) * step);
        // Round has already dealt with NaN and infinities, so the entry always ends within 0 to
        // max and fits the input precision.
        return std::clamp(Round(x, unit), 0, max);
      },
      object);
}

// With in_max of 0 or 1 the input has no sample range and goes to the curve unclipped. The result
// is not clipped in either case, so the caller has to expect values beyond out_max.
double ParametricToneMappingBox::ApplyCurve(double x, int32_t in_max, uint8_t in_fract,
                                            int32_t out_max, uint8_t out_fract) const {
  constexpr const char* kObject = "ParametricToneMappingBox::ApplyCurve";
  if (in_max > 1) x = Clip(x, ScaleOf(in_max, in_fract, kObject).limit);
  return TableValue(x / UnitOf(in_max, in_fract, kObject)) * UnitOf(out_max, out_fract, kObject);
}

// Here in_max and in_fract describe y, the output side of the curve, and out_max the recovered
// input. Only the result is clipped, and only when out_max gives it a range.
double ParametricToneMappingBox::ApplyInverseCurve(double y, int32_t in_max, uint8_t in_fract,
                                                   int32_t out_max, uint8_t out_fract) const {
  constexpr const char* kObject = "ParametricToneMappingBox::ApplyInverseCurve";
  const double x = InverseTableValue(y / UnitOf(in_max, in_fract, kObject)) *
                   UnitOf(out_max, out_fract, kObject);
  return out_max > 1 ? Clip(x, ScaleOf(out_max, out_fract, kObject).limit) : x;
}

double ParametricToneMappingBox::InverseOfQuotient(double numerator, double denominator,
                                                   int32_t max, uint8_t fract) const {
  const auto [unit, limit] = ScaleOf(max, fract, "ParametricToneMappingBox::InverseOfQuotient");
  // A denominator that is zero, negative or NaN fails the comparison and gives the limit, so there
  // is no division by zero.
  return denominator > 0 ? Clip(InverseTableValue(numerator / denominator) * unit, limit) : limit;
}

}  // namespace vorkel
