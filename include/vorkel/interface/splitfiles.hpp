#pragma once

#include <array>
#include <climits>
#include <cstdio>
#include <span>

#include "vorkel/marker/lutgeometry.hpp"
#include "vorkel/tools/file.hpp"
#include "vorkel/tools/object.hpp"

namespace vorkel {

// A compressed LUT file interleaves its sub-streams row by row, but they are decoded one plane at a
// time. So it is first split into temporary files beside it: one with the scan headers, and one for
// each sub-stream of each channel and plane. Whatever is left of them goes with this object.
//
// It asks the environment for no memory, so that a client's memory hooks see only the codec's
// objects: it is held by value, names its files in a buffer of its own and moves bytes through one
// on the stack.
class SplitFiles : public JKeeper {
 public:
  // The geometry must have passed CheckDecodable. Raises if the path leaves no room for the names
  // of the temporary files.
  SplitFiles(Environ* env, const char* path, const LutGeometry& geometry);
  SplitFiles(const SplitFiles&) = delete;
  SplitFiles& operator=(const SplitFiles&) = delete;
  ~SplitFiles();

  void Split(std::FILE* input);

  // The files stay open until they are removed.
  std::FILE* OpenHeaders() { return Open(headers_); }
  std::FILE* OpenSubStream(int plane, int channel, int index);
  void RemoveScan(int plane, int channel);

 private:
  struct Entry {
    int plane = 0, channel = 0, index = 0;
    bool exists = false;
    File file;
  };

  const char* NameOf(const Entry& entry);
  void Create(Entry& entry);
  std::FILE* Open(Entry& entry);
  void Remove(Entry& entry);
  void Finish(Entry& entry);

  void Read(std::FILE* input, uint8_t* bytes, size_t count) const;
  void Write(Entry& entry, const uint8_t* bytes, size_t count) const;
  void Copy(std::FILE* input, Entry& entry, size_t count) const;
  void SplitHeaders(std::FILE* input);
  void SplitRow(std::FILE* input);
  std::span<Entry> SubStreams() { return {sub_streams_.data(), sub_stream_count_}; }

  LutGeometry geometry_;
  // Room for the suffix of any numbers, so that a name is never cut short.
  static constexpr size_t kLongestSuffix = sizeof(".bac-2147483648.ch-2147483648.p-2147483648.dec");

  // The system opens no longer path. The name of the file at hand is made in name_, so that
  // cleaning up needs no memory.
  std::array<char, PATH_MAX> path_;
  std::array<char, PATH_MAX + kLongestSuffix> name_;
  Entry headers_;
  // In the order of a row's length table.
  std::array<Entry, kMaxPlanes * kMaxChannels * kMaxSubStreams> sub_streams_;
  size_t sub_stream_count_ = 0;
};

}  // namespace vorkel
