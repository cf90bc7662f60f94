#pragma once

#include <set>
#include <string>

#include "support/bytes.hpp"

namespace vorkel::test {

// Empty if there is no such file.
Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);

// The file descriptors that this process has open.
size_t OpenHandles();

// A fresh directory, which goes with all that is in it.
class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ~ScratchDir();

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Returns the file's path.
  std::string Put(const std::string& name, const Bytes& bytes) const;
  std::set<std::string> Names() const;

 private:
  std::string path_;
};

}  // namespace vorkel::test
