// The curves scaled to ranges of samples.

#include <algorithm>
#include <cmath>

#include "vorkel/boxes/parametrictonemappingbox.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

constexpr char kScaling[] = "ParametricToneMappingBox::ScaleOf";
constexpr uint32_t kMaxSampleBits = 31;

// value * unit, to the nearest integer that can be held; 0 for a NaN.
int32_t Round(double value, double unit) {
  const double rounded = std::floor(std::fma(unit, value, 0.5));
  return std::isnan(rounded)
             ? 0
             : static_cast<int32_t>(std::clamp<double>(rounded, INT32_MIN, INT32_MAX));
}

double Clip(double value, double limit) { return value < 0 ? 0 : value > limit ? limit : value; }

}  // namespace

auto ParametricToneMappingBox::ScaleOf(int32_t max, uint8_t fract) const -> Scale {
  const double step = std::ldexp(1.0, Checked(fract, kMaxSampleBits, kScaling));
  return {(max + 1.0 - rounding_) * step, (max + 1.0) * step - 1};
}

// A range of a single bit has no scale of its own.
double ParametricToneMappingBox::UnitOf(int32_t max, uint8_t fract) const {
  return ScaleOf(max > 1 ? max : rounding_, fract).unit;
}

double ParametricToneMappingBox::UnitOfBits(uint8_t bits, uint8_t fract) const {
  Checked(bits + fract, kMaxSampleBits, kScaling);
  return UnitOf(MaxValueOf(bits), fract);
}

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
T* ParametricToneMappingBox::Tabulate(EnvVector<T>& table, int bits, Entry entry) {
  if (table.empty()) {
    EnvVector<T> entries(TableSizeFor(bits, kScaling), EnvironOf());
    for (uint32_t i = 0; i < entries.size(); ++i) entries[i] = entry(i);
    table = std::move(entries);
  }
  return table.data();
}

const int32_t* ParametricToneMappingBox::ScaledTableOf(uint8_t in_bits, uint8_t out_bits,
                                                       uint8_t in_fract, uint8_t out_fract) {
  const double step = 1 / UnitOfBits(in_bits, in_fract), unit = UnitOfBits(out_bits, out_fract);
  return Tabulate(ProvideImpl({in_bits, out_bits, in_fract, out_fract, 0, out_bits}).scaled,
                  in_bits + in_fract,
                  [&](uint32_t i) { return Round(TableValue(i * step), unit); });
}

const float* ParametricToneMappingBox::FloatTableOf(uint8_t in_bits, uint8_t out_bits,
                                                    uint8_t in_fract, uint8_t out_fract) {
  const double step = 1 / UnitOfBits(in_bits, in_fract), unit = UnitOfBits(out_bits, out_fract);
  return Tabulate(ProvideImpl({in_bits, out_bits, in_fract, out_fract, 0, out_bits}).floats,
                  in_bits + in_fract,
                  [&](uint32_t i) { return static_cast<float>(unit * TableValue(i * step)); });
}

int32_t* ParametricToneMappingBox::InverseScaledTableOf(uint8_t in_bits, uint8_t out_bits,
                                                        uint8_t in_fract, uint8_t out_fract) {
  return ExtendedInverseScaledTableOf(in_bits, out_bits, in_fract, out_fract, 0, out_bits);
}

int32_t* ParametricToneMappingBox::ExtendedInverseScaledTableOf(uint8_t in_bits, uint8_t out_bits,
                                                                uint8_t in_fract, uint8_t out_fract,
                                                                uint32_t offset, uint8_t bits) {
  const double step = 1 / UnitOfBits(out_bits, out_fract), unit = UnitOfBits(in_bits, in_fract);
  TableImpl& tables = ProvideImpl({in_bits, out_bits, in_fract, out_fract, offset, bits});
  return Tabulate(tables.inverse, bits + out_fract, [&](uint32_t i) {
    const double x = InverseTableValue(static_cast<int32_t>(i - offset) * step);
    return std::clamp(Round(x, unit), 0, MaxValueOf(in_bits + in_fract));
  });
}

double ParametricToneMappingBox::ApplyCurve(double x, int32_t in_max, uint8_t in_fract,
                                            int32_t out_max, uint8_t out_fract) const {
  if (in_max > 1) x = Clip(x, ScaleOf(in_max, in_fract).limit);
  return TableValue(x / UnitOf(in_max, in_fract)) * UnitOf(out_max, out_fract);
}

double ParametricToneMappingBox::ApplyInverseCurve(double y, int32_t in_max, uint8_t in_fract,
                                                   int32_t out_max, uint8_t out_fract) const {
  const double x = InverseTableValue(y / UnitOf(in_max, in_fract)) * UnitOf(out_max, out_fract);
  return out_max > 1 ? Clip(x, ScaleOf(out_max, out_fract).limit) : x;
}

double ParametricToneMappingBox::InverseOfQuotient(double numerator, double denominator,
                                                   int32_t max, uint8_t fract) const {
  const auto [unit, limit] = ScaleOf(max, fract);
  return denominator > 0 ? Clip(InverseTableValue(numerator / denominator) * unit, limit) : limit;
}

}  // namespace vorkel
