#include "vorkel/frontend/reconstruct.hpp"

#include <cstdio>
#include <memory>

#include "vorkel/interface/jpeg.hpp"
#include "vorkel/tools/file.hpp"

namespace vorkel {
namespace {

int32_t SeekFile(std::FILE* file, int32_t offset, int32_t mode) {
  if (mode < SeekFromStart || mode > SeekFromEnd) return -1;
  const int origin = mode == SeekFromStart ? SEEK_SET : mode == SeekFromEnd ? SEEK_END : SEEK_CUR;
  return std::fseek(file, offset, origin) == 0 ? 0 : -1;
}

}  // namespace

JPG_Hook::Word FileHook(JPG_Hook* hook, JPG_TagItem* tags) {
  auto* file = static_cast<std::FILE*>(hook->data);
  const int32_t action = tags->GetTagData(IOTagAction);
  const int32_t size = tags->GetTagData(IOTagSize);
  void* buffer = tags->GetTagPtr(IOTagBuffer);
  if (action == IOActionQuery) return 0;
  if (!file) return -1;
  // Bytes are moved only through a buffer; a seek needs none and takes no size.
  if (action != IOActionSeek && (size < 0 || (size > 0 && !buffer))) return -1;
  switch (action) {
    case IOActionRead: {
      // The error flag may be left from an earlier operation; only this read's own failure counts.
      std::clearerr(file);
      const size_t count = size > 0 ? std::fread(buffer, 1, size, file) : 0;
      return std::ferror(file) ? -1 : static_cast<int32_t>(count);
    }
    case IOActionWrite:
      return size > 0 ? static_cast<int32_t>(std::fwrite(buffer, 1, size, file)) : 0;
    case IOActionSeek:
      return SeekFile(file, tags->GetTagData(IOTagOffset), tags->GetTagData(IOTagSeekMode));
    default:
      return -1;
  }
}

int Reconstruct(const char* path, const char* const* outputs,              //
                int width0, int height0, const uint8_t* sub_streams0,      //
                int width1, int /*height1*/, const uint8_t* sub_streams1,  //
                int width2, int /*height2*/, const uint8_t* sub_streams2,  //
                int planes, int precision, int depth) {
  const File input(std::fopen(path, "rb"));
  if (!input) {
    std::perror("failed to open the input file");
    std::printf("%s\nits null", path);
    return -1;
  }
  const std::unique_ptr<JPEG, decltype(&JPEG::Destruct)> jpeg(JPEG::Construct(nullptr),
                                                              JPEG::Destruct);
  if (!jpeg) {
    std::fputs("failed to construct the JPEG object", stderr);
    return -1;
  }

  const uint8_t* sub_streams[kMaxChannels] = {sub_streams0, sub_streams1, sub_streams2};
  JPG_TagItem counts[kMaxChannels * kMaxPlanes + 1];
  for (int i = 0; i < kMaxChannels * kMaxPlanes; ++i) {
    counts[i] = {LutTagParal + i, sub_streams[i / kMaxPlanes][i % kMaxPlanes]};
  }
  counts[kMaxChannels * kMaxPlanes] = {TagListEnd, 0};

  const JPG_Hook hook(FileHook, input.get());
  JPG_TagItem read_tags[] = {{StreamTagHook, &hook},
                             {StreamTagHandle, input.get()},
                             {LutTagBitstreamFile, path},
                             {LutTagWidth0, width0},
                             {LutTagWidth1, width1},
                             {LutTagWidth2, width2},
                             {LutTagHeight, height0},
                             {LutTagPrecision, precision},
                             {LutTagPlaneNumber, planes},
                             {LutTagDepth, depth},
                             {TagLink, counts}};
  JPG_TagItem display_tags[] = {{LutTagOutputFile0, outputs[0]},
                                {LutTagOutputFile1, outputs[1]},
                                {LutTagOutputFile2, outputs[2]},
                                {TagListEnd, 0}};
  if (jpeg->Read(read_tags) && jpeg->DisplayDecLut(display_tags)) return 0;

  const char* reason = nullptr;
  const int32_t code = jpeg->LastError(reason);
  std::fprintf(stderr, "reading a JPEG file failed - error %d - %s\n", code, reason);
  return -1;
}

}  // namespace vorkel
