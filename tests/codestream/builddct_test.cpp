/*
 * Asks for a transform for a component whose quantization table is missing, undefined or present,
 * and checks the error as well as the environment's counts of allocations and releases. A failing
 * request must leave both counts as they were.
 */
#include <gtest/gtest.h>

#include <memory>

#include "support/segments.hpp"
#include "support/testenviron.hpp"
#include "vorkel/dct/dct.hpp"
#include "vorkel/marker/component.hpp"

namespace vorkel::test {
namespace {

// A transform made before its table is found would be lost when the search raises.
TEST(BuildDCT, FindsTheQuantizationTableBeforeItMakesATransform) {
  const struct {
    const char* name;
    Bytes segments;
    uint8_t table;
    const char* reason;  // empty if a transform is made
  } cases[] = {
      {"no DQT", {}, 0, "DQT marker missing, no quantization table defined"},
      {"no such table", FlatSteps(3), 2, "requested quantization matrix not defined"},
      {"table 1", FlatSteps(3), 1, ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    TestEnviron env;
    Tables tables(env);
    if (!row.segments.empty()) Parse(tables, row.segments);
    Component component(env, 0, 8, 1, 1);
    component.SetQuantizer(row.table);
    // Taken after the tables and the component are set up, so that the differences belong to
    // BuildDCT alone.
    const size_t allocations = env.allocations, releases = env.released.size();
    if (*row.reason) {
      EXPECT_TRUE(Raises(ErrorNotDefined, row.reason, [&] { tables.BuildDCT(&component, 1, 8); }));
      EXPECT_EQ(env.allocations, allocations) << "nothing is made";
      EXPECT_EQ(env.released.size(), releases);
    } else {
      // The caller owns the transform, so the pointer deletes it before the environment goes.
      const std::unique_ptr<DCT> transform(tables.BuildDCT(&component, 1, 8));
      EXPECT_NE(transform, nullptr);
      EXPECT_GT(env.allocations, allocations);
    }
  }
}

}  // namespace
}  // namespace vorkel::test
