/*
 * Splits a compressed LUT file into one temporary file for the scan headers and one for each
 * sub-stream, and later reopens and deletes them. The input is read strictly forwards: NEAR bytes,
 * offset tables, then for each row a length table followed by the sub-stream data. The entries are
 * laid out in the order of that table, so one index serves both. Each entry remembers whether its
 * file exists, which lets the destructor clean up after a failure at any point.
 */
#include "vorkel/interface/splitfiles.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tools/report.hpp"
#include "vorkel/marker/scan.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "interface/splitfiles";
constexpr char kObject[] = "JPEG::InternalDecReMapBitstream";
constexpr char kCannotRead[] = "cannot read the compressed LUT file";
constexpr char kCannotWrite[] = "cannot write a temporary file beside the compressed LUT file";
constexpr char kCannotCreate[] = "cannot create a temporary file beside the compressed LUT file";

constexpr size_t kCopyBuffer = 1024;

}  // namespace

SplitFiles::SplitFiles(Environ* env, const char* path, const LutGeometry& geometry)
    : JKeeper(env), geometry_(geometry) {
  const size_t length = std::strlen(path);
  // Equal length is refused too, as the terminating zero needs a place.
  if (length >= path_.size()) Fail(ErrorInvalidRequest, kObject, kCannotCreate);
  std::memcpy(path_.data(), path, length + 1);
  // The nesting sets the order of the length table: plane outermost, then channel, then
  // sub-stream. Changing it would send data to the wrong files.
  for (int p = 0; p < geometry.planes; ++p) {
    for (int c = 0; c < geometry.depth; ++c) {
      for (int m = 0; m < geometry.sub_streams[c][p]; ++m) {
        Entry& entry = sub_streams_[sub_stream_count_++];
        entry.plane = p;
        entry.channel = c;
        entry.index = m;
      }
    }
  }
}

SplitFiles::~SplitFiles() {
  Remove(headers_);
  for (Entry& entry : SubStreams()) Remove(entry);
}

const char* SplitFiles::NameOf(const Entry& entry) {
  // Entries are told apart by address, so a copy of headers_ would get a sub-stream name. For path
  // "a.lut", index 1, channel 2 and plane 0 the name is "a.lut.bac1.ch2.p0.dec". The result lasts
  // until the next call.
  if (&entry == &headers_) {
    std::snprintf(name_.data(), name_.size(), "%s.hb.dec", path_.data());
  } else {
    std::snprintf(name_.data(), name_.size(), "%s.bac%d.ch%d.p%d.dec", path_.data(), entry.index,
                  entry.channel, entry.plane);
  }
  return name_.data();
}

void SplitFiles::Create(Entry& entry) {
  entry.file.reset(std::fopen(NameOf(entry), "wb"));
  if (!entry.file) Fail(ErrorInvalidRequest, kObject, kCannotCreate);
  // Set only once the file has been opened, so that Remove does not delete one this object could
  // not create.
  entry.exists = true;
}

void SplitFiles::Finish(Entry& entry) {
  // Buffered data may reach the disk only on closing, so a write error can first show up here.
  if (!Close(entry.file)) Fail(ErrorInvalidRequest, kObject, kCannotWrite);
}

std::FILE* SplitFiles::Open(Entry& entry) {
  entry.file.reset(std::fopen(NameOf(entry), "rb"));
  if (!entry.file) {
    Fail(ErrorInvalidRequest, "JPEG::ReadInternal", "cannot reopen a temporary file");
  }
  return entry.file.get();
}

void SplitFiles::Remove(Entry& entry) {
  // Closed first, because some platforms refuse to delete an open file. The exchange makes a
  // second call do nothing.
  entry.file.reset();
  if (std::exchange(entry.exists, false)) std::remove(NameOf(entry));
}

std::FILE* SplitFiles::OpenSubStream(int plane, int channel, int index) {
  // The result is used without a check, so the combination must be part of the geometry.
  return Open(*std::ranges::find_if(SubStreams(), [&](const Entry& entry) {
    return entry.plane == plane && entry.channel == channel && entry.index == index;
  }));
}

void SplitFiles::RemoveScan(int plane, int channel) {
  for (Entry& entry : SubStreams()) {
    if (entry.plane == plane && entry.channel == channel) Remove(entry);
  }
}

void SplitFiles::Read(std::FILE* input, uint8_t* bytes, size_t count) const {
  if (std::fread(bytes, 1, count, input) == count) return;
  // Tells a read error from a file that is merely too short.
  if (std::ferror(input)) Fail(ErrorInvalidRequest, kObject, kCannotRead);
  Fail(ErrorStreamTruncated, kObject, "the compressed LUT file ends before its last row");
}

void SplitFiles::Write(Entry& entry, const uint8_t* bytes, size_t count) const {
  if (std::fwrite(bytes, 1, count, entry.file.get()) != count) {
    Fail(ErrorInvalidRequest, kObject, kCannotWrite);
  }
}

void SplitFiles::Copy(std::FILE* input, Entry& entry, size_t count) const {
  uint8_t buffer[kCopyBuffer];
  for (size_t piece = 0; count > 0; count -= piece) {
    // 2500 bytes, for example, go in pieces of 1024, 1024 and 452.
    piece = std::min(count, kCopyBuffer);
    Read(input, buffer, piece);
    Write(entry, buffer, piece);
  }
}

void SplitFiles::Split(std::FILE* input) {
  // The handle may have been read before, as happens when decoding is restarted.
  if (std::fseek(input, 0, SEEK_SET) != 0) Fail(ErrorInvalidRequest, kObject, kCannotRead);
  SplitHeaders(input);
  for (Entry& entry : SubStreams()) Create(entry);
  for (int row = 0; row < geometry_.height; ++row) SplitRow(input);
  for (Entry& entry : SubStreams()) Finish(entry);
}

// The file has all NEAR bytes in front of all offset tables; a scan wants its own two together.
void SplitFiles::SplitHeaders(std::FILE* input) {
  uint8_t near[Padded(kMaxPlanes * kMaxChannels)];
  Read(input, near, sizeof(near));
  Create(headers_);
  for (int p = 0; p < geometry_.planes; ++p) {
    for (int c = 0; c < geometry_.depth; ++c) {
      // The NEAR table always has kMaxChannels entries to a plane, even if the depth is smaller.
      // Plane 0 has no offset table, so its scans get the NEAR byte alone.
      Write(headers_, &near[kMaxChannels * p + c], 1);
      if (p > 0) Copy(input, headers_, Scan::kPelOffsets);
    }
  }
  Finish(headers_);
}

void SplitFiles::SplitRow(std::FILE* input) {
  uint8_t lengths[Padded(kMaxPlanes * kMaxChannels * kMaxSubStreams)];
  // The table is padded in the file; the padding must be read to reach the data but is not used.
  Read(input, lengths, Padded(static_cast<int64_t>(sub_stream_count_)));
  for (size_t i = 0; i < sub_stream_count_; ++i) {
    // Lengths count units of kChunkUnit bytes, and a zero copies nothing.
    Copy(input, sub_streams_[i], size_t{lengths[i]} * kChunkUnit);
  }
}

}  // namespace vorkel
