// Times the example host, as a whole process, against xz unpacking the same tables, and if asked
// against the host of another build, the two taking turns.
//
//   bench [-against HOST] [-runs N] [-lut0h HEIGHT]
//                                  on two files that it packs itself, a smooth and a grainy one
//   bench [-against HOST] [-runs N] -b FILE [OPTION VALUE]...
//                                  on a file of yours, with the options that Vorkellut needs for
//                                  it. NAME.sha256 beside NAME.lut is taken to hold its tables'
//                                  sums.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <utility>

#include "support/files.hpp"
#include "support/packer.hpp"

namespace vorkel::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOutputs[] = {"Dec_lutvalg.bin", "Dec_lutvalb.bin", "Dec_lutvalr.bin"};

struct Settings {
  std::string against;  // another build's host, or empty
  int runs = 7;
  std::optional<int> height;
  std::vector<std::string> given;  // -b FILE and the options for it
};

std::string Quoted(const std::string& word) {
  std::string quoted = " '";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Returns the seconds that the command took.
double Run(const std::string& dir, const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(("cd" + Quoted(dir) + " && " + command).c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

// One host's decodes of in.lut, each in a folder of its own so that the temporary files and the
// tables of the two hosts never meet.
struct Host {
  Host(std::string name_, std::string program_, std::string dir_)
      : name(std::move(name_)), program(std::move(program_)), dir(std::move(dir_)) {}

  std::string name, program, dir;
  std::vector<double> seconds;
  double peak_kib = 0;

  void Decode(const std::string& options) {
    Run(dir, "rm -f Dec_lutval?.bin");
    seconds.push_back(Run(dir, "/usr/bin/time -f %M -o memory" + Quoted(program) + " " + options +
                                   " -enc 0 -b in.lut >/dev/null"));
    const Bytes kibibytes = ReadFile(dir + "/memory");
    peak_kib = std::max(peak_kib, std::stod(std::string(kibibytes.begin(), kibibytes.end())));
  }
};

bool SameTables(const std::string& one, const std::string& other) {
  return std::ranges::all_of(kOutputs, [&](const char* file) {
    return ReadFile(one + "/" + file) == ReadFile(other + "/" + file);
  });
}

// Decodes dir/in.lut, and leaves this build's tables in the directory.
void Measure(const ScratchDir& dir, const std::string& name, const std::string& options,
             const Settings& settings) {
  std::vector<Host> hosts = {{"this build", VORKEL_HOST, dir / ""}};
  if (!settings.against.empty()) {
    fs::create_directory(dir / "other");
    fs::copy_file(dir / "in.lut", dir / "other/in.lut");
    hosts.emplace_back("the other", settings.against, dir / "other");
  }
  std::vector<double> xz;
  for (int run = 0; run < settings.runs; ++run) {
    // Turns, each host first every other time, so that neither always finds the caches warm.
    for (size_t i = 0; i < hosts.size(); ++i) hosts[(i + run) % hosts.size()].Decode(options);
    if (run == 0) Run(dir / "", "cat Dec_lutval?.bin | xz -1 -T1 >tables.xz");
    xz.push_back(Run(dir / "", "xz -T1 -dc tables.xz >tables"));
  }

  const auto size_of = [&](const char* file) {
    return static_cast<double>(fs::file_size(dir / file));
  };
  const double samples = size_of("tables");
  std::printf("%s: %.0f samples, %.2f bits each, %d runs\n", name.c_str(), samples,
              8 * size_of("in.lut") / samples, settings.runs);
  for (const Host& host : hosts) {
    const double seconds = Median(host.seconds);
    std::printf("  %-10s %5.0f ms (%.0f to %.0f), %5.1f M samples/s, %.2f x xz, peak %.1f MiB\n",
                host.name.c_str(), 1e3 * seconds, 1e3 * std::ranges::min(host.seconds),
                1e3 * std::ranges::max(host.seconds), samples / seconds / 1e6, seconds / Median(xz),
                host.peak_kib / 1024);
  }
  if (hosts.size() == 2) {
    std::printf("  this build over the other: time %.3f, peak memory %.3f, tables %s\n",
                Median(hosts[0].seconds) / Median(hosts[1].seconds),
                hosts[0].peak_kib / hosts[1].peak_kib,
                SameTables(hosts[0].dir, hosts[1].dir) ? "the same" : "DIFFERENT");
  }
}

void MeasureOwn(const std::string& name, int noise, const Settings& settings) {
  const LutShape shape = {.height = settings.height.value_or(LutShape().height)};
  const PackedLut packed = Pack(shape, MakeTables(shape, noise));
  const ScratchDir dir;
  dir.Put("in.lut", packed.file);
  Measure(dir, name, shape.Options(), settings);
  for (size_t c = 0; c < packed.tables.size(); ++c) {
    if (ReadFile(dir / kOutputs[c]) != packed.tables[c]) throw std::runtime_error("wrong tables");
  }
}

void MeasureGiven(const Settings& settings) {
  fs::path input;
  std::string options;
  for (size_t i = 0; i + 1 < settings.given.size(); i += 2) {
    const std::string &option = settings.given[i], &value = settings.given[i + 1];
    if (option == "-b") input = fs::absolute(value);
    options += Quoted(option) + Quoted(option == "-c" ? fs::absolute(value).string() : value);
  }
  const ScratchDir dir;
  fs::copy_file(input, dir / "in.lut");
  Measure(dir, input.stem(), options, settings);
  if (fs::exists(input.replace_extension(".sha256"))) {
    Run(dir / "", "sha256sum --quiet -c" + Quoted(input));
  } else {
    std::printf("The tables were not checked: there is no %s.\n", input.c_str());
  }
}

Settings Parse(const std::vector<std::string>& arguments) {
  Settings settings;
  std::vector<std::string> rest;
  for (size_t i = 0; i < arguments.size(); i += 2) {
    if (i + 1 == arguments.size()) throw std::runtime_error(arguments[i] + " needs a value");
    const std::string &option = arguments[i], &value = arguments[i + 1];
    if (option == "-against") {
      settings.against = fs::absolute(value);
    } else if (option == "-runs") {
      settings.runs = std::max(std::stoi(value), 1);
    } else {
      rest.insert(rest.end(), {option, value});
    }
  }
  if (std::ranges::count(rest, "-b") > 0) {
    settings.given = rest;
  } else if (rest.size() == 2 && rest[0] == "-lut0h") {
    settings.height = std::stoi(rest[1]);
  } else if (!rest.empty()) {
    throw std::runtime_error(
        "usage: [-against HOST] [-runs N] [-lut0h HEIGHT], or "
        "[-against HOST] [-runs N] -b FILE [OPTION VALUE]...");
  }
  return settings;
}

}  // namespace
}  // namespace vorkel::test

int main(int argc, char** argv) try {
  using namespace vorkel::test;
  const Settings settings = Parse({argv + 1, argv + argc});
  if (!settings.given.empty()) {
    MeasureGiven(settings);
  } else {
    MeasureOwn("smooth", 2, settings);
    MeasureOwn("grainy", 12, settings);
  }
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "%s\n", error.what());
  return 1;
}
