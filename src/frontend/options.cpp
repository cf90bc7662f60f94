#include "vorkel/frontend/options.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "tools/file.hpp"
#include "vorkel/tools/platform.hpp"

namespace vorkel {
namespace {

constexpr char kUnknownType[] = "Unknown value type in the map definition of configfile\n";

template <typename... Values>
int Refuse(const char* format, Values... values) {
  if constexpr (sizeof...(values) == 0) {
    std::fputs(format, stdout);
  } else {
    std::printf(format, values...);
  }
  return -1;
}

int RefuseLongValue(const char* name) {
  return Refuse("ERROR: The value of [%s] is too long!\n", name);
}

// Only configuration files know hexadecimal numbers.
int64_t IntegerOf(const char* text, bool from_file) {
  const bool hexadecimal = from_file && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  return std::strtoll(text, nullptr, hexadecimal ? 16 : 10);
}

// A decimal floating-point number as the text begins, 0 where none does. strtod reads
// hexadecimal numbers, "inf" and "nan" as well; a text that begins as a decimal number has none of
// them, and for that text strtod stops where the decimal number ends. "0x10" is the decimal 0 and
// "-0x10" the decimal -0; a sign with no number behind it ("-inf") is no number, and gives 0.
double DecimalOf(const char* text) {
  const char* number = text + std::strspn(text, " \t\n\v\f\r");
  const bool negative = *number == '-';
  if (negative || *number == '+') ++number;
  if (number[0] == '0' && (number[1] == 'x' || number[1] == 'X')) return negative ? -0.0 : 0.0;
  if (!std::isdigit(static_cast<unsigned char>(*number)) && *number != '.') return 0.0;
  return std::strtod(text, nullptr);
}

// Configuration files know every form that strtod reads.
double RealOf(const char* text, bool from_file) {
  return from_file ? std::strtod(text, nullptr) : DecimalOf(text);
}

// A number beyond 32 bits must not wrap around to one that looks valid.
int32_t To32Bits(int64_t number) {
  return static_cast<int32_t>(number > UINT32_MAX ? INT32_MAX
                                                  : std::max<int64_t>(number, INT32_MIN));
}

bool isKnownType(const ConfigMapEntry& row) {
  return row.type >= kOptionInt32 && row.type <= kOptionText;
}

// False, with nothing stored, for a text that does not fit.
bool Store(const ConfigMapEntry& row, const char* text, bool from_file) {
  const auto store = [&row](auto value) { std::memcpy(row.target, &value, sizeof(value)); };
  switch (row.type) {
    case kOptionInt32:
    case kOptionUInt32:
      store(To32Bits(IntegerOf(text, from_file)));
      return true;
    case kOptionInt8:
    case kOptionUInt8:
      store(static_cast<uint8_t>(IntegerOf(text, from_file)));
      return true;
    case kOptionInt16:
      store(static_cast<uint16_t>(IntegerOf(text, from_file)));
      return true;
    case kOptionFloat:
      store(static_cast<float>(RealOf(text, from_file)));
      return true;
    case kOptionDouble:
      store(RealOf(text, from_file));
      return true;
    default:
      const size_t size = std::strlen(text) + 1;
      if (size <= kOptionTextSize) std::memmove(row.target, text, size);
      return size <= kOptionTextSize;
  }
}

ConfigMapEntry* FindRow(ConfigMapEntry* row, const char* ConfigMapEntry::*name,
                        std::string_view wanted) {
  for (; row->key; ++row) {
    if (row->*name && wanted == row->*name) return row;
  }
  return nullptr;
}

// Takes the next word off a text; empty at its end.
std::string_view NextWord(std::string_view& text) {
  const auto start = std::ranges::find_if_not(text, isspace);
  const auto end = std::find_if(start, text.end(), isspace);
  text = {end, text.end()};
  return {start, end};
}

// Views into the line buffer, both terminated.
struct Assignment {
  const char* key;
  const char* value;
  bool cut_short;  // the value goes on beyond the buffer
};

std::optional<Assignment> ReadAssignment(char* line, std::FILE* file) {
  if (!ReadConfigLine(line, file)) return std::nullopt;
  std::string_view rest = line;
  const std::string_view key = NextWord(rest), sign = NextWord(rest), value = NextWord(rest);
  if (sign != "=" || value.empty()) return std::nullopt;

  const size_t key_end = key.data() + key.size() - line, value_end = rest.data() - line;
  line[key_end] = line[value_end] = '\0';
  const int next = value_end == kOptionTextSize - 1 ? std::ungetc(std::fgetc(file), file) : EOF;
  return Assignment{key.data(), value.data(), next != EOF && !isspace(next)};
}

int ApplyOption(const char* option, const char* value, ConfigMapEntry* table) {
  if (std::strcmp(option, "-f") == 0) {
    return ParseConfigListFile(value, table) < 0 ? Refuse("ERROR: Parse config list file error!\n")
                                                 : 0;
  }
  if (std::strcmp(option, "-c") == 0) {
    return ParseConfigFile(value, table) < 0 ? Refuse("ERROR: Parse config file error!\n") : 0;
  }
  ConfigMapEntry* row = FindRow(table, &ConfigMapEntry::option, option);
  if (!row) return Refuse("ERROR: Unknown config parameter in parseInput [%s]!", option);
  row->set = 1;
  if (!isKnownType(*row)) {
    return Refuse("Unknown value type in ParseInput for parameter [%s]\n", option);
  }
  return Store(*row, value, false) ? 0 : RefuseLongValue(option);
}

// A directory opens like a file, and would pass for an empty one.
File OpenText(const char* path) {
  File file(std::fopen(path, "r"));
  if (file) std::ungetc(std::fgetc(file.get()), file.get());
  return file && !std::ferror(file.get()) ? std::move(file) : nullptr;
}

}  // namespace

void ApplyConfigDefaults(ConfigMapEntry* table) {
  for (ConfigMapEntry* row = table; row->key; ++row) {
    row->set = 0;
    if (!isKnownType(*row)) {
      Refuse(kUnknownType);
    } else if (!Store(*row, row->default_text ? row->default_text : "", false)) {
      RefuseLongValue(row->key);
    }
  }
}

int ReadConfigLine(char* buffer, std::FILE* file) {
  while (std::fgets(buffer, kOptionTextSize, file)) {
    if (std::string_view("# \t\n\r").find(buffer[0]) == std::string_view::npos) return 1;
  }
  return 0;
}

int ParseConfigLine(std::FILE* file, char* key, int32_t* integer, double* real, char* text) {
  char line[kOptionTextSize];
  const auto assignment = ReadAssignment(line, file);
  if (!assignment || assignment->cut_short) return -1;
  if (key) std::memcpy(key, assignment->key, std::strlen(assignment->key) + 1);
  if (integer) *integer = To32Bits(IntegerOf(assignment->value, true));
  if (real) *real = std::strtod(assignment->value, nullptr);
  if (text) std::memcpy(text, assignment->value, std::strlen(assignment->value) + 1);
  return 0;
}

int ParseConfigFile(const char* path, ConfigMapEntry* table) {
  const File file = OpenText(path);
  if (!file) return Refuse("ERROR: Can not open the config file %s!\n", path);
  char line[kOptionTextSize];
  while (const auto assignment = ReadAssignment(line, file.get())) {
    const auto [key, value, cut_short] = *assignment;
    ConfigMapEntry* row = FindRow(table, &ConfigMapEntry::key, key);
    if (!row) return Refuse("ERROR: Unknown config parameter [%s] in config file!\n", key);
    row->set = 1;
    if (!isKnownType(*row)) return Refuse(kUnknownType);
    if (cut_short || !Store(*row, value, true)) return RefuseLongValue(key);
  }
  return 0;
}

int ParseConfigListFile(const char* path, ConfigMapEntry* table) {
  const File file = OpenText(path);
  if (!file) return Refuse("ERROR: Can not open the config list file %s!\n", path);
  char line[kOptionTextSize];
  while (ReadConfigLine(line, file.get())) {
    std::string_view rest = line;
    const std::string_view name = NextWord(rest);
    if (name.empty()) {
      return Refuse("ERROR: Can not parse the configu list file %s with line %s!\n", path, line);
    }
    line[rest.data() - line] = '\0';
    std::printf("INFO: parsing configuration file %s!\n", name.data());
    if (ParseConfigFile(name.data(), table) < 0) {
      return Refuse("ERROR: failed to parse config file %s!\n", name.data());
    }
  }
  return 0;
}

}  // namespace vorkel

int ParseInput(int argc, char** argv, ConfigMapEntry* table) {
  vorkel::ApplyConfigDefaults(table);
  for (int i = 1; i + 1 < argc; i += 2) {
    if (vorkel::ApplyOption(argv[i], argv[i + 1], table) < 0) return -1;
  }
  return 0;
}
