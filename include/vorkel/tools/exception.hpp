#pragma once

#include <cstdint>

namespace vorkel {

inline constexpr int32_t ErrorInvalidRequest = -1024;
inline constexpr int32_t ErrorStreamTruncated = -1025;
inline constexpr int32_t ErrorOutOfRange = -1028;
inline constexpr int32_t ErrorAlreadyDefined = -1030;
inline constexpr int32_t ErrorNotDefined = -1031;
inline constexpr int32_t ErrorMissingArgument = -1032;
inline constexpr int32_t ErrorUnsupportedFeature = -1034;
inline constexpr int32_t ErrorChecksumMismatch = -1035;  // only ever a warning
inline constexpr int32_t ErrorMalformedStream = -1038;
inline constexpr int32_t ErrorUnsupportedCurve = -1040;
inline constexpr int32_t ErrorOutOfMemory = -2048;

// An error or a warning, and the C++ exception that Environ::Throw throws. Its texts are constants
// of the program, so raising one needs no memory.
class Exception {
 public:
  Exception() = default;
  Exception(int32_t error, const char* object, int32_t line, const char* source, const char* reason)
      : error_(error), object_(object), line_(line), source_(source), reason_(reason) {}

  int32_t ErrorOf() const { return error_; }
  const char* ObjectOf() const { return object_; }
  int32_t LineOf() const { return line_; }
  const char* SourceOf() const { return source_; }
  const char* ReasonOf() const { return reason_; }

  bool isEmpty() const { return error_ == 0; }
  void Reset() { error_ = 0; }

  // Equal when raised by the same statement.
  bool operator==(const Exception& other) const {
    return line_ == other.line_ && source_ == other.source_;
  }

 private:
  int32_t error_ = 0;
  const char* object_ = nullptr;
  int32_t line_ = 0;
  const char* source_ = nullptr;
  const char* reason_ = nullptr;
};

}  // namespace vorkel
