/*
 * Parses a command line into a LutConfig, prints the settings, and decodes the compressed LUT file
 * unless the configuration selects encoding. Vorkellut drives the helpers in that order, and a
 * rejected command line returns before anything is printed. The config is filled by the parser and
 * only read afterwards.
 */
#include <cstdio>

#include "vorkel/frontend/arguments.hpp"
#include "vorkel/frontend/lutconfig.hpp"
#include "vorkel/frontend/reconstruct.hpp"
#include "vorkel/tools/platform.hpp"
#include "vorkel/vorkel.h"

namespace vorkel {
namespace {

constexpr int kBadOptions = -1;
constexpr int kDecodingFailed = -2;

// argv stays null when splitting yields nothing, which counts as a failed parse. The list is freed
// on both outcomes, after ParseInput has finished with it.
bool ParseCommand(const char* command, LutConfig& config) {
  int argc = 0;
  char** argv = nullptr;
  splitString(const_cast<char*>(command), argc, argv);  // which only reads it
  const bool parsed = argv && ParseInput(argc, argv, OptionTableOf(config).data()) >= 0;
  freeArgv(argc, argv);
  return parsed;
}

void EchoSettings(const LutConfig& config) {
  std::printf("BitStreamFile:%s\n", config.Bitstream);
  std::printf("PlaneNumber:%d\n", config.LutPlaneNumber);
  std::printf("LutFilePrecision:%d\n", config.LutPrecision);
  std::printf("LutDepth:%d\n", config.LutDepth);
  std::printf("MaxBytes:%d\n", config.Max4LineBytes);
  for (int c = 0; c < kMaxChannels; ++c) {
    const LutFormat& format = config.LutFormat[c];
    std::printf("InputLutFile[%d]:%s\n", c, config.EncFileName[c]);
    std::printf("OutputLutFile[%d]:%s\n", c, config.DecFileName[c]);
    std::printf("LutFormat[%d].SourceWidth:%d\n", c, format.SourceWidth);
    std::printf("LutFormat[%d].SourceHeight:%d\n", c, format.SourceHeight);
    std::printf("LutFormat[%d].PixelPerCycle:%d\n", c, format.PixelPerCycle);
    for (int p = 0; p < kMaxPlanes; ++p) {
      std::printf("LutFormat[%d].paral[%d]:%d\n", c, p, format.paral[p]);
    }
  }
  std::printf("\n");
}

bool Decode(const LutConfig& config) {
  const char* outputs[] = {config.DecFileName[0], config.DecFileName[1], config.DecFileName[2]};
  const auto& [lut0, lut1, lut2] = config.LutFormat;
  // Reconstruct reports success as zero, so the comparison turns its result into a bool.
  return Reconstruct(config.Bitstream, outputs,                        //
                     lut0.SourceWidth, lut0.SourceHeight, lut0.paral,  //
                     lut1.SourceWidth, lut1.SourceHeight, lut1.paral,  //
                     lut2.SourceWidth, lut2.SourceHeight, lut2.paral,  //
                     config.LutPlaneNumber, config.LutPrecision, config.LutDepth) == 0;
}

}  // namespace
}  // namespace vorkel

int Vorkellut(const char* command) {
  using namespace vorkel;
  const int64_t start = OS_Microseconds();
  std::fflush(stdout);
  LutConfig config{};
  if (!command || !ParseCommand(command, config)) return kBadOptions;

  EchoSettings(config);
  // A nonzero Enc skips decoding altogether and still counts as success.
  const bool succeeded = config.Enc != 0 || Decode(config);
  // The time covers parsing and printing too, and the division drops fractions: 1999 microseconds
  // print as 1 ms.
  std::printf("Time: %d ms.\n", static_cast<int>((OS_Microseconds() - start) / 1000));
  return succeeded ? 0 : kDecodingFailed;
}
