// host INPUT OUTPUT: decodes tests/data/single.lut through the class interface.

#include <cstdio>
#include <vorkel/frontend/reconstruct.hpp>
#include <vorkel/interface/jpeg.hpp>

int main(int argc, char** argv) {
  using namespace vorkel;
  // Each null leads to the next, so status 2 covers a wrong argument count, an input that did not
  // open and a codec that was not made.
  std::FILE* input = argc == 3 ? std::fopen(argv[1], "rb") : nullptr;
  JPEG* codec = input ? JPEG::Construct(nullptr) : nullptr;
  if (!codec) return 2;

  const JPG_Hook hook(FileHook, input);
  JPG_TagItem tags[] = {
      {StreamTagHook, &hook}, {StreamTagHandle, input}, {LutTagBitstreamFile, argv[1]},
      {LutTagDepth, 1},       {LutTagWidth0, 17},       {LutTagHeight, 9},
      {LutTagPlaneNumber, 1}, {LutTagParal, 1},         {LutTagOutputFile0, argv[2]},
      {TagListEnd, 0}};
  // Tables are written only after a complete read; a failure of either call ends in status 1.
  const bool decoded = codec->Read(tags) && codec->DisplayDecLut(tags);
  if (const char* reason = nullptr; !decoded && codec->LastError(reason)) std::puts(reason);
  JPEG::Destruct(codec);
  std::fclose(input);
  return decoded ? 0 : 1;
}
