#include "vorkel/frontend/toolsettings.hpp"

#include <algorithm>
#include <cmath>

#include "frontend/textnumbers.hpp"
#include "tools/file.hpp"

namespace vorkel {
namespace {

constexpr int kHalfInfinity = 0x7C00;
constexpr int kHalfNaN = 0x7E00;

// The sRGB curve is a straight line up to the knee.
constexpr double kKnee = 0.04045;

double PowerSegment(double value, double gamma) { return std::pow((value + 0.055) / 1.055, gamma); }

bool StoreStep(std::optional<int64_t> step, const char* path, int32_t& target) {
  if (!step) {
    std::fprintf(stderr, "cannot parse an integer value from %s as quantization matrix entry\n",
                 path);
    return false;
  }
  if (*step < 1 || *step > INT16_MAX) {
    std::fprintf(
        stderr,
        "quantization matrix entry %d in file %s is out of range, must be > 0 and < 32768\n",
        static_cast<int>(std::clamp<int64_t>(*step, INT32_MIN, INT32_MAX)), path);
    return false;
  }
  target = static_cast<int32_t>(*step);
  return true;
}

}  // namespace

void SplitQualityC(int quality, bool hdr, int& base, int& residual) {
  if (!hdr || quality < 5) {
    base = std::min(quality, 100);
    residual = 0;
    return;
  }
  base = static_cast<int>(0.75 * (quality - 5));
  residual = static_cast<int>(0.25 * (quality - 5) + 5);
  if (base > 90) {
    base = 90;
    residual = quality - 90;
  }
  if (residual > 100) {
    base = std::min(base + (residual - 100), 100);
    residual = 100;
  }
}

void ParseSubsamplingFactors(uint8_t* sub_x, uint8_t* sub_y, const char* text, int count) {
  char* end = nullptr;
  for (int i = 0; i < count; ++i, text = end + 1) {
    sub_x[i] = static_cast<uint8_t>(std::strtol(text, &end, 0));
    if (*end != 'x' && *end != 'X') return;
    sub_y[i] = static_cast<uint8_t>(std::strtol(end + 1, &end, 0));
    if (*end != ',') return;
  }
}

bool ParseQuantizationSteps(int32_t* luma, int32_t* chroma, const char* path) {
  const File file(std::fopen(path, "r"));
  if (!file) {
    std::fprintf(stderr, "could not open %s as source for quantization matrix\n", path);
    return false;
  }
  for (int i = 0; i < 64; ++i) {
    if (!StoreStep(ReadInteger(file.get()), path, luma[i])) return false;
    chroma[i] = luma[i];
  }
  for (int i = 0; i < 64; ++i) {
    const auto step = ReadInteger(file.get());
    if (!step && i == 0) break;
    if (!StoreStep(step, path, chroma[i])) return false;
  }
  return true;
}

int DoubleToHalf(double value) {
  if (std::isnan(value)) return kHalfNaN;
  const int sign = value < 0 ? 0x8000 : 0;
  const double size = std::fabs(value);
  if (size >= 0x1p16) return sign | kHalfInfinity;
  if (size < 0x1p-14) return sign | static_cast<int>(size * 0x1p24);
  int exponent = 0;
  const double mantissa = std::frexp(size, &exponent);
  return sign | (exponent + 14) << 10 | (static_cast<int>(mantissa * 2048) & 0x3FF);
}

void BuildGammaMapping(double gamma, double exposure, uint16_t* table, bool half_float, int max,
                       int hidden_bits) {
  const int size = 256 << hidden_bits;
  const double limit = half_float ? kHalfInfinity - 1 : max;
  const double offset = std::ldexp(1.0, -hidden_bits - 12);
  const double slope = PowerSegment(kKnee, gamma) / kKnee;
  for (int i = 0; i < size; ++i) {
    double value = static_cast<double>(i) / (size - 1);
    if (gamma != 1) {
      value = (value <= kKnee ? value * slope : PowerSegment(value, gamma)) / exposure;
    }
    const double entry = half_float ? DoubleToHalf(value + offset) : limit * (value + offset) + 0.5;
    table[i] = static_cast<uint16_t>(static_cast<int>(std::fmax(std::fmin(entry, limit), 0)));
  }
}

}  // namespace vorkel
