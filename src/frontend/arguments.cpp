#include "vorkel/frontend/arguments.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace vorkel {
namespace {

constexpr int kUsageError = 25;
// Each entry of allocateArgv is a buffer of this many bytes, or longer for a longer text.
constexpr size_t kArgumentBuffer = 30;

// Copies `count` texts, taken one by one from next_text, each into a buffer of at least `least`
// bytes. No codec exists yet to allocate from.
template <typename NextText>
char** MakeArgv(int count, size_t least, NextText next_text) {
  auto** argv = static_cast<char**>(std::calloc(std::max(count, 1), sizeof(char*)));
  for (int i = 0; argv && i < count; ++i) {
    const std::string_view text = next_text();
    argv[i] = static_cast<char*>(std::calloc(std::max(text.size() + 1, least), 1));
    if (!argv[i]) {
      freeArgv(i, argv);
      return nullptr;
    }
    text.copy(argv[i], text.size());
  }
  return argv;
}

// Takes the next word off a command; empty at its end.
std::string_view NextWord(std::string_view& command) {
  command.remove_prefix(std::min(command.find_first_not_of(' '), command.size()));
  const std::string_view word = command.substr(0, command.find(' '));
  command.remove_prefix(word.size());
  return word;
}

char* TakeValue(int& argc, char**& argv) {
  argc -= 2;
  argv += 2;
  return argv[0];
}

bool hasValue(int argc, char** argv) { return argc > 2 && argv[2]; }

// `convert` works like strtod, and leaves `end` on the first character that is no part of a number.
template <typename Convert>
auto ParseNumber(int& argc, char**& argv, Convert convert) {
  if (!hasValue(argc, argv)) {
    std::fprintf(stderr, "%s expected a numeric argument.\n", argv[1]);
    std::exit(kUsageError);
  }
  char* end = nullptr;
  const auto number = convert(argv[2], &end);
  if (*end != '\0') {
    std::fprintf(stderr, "%s expected a numeric argument, not %s.\n", argv[1], argv[2]);
    std::exit(kUsageError);
  }
  TakeValue(argc, argv);
  return number;
}

}  // namespace

void splitString(char* command, int& argc, char**& argv) {
  argc = 1;
  for (std::string_view rest = command; !NextWord(rest).empty();) ++argc;
  argv = MakeArgv(
      argc, 1, [rest = std::string_view(command), next = std::string_view("Vorkellut")]() mutable {
        return std::exchange(next, NextWord(rest));
      });
}

char** allocateArgv(int count, ...) {
  va_list texts;
  va_start(texts, count);
  char** argv = MakeArgv(count, kArgumentBuffer, [&texts] { return va_arg(texts, const char*); });
  va_end(texts);
  return argv;
}

void freeArgv(int argc, char** argv) {
  for (int i = 0; argv && i < argc; ++i) std::free(argv[i]);
  std::free(argv);
}

int ParseInt(int& argc, char**& argv) {
  return ParseNumber(argc, argv, [](const char* text, char** end) {
    return static_cast<int>(std::strtoll(text, end, 0));
  });
}

double ParseDouble(int& argc, char**& argv) {
  return ParseNumber(argc, argv,
                     [](const char* text, char** end) { return std::strtod(text, end); });
}

char* ParseString(int& argc, char**& argv) {
  if (!hasValue(argc, argv)) {
    std::fprintf(stderr, "%s expects a string argument.\n", argv[1]);
    std::exit(kUsageError);
  }
  return TakeValue(argc, argv);
}

void PrintUsage(const char* program) {
  std::printf(
      "Usage: %s [options] source target\n"
      "-d         : use decoder \n"
      "-near0     : defines a maximum pixel error in plane 0\n"
      "-near1     : defines a maximum pixel error in plane 1\n"
      "-near2     : defines a maximum pixel error in plane 2\n"
      "-near3     : defines a maximum pixel error in plane 3\n"
      "-near4     : defines a maximum pixel error in plane 4\n"
      "-maxbytes  : defines maximum bytes in every four lines of planes (the sum of five "
      "planes).\n",
      program);
}

}  // namespace vorkel
