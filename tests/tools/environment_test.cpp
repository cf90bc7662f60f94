/*
 * Exercises Environ, and a LineList that allocates through it, as a client would see them: the
 * hooks of a TestEnviron or Watcher record what was requested, released and reported. Many checks
 * are implicit, since the watcher's destructor fails a test that leaves a block unreleased.
 */
#include "vorkel/tools/environment.hpp"

#include <stdexcept>

#include "support/testenviron.hpp"
#include "vorkel/tools/line.hpp"

namespace vorkel::test {
namespace {

constexpr char kSource[] = "tests/environment";

TEST(Environ, ReleasesEveryKindOfBlockWithItsSize) {
  // Its constructor throws after MakeOwned has taken the memory, so the block has to be released
  // though no object ever existed.
  struct Thrower : JKeeper {
    explicit Thrower(Environ* env) : JKeeper(env) { env->Throw(-7, "", 1, kSource, "no"); }
  };
  TestEnviron env;
  EXPECT_EQ(env->AllocMem(0), nullptr);
  EXPECT_EQ(env.allocations, 0u);
  env->FreeMem(env->AllocMem(5), 5);
  env->FreeVec(env->AllocVec(5));
  // FreeVec is not told a size, so AllocVec(5) requests 8 bytes more than the 5 asked for, 13 in
  // all.
  EXPECT_EQ(env.largest, 13u);
  EXPECT_TRUE(Raises(-7, [&] { MakeOwned<Thrower>(env, env); }));
}

TEST(Environ, RefusesSizesThatAHookCannotBeTold) {
  TestEnviron env;
  // The hook reads the size as 32 bits, where this one would become 0.
  EXPECT_TRUE(Raises(ErrorOutOfMemory, "Out of free memory, aborted",
                     [&] { env->AllocMem(size_t{1} << 32); }));
  // With the 8 extra bytes this would wrap round to a request for 4.
  EXPECT_TRUE(Raises(ErrorOutOfMemory, [&] { env->AllocVec(SIZE_MAX - 3); }));
  EXPECT_EQ(env.allocations, 0u);
}

TEST(Environ, TheInnermostFrameCatchesAndRecords) {
  TestEnviron env;
  // The outer frame succeeds because the inner one has already consumed the exception.
  EXPECT_TRUE(ExceptionStack(env).Run([&] {
    EXPECT_FALSE(ExceptionStack(env).Run([&] { env->Throw(-5, "A::B", 9, kSource, "why"); }));
  }));
  const char* reason = nullptr;
  EXPECT_EQ(env->LastException(reason), -5);
  EXPECT_STREQ(reason, "why");
  env->PostLastError();
  EXPECT_EQ(env.errors, std::vector{-5});

  EXPECT_FALSE(ExceptionStack(env).Run([] { throw std::runtime_error("from a hook"); }));
  EXPECT_EQ(env->LastException(reason), ErrorInvalidRequest);
}

TEST(Environ, TakingOverMovesHooksAndFrames) {
  TestEnviron source;
  Environ target;
  source.failing = 0;
  EXPECT_FALSE(ExceptionStack(source).Run([&] {
    // The assignment happens inside a running frame. The refusal then shows that target asks
    // source's hook, and the error being recorded in target that the frame moved along.
    target = *static_cast<Environ*>(source);
    target.AllocMem(1);
  }));
  EXPECT_EQ(target.LastErrorOf().ErrorOf(), ErrorOutOfMemory);
  EXPECT_TRUE(source->LastErrorOf().isEmpty());
}

TEST(Environ, SuppressesRepeatsOfSixteenWarningsOnRequest) {
  TestEnviron loud;
  // Without the tag the repeated -1 is forwarded again; code 0 is not forwarded.
  for (int code : {-1, -1, 0}) loud->Warn(code, "", 1, kSource, "w");
  EXPECT_EQ(loud.warnings.size(), 2u);

  Watcher watcher;
  JPG_TagItem tags[] = {{MessageTagSuppressRepeats, 1}, {TagLink, watcher.tags()}};
  Environ env(tags);
  const auto forwarded = [&](int line) {
    watcher.warnings.clear();
    env.Warn(-line, "", line, kSource, "w");
    EXPECT_EQ(env.LastWarningOf().LineOf(), line);
    return !watcher.warnings.empty();
  };
  // The first 16 fill the memory and 17 replaces the last entry. A repeat moves its entry one
  // place forward, so 17 survives while 16 and then 15 push out whichever entry is last.
  for (int line = 1; line <= 17; ++line) EXPECT_TRUE(forwarded(line));
  EXPECT_FALSE(forwarded(17));  // took the place of 16, and now moves in front of 15
  EXPECT_TRUE(forwarded(16));   // takes the place of 15
  EXPECT_FALSE(forwarded(17));
  EXPECT_TRUE(forwarded(15));

  // The child's warning is recorded in its parent, which then suppresses the repeat although its
  // text differs.
  Environ(&env).Warn(-99, "", 99, kSource, "from a child");
  EXPECT_EQ(env.LastWarningOf().ErrorOf(), -99);
  EXPECT_FALSE(forwarded(99));
}

TEST(LineList, LengthensItsLinesOrLeavesThemAlone) {
  FailEachAllocation([](Environ* env) {
    LineList lines(env, 2);
    lines.Provide(lines.Provide(lines.Head())->next)->data[1] = 7;
    lines.Lengthen(50);
    EXPECT_EQ(lines.Head()->next->data[1], 7);
    // The watcher fills new blocks with 0xA5, so a zero here shows that Lengthen clears the
    // samples it adds.
    EXPECT_EQ(lines.Head()->next->data[49], 0);
  });
}

}  // namespace
}  // namespace vorkel::test
