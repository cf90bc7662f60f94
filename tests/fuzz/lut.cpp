// A compressed LUT file behind its geometry: depth, planes, precision, height, three widths of two
// bytes, and fifteen sub-stream counts.

#include <cstdlib>

#include "fuzz/input.hpp"
#include "support/files.hpp"
#include "vorkel/frontend/reconstruct.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vorkel::test;
  static const ScratchDir dir;
  Input input(data, size);
  const int depth = input.Byte(), planes = input.Byte(), precision = input.Byte();
  const int height = input.Byte() & 63;
  int widths[3];
  for (int& width : widths) {
    width = (input.Byte() & 1) << 8;
    width |= input.Byte();
  }
  uint8_t counts[15];
  for (uint8_t& count : counts) count = input.Byte();

  const char* outputs[] = {"/dev/null", "/dev/null", "/dev/null"};
  vorkel::Reconstruct(dir.Put("in", input.Rest()).c_str(), outputs, widths[0], height, counts,
                      widths[1], height, counts + 5, widths[2], height, counts + 10, planes,
                      precision, depth);
  if (dir.Names().size() != 1) std::abort();  // a temporary file was left
  return 0;
}
