// Times the example host, as a whole process, against xz unpacking the same tables.
//
//   bench [-lut0h HEIGHT]          on two files that it packs itself, a smooth and a grainy one
//   bench -b FILE [OPTION VALUE]   on a file of yours, with the options that Vorkellut needs for
//   it.
//                                  NAME.sha256 beside NAME.lut is taken to hold its tables' sums.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/files.hpp"
#include "support/packer.hpp"

namespace vorkel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 7;
constexpr const char* kOutputs[] = {"Dec_lutvalg.bin", "Dec_lutvalb.bin", "Dec_lutvalr.bin"};

std::string Quoted(const std::string& word) {
  std::string quoted = " '";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Returns the seconds that the command took.
double Run(const ScratchDir& dir, const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(("cd" + Quoted(dir / "") + " && " + command).c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

// Decodes in.lut, and leaves its tables in the directory.
void Measure(const ScratchDir& dir, const std::string& name, const std::string& options) {
  const std::string decode = Quoted(VORKEL_HOST) + " " + options + " -enc 0 -b in.lut >/dev/null";
  Run(dir, "/usr/bin/time -f %M -o memory" + decode);
  Run(dir, "cat Dec_lutval?.bin | xz -1 -T1 >tables.xz");
  std::vector<double> ours, theirs;
  for (int run = 0; run < kRuns; ++run) {
    Run(dir, "rm -f tables Dec_lutval?.bin");
    ours.push_back(Run(dir, decode));
    theirs.push_back(Run(dir, "xz -T1 -dc tables.xz >tables"));
  }
  const auto size_of = [&](const char* file) {
    return static_cast<double>(fs::file_size(dir / file));
  };
  const Bytes kibibytes = ReadFile(dir / "memory");
  std::printf(
      "%s: %.0f samples, %.2f bits each: %.0f ms, %.1f M samples/s, %.2f x xz, peak %.0f MiB\n",
      name.c_str(), size_of("tables"), 8 * size_of("in.lut") / size_of("tables"),
      1e3 * Median(ours), size_of("tables") / Median(ours) / 1e6, Median(ours) / Median(theirs),
      std::stod(std::string(kibibytes.begin(), kibibytes.end())) / 1024);
}

void MeasureOwn(const std::string& name, int height, int noise) {
  const LutShape shape = {.height = height};
  const PackedLut packed = Pack(shape, MakeTables(shape, noise));
  const ScratchDir dir;
  dir.Put("in.lut", packed.file);
  Measure(dir, name, shape.Options());
  for (size_t c = 0; c < packed.tables.size(); ++c) {
    if (ReadFile(dir / kOutputs[c]) != packed.tables[c]) throw std::runtime_error("wrong tables");
  }
}

void MeasureGiven(const std::vector<std::string>& arguments) {
  fs::path input;
  std::string options;
  for (size_t i = 0; i + 1 < arguments.size(); i += 2) {
    const std::string &option = arguments[i], &value = arguments[i + 1];
    if (option == "-b") input = fs::absolute(value);
    options += Quoted(option) + Quoted(option == "-c" ? fs::absolute(value).string() : value);
  }
  const ScratchDir dir;
  fs::copy_file(input, dir / "in.lut");
  Measure(dir, input.stem(), options);
  if (fs::exists(input.replace_extension(".sha256"))) {
    Run(dir, "sha256sum --quiet -c" + Quoted(input));
  } else {
    std::printf("The tables were not checked: there is no %s.\n", input.c_str());
  }
}

}  // namespace
}  // namespace vorkel::test

int main(int argc, char** argv) try {
  using namespace vorkel::test;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (std::ranges::count(arguments, "-b") > 0) {
    MeasureGiven(arguments);
  } else if (argc == 1 || (argc == 3 && arguments[0] == "-lut0h")) {
    const int height = argc == 3 ? std::stoi(arguments[1]) : LutShape().height;
    MeasureOwn("smooth", height, 2);
    MeasureOwn("grainy", height, 12);
  } else {
    throw std::runtime_error("usage: [-lut0h HEIGHT] or -b FILE [OPTION VALUE]...");
  }
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "%s\n", error.what());
  return 1;
}
