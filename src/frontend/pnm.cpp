#include "vorkel/frontend/pnm.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "frontend/textnumbers.hpp"
#include "tools/file.hpp"
#include "vorkel/frontend/toolsettings.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

constexpr int kReadError = 20;
constexpr int kMaxHiddenBits = 4;

using Pixel = std::array<double, 3>;

bool ReadSize(std::FILE* file, int64_t most, int& size) {
  const int64_t number = ReadInteger(file).value_or(0);
  if (number < 1 || number > most) return false;
  size = static_cast<int>(number);
  return true;
}

void SkipComments(std::FILE* file) {
  char line[256];
  while (std::ungetc(std::fgetc(file), file) == '#' && std::fgets(line, sizeof(line), file)) {
  }
}

// The last number of the header, and the character that ends it.
bool ReadRange(std::FILE* file, bool is_float, int& precision, bool& big_endian) {
  if (is_float) {
    double scale = 1;
    if (std::fscanf(file, "%lf", &scale) != 1) return false;
    big_endian = !(scale < 0);
    precision = 16;
  } else {
    int max = 0;
    if (!ReadSize(file, UINT16_MAX, max)) return false;
    precision = static_cast<int>(std::bit_width(static_cast<unsigned>(max)));
  }
  std::fgetc(file);
  return true;
}

// NaN at the end of the file.
double ReadSample(std::FILE* file, int precision) {
  const int high = precision > 8 ? std::fgetc(file) : 0;
  const int low = std::fgetc(file);
  return low == EOF ? std::nan("") : high << 8 | low;
}

Pixel FromXyz(const Pixel& xyz) {
  const auto [x, y, z] = xyz;
  return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
          -0.969266 * x + 1.8760108 * y + 0.041556 * z, 0.0556434 * x - 0.2040259 * y + 1.057 * z};
}

}  // namespace

std::FILE* OpenPNMFile(const char* path, int& width, int& height, int& depth, int& precision,
                       bool& is_float, bool& big_endian) {
  File file(std::fopen(path, "rb"));
  if (!file) {
    std::perror("unable to open the input file");
    return nullptr;
  }
  is_float = big_endian = false;
  char magic = 0, kind = 0;
  if (std::fscanf(file.get(), "%c%c ", &magic, &kind) != 2) {
    std::fputs(
        "unrecognized input file format, must be PPM or PGM without comments in the header\n",
        stderr);
    return nullptr;
  }
  if (magic == 'P' && (kind == '5' || kind == '6' || kind == 'f' || kind == 'F')) {
    is_float = kind == 'f' || kind == 'F';
    depth = kind == '5' || kind == 'f' ? 1 : 3;
    SkipComments(file.get());
    if (ReadSize(file.get(), INT32_MAX, width) && ReadSize(file.get(), INT32_MAX, height) &&
        ReadRange(file.get(), is_float, precision, big_endian)) {
      return file.release();
    }
  }
  std::fputs("unsupported or invalid PNM format\n", stderr);
  return nullptr;
}

std::FILE* PrepareAlphaForRead(const char* path, int width, int height, int& precision,
                               bool& is_float, bool& big_endian, bool residual, int& hidden_bits,
                               uint16_t* table) {
  int alpha_width = 0, alpha_height = 0, depth = 0;
  File file(OpenPNMFile(path, alpha_width, alpha_height, depth, precision, is_float, big_endian));
  if (!file) return nullptr;
  if (alpha_width != width || alpha_height != height) {
    std::fprintf(
        stderr,
        "The dimensions of the alpha channel in %s alpha do not match the image dimensions.\n",
        path);
    return nullptr;
  }
  if (depth != 1) {
    std::fprintf(stderr, "The alpha channel in %s must have a depth of one component.\n", path);
    return nullptr;
  }
  if (precision < 8) {
    std::fprintf(stderr, "The precision of the alpha channel in %s must be at least 8 bits.\n",
                 path);
  }
  if (precision <= 8) {
    hidden_bits = 0;
    return file.release();
  }
  if (residual) {
    BuildGammaMapping(1, 1, table, is_float, MaxValueOf(precision), hidden_bits);
    return file.release();
  }
  if (precision - 8 != hidden_bits) {
    std::fprintf(stderr,
                 "alpha channel data precision does not match the frame precision.\n"
                 "Please either enable residual coding with -ar or enable refinement\n"
                 "coding with -aR %d. This only works for channel precisions up to 12 bits\n",
                 precision - 8);
    file.reset();
  }
  if (hidden_bits > kMaxHiddenBits) {
    std::fputs(
        "Alpha channel precision is too large, can have at most four refinement scans, i.e.\n"
        "the maximum alpha precision is 12. Try to enable residual alpha coding with -ar.\n",
        stderr);
    file.reset();
  }
  return file.release();
}

double readFloat(std::FILE* file, bool big_endian) {
  std::array<uint8_t, 4> bytes{};
  if (std::fread(bytes.data(), bytes.size(), 1, file) != 1) return std::nan("");
  if (big_endian != (std::endian::native == std::endian::big)) std::ranges::reverse(bytes);
  return std::bit_cast<float>(bytes);
}

bool ReadRGBTriple(std::FILE* file, int& r, int& g, int& b, double& luminance, int precision,
                   int depth, bool is_float, bool big_endian, bool xyz) {
  const auto next = [&] {
    return is_float ? readFloat(file, big_endian) : ReadSample(file, precision);
  };
  const bool color = depth == 3;
  const double first = next();
  Pixel pixel = color ? Pixel{first, next(), next()} : Pixel{first, first, first};
  if (std::isnan(pixel[2])) {
    std::fputs("Error reading the source file\n", stderr);
    std::exit(kReadError);
  }

  bool clamped = std::ranges::any_of(pixel, [](double sample) { return sample < 0; });
  for (double& sample : pixel) sample = std::max(sample, 0.0);
  if (color && xyz) {
    pixel = FromXyz(pixel);
    // Integer samples are truncated before the luminance is taken from them.
    if (!is_float) {
      for (double& sample : pixel) sample = std::trunc(sample);
    }
  }

  const int max = MaxValueOf(precision);
  luminance = color ? 0.2126 * pixel[0] + 0.7152 * pixel[1] + 0.0722 * pixel[2] : pixel[0];
  if (!is_float) luminance /= max;
  const auto convert = [&](double sample) {
    if (is_float) return DoubleToHalf(sample);
    const int value = static_cast<int>(sample);
    if (!color || !xyz) return value;
    clamped |= value < 0 || value > max;
    return std::clamp(value, 0, max);
  };
  r = convert(pixel[0]);
  g = convert(pixel[1]);
  b = convert(pixel[2]);
  return clamped;
}

}  // namespace vorkel
