#include "vorkel/frontend/lutconfig.hpp"

namespace vorkel {
namespace {

ConfigMapEntry Row(const char* key, const char* option, const char* fallback, int32_t& target) {
  return {key, option, fallback, &target, kOptionInt32, 0};
}

ConfigMapEntry Row(const char* key, const char* option, const char* fallback, uint8_t& target) {
  return {key, option, fallback, &target, kOptionInt8, 0};
}

ConfigMapEntry Row(const char* key, const char* option, const char* fallback,
                   char (&target)[kOptionTextSize]) {
  return {key, option, fallback, target, kOptionText, 0};
}

}  // namespace

// Spelt out, so that every name can be searched for.
OptionTable OptionTableOf(LutConfig& config) {
  auto& [lut0, lut1, lut2] = config.LutFormat;
  return {
      Row("Enc", "-enc", "1", config.Enc),
      // The two sides disagree on which of the first two channels is b and which is g.
      Row("Lut0_EncFileName", "-lutEnc0", "lutvalb.bin", config.EncFileName[0]),
      Row("Lut1_EncFileName", "-lutEnc1", "lutvalg.bin", config.EncFileName[1]),
      Row("Lut2_EncFileName", "-lutEnc2", "lutvalr.bin", config.EncFileName[2]),
      Row("Lut0_DecFileName", "-lutDec0", "Dec_lutvalg.bin", config.DecFileName[0]),
      Row("Lut1_DecFileName", "-lutDec1", "Dec_lutvalb.bin", config.DecFileName[1]),
      Row("Lut2_DecFileName", "-lutDec2", "Dec_lutvalr.bin", config.DecFileName[2]),

      Row("Lut0_SourceWidth", "-lut0w", "2970", lut0.SourceWidth),
      Row("Lut0_SourceHeight", "-lut0h", "2790", lut0.SourceHeight),
      Row("Lut0_Endian", "-lut0endian", "le", lut0.Endian),
      Row("Lut0_PixelPerCycle", "-lut0Pixel", "2", lut0.PixelPerCycle),
      Row("Lut0_Near0", "-lut0near0", "1", lut0.Near[0]),
      Row("Lut0_Near1", "-lut0near1", "2", lut0.Near[1]),
      Row("Lut0_Near2", "-lut0near2", "3", lut0.Near[2]),
      Row("Lut0_Near3", "-lut0near3", "5", lut0.Near[3]),
      Row("Lut0_Near4", "-lut0near4", "8", lut0.Near[4]),
      Row("Lut0_Paral0", "-lut0paral0", "3", lut0.paral[0]),
      Row("Lut0_Paral1", "-lut0paral1", "2", lut0.paral[1]),
      Row("Lut0_Paral2", "-lut0paral2", "2", lut0.paral[2]),
      Row("Lut0_Paral3", "-lut0paral3", "2", lut0.paral[3]),
      Row("Lut0_Paral4", "-lut0paral4", "2", lut0.paral[4]),

      Row("Lut1_SourceWidth", "-lut1w", "2970", lut1.SourceWidth),
      Row("Lut1_SourceHeight", "-lut1h", "2790", lut1.SourceHeight),
      Row("Lut1_Endian", "-lut1endian", "le", lut1.Endian),
      Row("Lut1_PixelPerCycle", "-lut1Pixel", "2", lut1.PixelPerCycle),
      Row("Lut1_Near0", "-lut1near0", "1", lut1.Near[0]),
      Row("Lut1_Near1", "-lut1near1", "2", lut1.Near[1]),
      Row("Lut1_Near2", "-lut1near2", "3", lut1.Near[2]),
      Row("Lut1_Near3", "-lut1near3", "5", lut1.Near[3]),
      Row("Lut1_Near4", "-lut1near4", "8", lut1.Near[4]),
      Row("Lut1_Paral0", "-lut1paral0", "3", lut1.paral[0]),
      Row("Lut1_Paral1", "-lut1paral1", "2", lut1.paral[1]),
      Row("Lut1_Paral2", "-lut1paral2", "2", lut1.paral[2]),
      Row("Lut1_Paral3", "-lut1paral3", "2", lut1.paral[3]),
      Row("Lut1_Paral4", "-lut1paral4", "2", lut1.paral[4]),

      Row("Lut2_SourceWidth", "-lut2w", "2970", lut2.SourceWidth),
      Row("Lut2_SourceHeight", "-lut2h", "2790", lut2.SourceHeight),
      Row("Lut2_Endian", "-lut2endian", "le", lut2.Endian),
      Row("Lut2_PixelPerCycle", "-lut2Pixel", "2", lut2.PixelPerCycle),
      Row("Lut2_Near0", "-lut2near0", "1", lut2.Near[0]),
      Row("Lut2_Near1", "-lut2near1", "2", lut2.Near[1]),
      Row("Lut2_Near2", "-lut2near2", "3", lut2.Near[2]),
      Row("Lut2_Near3", "-lut2near3", "5", lut2.Near[3]),
      Row("Lut2_Near4", "-lut2near4", "8", lut2.Near[4]),
      Row("Lut2_Paral0", "-lut2paral0", "3", lut2.paral[0]),
      Row("Lut2_Paral1", "-lut2paral1", "2", lut2.paral[1]),
      Row("Lut2_Paral2", "-lut2paral2", "2", lut2.paral[2]),
      Row("Lut2_Paral3", "-lut2paral3", "2", lut2.paral[3]),
      Row("Lut2_Paral4", "-lut2paral4", "2", lut2.paral[4]),

      Row("Bitstream", "-b", "lut.bin", config.Bitstream),
      Row("Max4LineBytes", "-maxbytes", "2970", config.Max4LineBytes),
      Row("LutPrecision", "-prec", "8", config.LutPrecision),
      Row("LutPlaneNumber", "-planeNum", "5", config.LutPlaneNumber),
      Row("LutDepth", "-depth", "3", config.LutDepth),
      Row("DssStaticLine", "-line", "4", config.DssStaticLine),
      ConfigMapEntry{},
  };
}

}  // namespace vorkel
