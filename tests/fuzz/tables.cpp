// Segments and boxes behind six bytes that shape an image. Whatever the tables accept is written
// again, and sets up the buffers and transformers that a picture then travels through.

#include "fuzz/input.hpp"
#include "support/picture.hpp"
#include "support/segments.hpp"
#include "vorkel/coding/huffmantemplate.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel::test {
namespace {

// Fixes the shape of the picture from the head of the input, one byte at a time, so the order of
// these reads is the input format: flags, width, height, residual precision, then one byte of
// subsampling factors for each direction.
struct Setup {
  explicit Setup(Input& input) {
    const uint8_t flags = input.Byte();
    // Flags of 0x2D, for example, give depth 2, 16-bit samples, precision 12 and the progressive
    // type, with a painted picture encoded first and no residual image.
    depth = (flags & 3) + 1;
    pixel_type = flags & 4 ? PixelTypeU16 : PixelTypeU8;
    precision = flags & 8 ? 12 : 8;
    type = flags & 16 ? LSNearLossless : HuffmanProgressive;
    encode = flags & 32;
    residual = flags & 64;
    width = input.Byte() % 24 + 1;
    height = input.Byte() % 24 + 1;
    // Taken as it comes, from 0 to 255, so that unsupported precisions reach the residual image
    // too.
    residual_precision = input.Byte();
    const uint8_t factors[] = {input.Byte(), input.Byte()};
    for (int c = 0; c < 4; ++c) {
      // Two bits per component, lowest first, plus 1: a byte of 0x1B gives the factors 4, 3, 2 and
      // 1.
      sub_x[c] = static_cast<uint8_t>((factors[0] >> 2 * c & 3) + 1);
      sub_y[c] = static_cast<uint8_t>((factors[1] >> 2 * c & 3) + 1);
    }
  }

  void Install(Image& image, ScanType frame_type, uint8_t bits) const {
    uint32_t widths[] = {width, width, width};
    image.InstallDefaultParameters(widths, height, static_cast<uint8_t>(depth), bits, frame_type, 0,
                                   false, false, sub_x, sub_y, 0, nullptr);
  }

  uint32_t depth, width, height;
  uint8_t pixel_type, precision, residual_precision, sub_x[4], sub_y[4];
  ScanType type;
  bool encode, residual;
};

void UseCodeTables(Tables& tables) {
  for (uint8_t index = 0; index < 4; ++index) {
    HuffmanTemplate* table = tables.FindACHuffmanTable(index, HuffmanSequential, 8, 8, 0);
    table->EncoderOf();
    table->DecoderOf();
  }
}

// The image needs its parameters before a residual image is attached or a frame buffer is made.
// The residual image gets fixed tables of its own, not those from the input.
void MovePixels(Image& image, const Setup& setup) {
  setup.Install(image, setup.type, setup.precision);
  if (setup.residual) {
    Image& residual = *image.CreateResidualImage();
    Parse(*residual.TablesOf(), FlatSteps(1));
    setup.Install(residual, HuffmanResidualProgressive, setup.residual_precision);
  }
  Picture picture(std::vector(setup.depth, setup.width), setup.height, setup.pixel_type);
  if (setup.encode) picture.Paint(8 * setup.pixel_type, 60).EncodeInto(image);
  image.CreateFrameBuffer(nullptr, setup.type);
  image.FirstFrameOf()->SettingLutWidth();
  picture.DecodeFrom(image);
}

void Run(Input input) {
  // Must come before input.Rest() below, which hands the tables what Setup has not consumed.
  const Setup setup(input);
  Environ env;
  Image image(&env);
  Tables& tables = *image.TablesOf();
  // Each step goes on from whatever a failure has left.
  ExceptionStack frame(&env);
  frame.Run([&] { Parse(tables, input.Rest()); });
  frame.Run([&] { UseCodeTables(tables); });
  frame.Run([&] { MovePixels(image, setup); });
  frame.Run([&] { Written(tables); });
}

}  // namespace
}  // namespace vorkel::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vorkel::test::Run({data, size});
  return 0;
}
