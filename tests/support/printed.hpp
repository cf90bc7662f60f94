#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vorkel::test {

struct Printed {
  std::string out, err;
};

// What the work prints on the standard output and the standard error.
template <typename Work>
Printed PrintedBy(Work work) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  work();
  return {testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

inline testing::AssertionResult Contains(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << '"' << part << "\" is not in \"" << text << '"';
}

}  // namespace vorkel::test
