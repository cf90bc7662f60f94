/*
 * Gives tests whole-file access, a count of open descriptors and a temporary directory that lives
 * as long as its object.
 */
#include "support/files.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vorkel::test {

namespace fs = std::filesystem;

Bytes ReadFile(const std::string& path) {
  Bytes bytes(fs::is_regular_file(path) ? fs::file_size(path) : 0);
  std::ifstream(path).read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes));
  return bytes;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path);
  // Flushing before the check brings out errors that buffering would hide until the file closes.
  file.write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes)).flush();
  if (!file) throw std::runtime_error("cannot write " + path);
}

// The count includes the descriptor that the iterator itself opens, so compare two counts instead
// of relying on one.
size_t OpenHandles() { return std::distance(fs::directory_iterator("/proc/self/fd"), {}); }

ScratchDir::ScratchDir() : path_(fs::temp_directory_path() / "vorkel-XXXXXX") {
  // mkdtemp replaces the six X in place, so path_ then holds the real name.
  if (!mkdtemp(path_.data())) throw std::runtime_error("cannot make " + path_);
}

ScratchDir::~ScratchDir() {
  // With an error code remove_all reports failure without throwing, as a destructor must not
  // throw.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ScratchDir::Put(const std::string& name, const Bytes& bytes) const {
  WriteFile(*this / name, bytes);
  return *this / name;
}

std::set<std::string> ScratchDir::Names() const {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.insert(entry.path().filename());
  return names;
}

}  // namespace vorkel::test
