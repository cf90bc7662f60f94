#pragma once

#include <cstdio>
#include <memory>

namespace vorkel {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

using File = std::unique_ptr<std::FILE, FileCloser>;

// Closes a file that was written; false if the last of its bytes could not be stored.
inline bool Close(File& file) { return std::fclose(file.release()) == 0; }

}  // namespace vorkel
