#pragma once

#include <array>
#include <cstdio>

#include "tools/file.hpp"
#include "vorkel/marker/lutgeometry.hpp"
#include "vorkel/tools/object.hpp"

namespace vorkel {

// A compressed LUT file interleaves its sub-streams row by row, but they are decoded one plane at a
// time. So it is first split into temporary files beside it: one with the scan headers, and one for
// each sub-stream of each channel and plane. Whatever is left of them goes with this object.
class SplitFiles : public JKeeper {
 public:
  // The geometry must have passed CheckDecodable.
  SplitFiles(Environ* env, const char* path, const LutGeometry& geometry);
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

  LutGeometry geometry_;
  EnvVector<char> path_;
  EnvVector<char> name_;  // room for any name, so that cleaning up needs no memory
  Entry headers_;
  EnvVector<Entry> sub_streams_;  // in the order of a row's length table
};

}  // namespace vorkel
