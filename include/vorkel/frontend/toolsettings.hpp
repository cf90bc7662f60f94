#pragma once

#include <cstdint>

namespace vorkel {

// Settings of a command-line encoder. The library itself uses none of this.

// Divides one quality figure between the base image and, with `hdr`, the residual.
void SplitQualityC(int quality, bool hdr, int& base, int& residual);

// Reads up to `count` pairs as in "1x1,2x2,2x2". Entries that the text does not reach are left.
void ParseSubsamplingFactors(uint8_t* sub_x, uint8_t* sub_y, const char* text, int count);

// Reads 64 luma steps and, if they follow, 64 chroma steps; else chroma is as luma.
// False after a message on the standard error.
bool ParseQuantizationSteps(int32_t* luma, int32_t* chroma, const char* path);

// The bits of the half-precision number, rounded towards zero.
int DoubleToHalf(double value);

// Fills 256 << hidden_bits entries with the inverse sRGB curve for this exponent, as half-precision
// numbers or scaled to `max`.
void BuildGammaMapping(double gamma, double exposure, uint16_t* table, bool half_float, int max,
                       int hidden_bits);

}  // namespace vorkel
