// One file as an image, as an alpha channel and as the other texts that a tool reads.

#include "vorkel/frontend/pnm.hpp"

#include <algorithm>

#include "support/files.hpp"
#include "vorkel/frontend/toolsettings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorkel;
  constexpr long kLargestPixel = 12;
  static const test::ScratchDir dir;
  const std::string path = dir.Put("in", test::Bytes(data, data + size));

  int width = 0, height = 0, depth = 0, precision = 0, hidden_bits = 0;
  bool is_float = false, big_endian = false;
  if (std::FILE* file =
          OpenPNMFile(path.c_str(), width, height, depth, precision, is_float, big_endian)) {
    // Reading past the end, or a NaN, which stands for it, would end the process as it is meant to.
    const bool safe = !is_float || std::none_of(data, data + size,
                                                [](uint8_t byte) { return (byte & 0x7F) == 0x7F; });
    for (bool xyz = false; safe && std::ftell(file) + kLargestPixel <= static_cast<long>(size);
         xyz = !xyz) {
      int r = 0, g = 0, b = 0;
      double luminance = 0;
      ReadRGBTriple(file, r, g, b, luminance, precision, depth, is_float, big_endian, xyz);
    }
    std::fclose(file);
  }
  uint16_t table[256];
  if (std::FILE* file = PrepareAlphaForRead(path.c_str(), width, height, precision, is_float,
                                            big_endian, size % 2, hidden_bits, table)) {
    std::fclose(file);
  }

  int32_t luma[64], chroma[64];
  ParseQuantizationSteps(luma, chroma, path.c_str());
  uint8_t sub_x[4], sub_y[4];
  ParseSubsamplingFactors(sub_x, sub_y, std::string(data, data + size).c_str(), 4);
  return 0;
}
