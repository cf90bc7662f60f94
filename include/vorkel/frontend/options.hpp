#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "vorkel/vorkel.h"

// The parts of ParseInput. Unless said otherwise: 0, or -1 after a message on the standard output.
namespace vorkel {

using ::ConfigMapEntry;

// The values of ConfigMapEntry::type.
enum OptionType : int {
  kOptionInt32 = 0,
  kOptionInt8 = 1,
  kOptionUInt32 = 2,
  kOptionUInt8 = 3,
  kOptionInt16 = 4,
  kOptionFloat = 5,
  kOptionDouble = 6,
  kOptionText = 7,
};

// The size of a text target and of a line buffer, with the terminator.
inline constexpr size_t kOptionTextSize = 1024;

void ApplyConfigDefaults(ConfigMapEntry* table);

// Applies lines of the form "key = value". The first line of another form quietly ends the file.
int ParseConfigFile(const char* path, ConfigMapEntry* table);
// Applies the configuration file named on each line.
int ParseConfigListFile(const char* path, ConfigMapEntry* table);

// The next line that starts with neither "#" nor white space. 1, or 0 at the end of the file.
int ReadConfigLine(char* buffer, std::FILE* file);
// The next such line as an assignment; any output may be null. -1, quietly, if there is none.
int ParseConfigLine(std::FILE* file, char* key, int32_t* integer, double* real, char* text);

}  // namespace vorkel
