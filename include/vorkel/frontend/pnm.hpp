#pragma once

#include <cstdint>
#include <cstdio>

namespace vorkel {

// Source images of a command-line encoder: binary PGM, PPM and PFM. The library itself reads none.
// Messages go to the standard error.

// The file, positioned at its first sample and for the caller to close; null after a message.
// The precision is the number of bits that holds the maximum value, 16 for floating point.
std::FILE* OpenPNMFile(const char* path, int& width, int& height, int& depth, int& precision,
                       bool& is_float, bool& big_endian);

// The same for the alpha channel of an image of this size. Beyond eight bits it needs either a
// residual, for which `table` is filled as by BuildGammaMapping, or matching hidden bits.
std::FILE* PrepareAlphaForRead(const char* path, int width, int height, int& precision,
                               bool& is_float, bool& big_endian, bool residual, int& hidden_bits,
                               uint16_t* table);

// Reads a pixel, floating-point samples as half-precision bits, converting from XYZ if asked to.
// True if a value had to be clamped. Ends the process with status 20 if the file ends first.
bool ReadRGBTriple(std::FILE* file, int& r, int& g, int& b, double& luminance, int precision,
                   int depth, bool is_float, bool big_endian, bool xyz);

// NaN at the end of the file.
double readFloat(std::FILE* file, bool big_endian);

}  // namespace vorkel
