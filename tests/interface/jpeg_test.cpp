/*
 * Drives the codec from construction to destruction, on a packed file whose tables are known, and
 * compares the files it displays with those tables. The fixture owns the input, the tag list and a
 * watcher that numbers allocations and collects warnings; tests override single tags or replace
 * the codec to provoke stops, failures and lack of memory. The last tests call FileHook directly,
 * since the codec reads its input through it.
 */
#include "vorkel/interface/jpeg.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "support/files.hpp"
#include "support/packer.hpp"
#include "support/printed.hpp"
#include "support/testenviron.hpp"
#include "vorkel/frontend/reconstruct.hpp"

namespace vorkel::test {
namespace {

// A file of two channels, two planes and three rows, and the tags that decode it.
struct Codec : testing::Test {
  // The codec goes before the file that its hook reads, and before the check, because an
  // unfinished decode still holds temporary files. The pointer may be null here, after
  // DestroyAndListFirstBlocks.
  ~Codec() override {
    JPEG::Destruct(jpeg);
    std::fclose(input);
    ExpectNoTemporaryFile();
  }

  // The override stands in front of the linked fixture tags, so it wins over a later item with the
  // same tag. Without an argument it is a TagNoOp, which changes nothing.
  int Read(JPG_TagItem override = {TagNoOp, 0}) {
    JPG_TagItem list[] = {override, {TagLink, tags.data()}};
    return jpeg->Read(list);
  }
  int32_t Error() const {
    const char* reason = nullptr;
    return jpeg->LastError(reason);
  }
  // Without an argument the new codec has no watcher, so its allocations are not counted. The old
  // codec must go first, while the environment it was built with still exists.
  void Renew(JPG_TagItem* environment = nullptr) {
    JPEG::Destruct(jpeg);
    jpeg = JPEG::Construct(environment);
  }
  // ASSERT leaves only this helper, so a caller goes on after a failed display.
  void ExpectTables() {
    ASSERT_EQ(jpeg->DisplayDecLut(tags.data()), 1);
    EXPECT_EQ(ReadFile(outputs[0]), packed.tables[0]);
    EXPECT_EQ(ReadFile(outputs[1]), packed.tables[1]);
  }
  // Destroys the codec and returns the blocks among its first seven that came back, in order.
  std::vector<size_t> DestroyAndListFirstBlocks() {
    // Clearing the pointer keeps the fixture's destructor from destroying the codec a second time.
    JPEG::Destruct(std::exchange(jpeg, nullptr));
    std::vector<size_t> first_blocks;
    // Numbers 0 to 7: the codec, the decoder and the six streams.
    std::ranges::copy_if(watcher.released, std::back_inserter(first_blocks),
                         [](size_t number) { return number <= 7; });
    return first_blocks;
  }
  void ExpectNoTemporaryFile() const {
    for (const std::string& name : dir.Names()) EXPECT_FALSE(name.ends_with(".dec")) << name;
  }

  // Members are initialized in this order and depend on it: the file needs the packed bytes and
  // the directory, the tags need the open file, the hook and the output paths, and the codec needs
  // the watcher.
  const LutShape shape = {{12, 9}, 3, {3, 2}};
  const PackedLut packed = Pack(shape, MakeTables(shape, 9));
  ScratchDir dir;
  std::string path = dir.Put("in", packed.file), outputs[2] = {dir / "0", dir / "1"};
  std::FILE* input = std::fopen(path.c_str(), "rb");
  JPG_Hook hook{FileHook, input};
  std::vector<JPG_TagItem> tags = {{StreamTagHook, &hook},
                                   {StreamTagHandle, input},
                                   {LutTagBitstreamFile, path.c_str()},
                                   {LutTagDepth, 2},
                                   {LutTagPlaneNumber, 2},
                                   {LutTagHeight, 3},
                                   {LutTagWidth0, 12},
                                   {LutTagWidth1, 9},
                                   {LutTagOutputFile0, outputs[0].c_str()},
                                   {LutTagOutputFile1, outputs[1].c_str()},
                                   {TagListEnd, 0}};
  Watcher watcher;
  JPEG* jpeg = JPEG::Construct(watcher.tags());
};

// A refused display does no lasting harm: after both refusals the same codec still writes the
// right tables. A read after the end succeeds without any tags, while a display needs them.
TEST_F(Codec, DecodesOnceAndDisplaysOnlyAfterwards) {
  EXPECT_EQ(jpeg->DisplayDecLut(tags.data()), 0);
  EXPECT_EQ(Error(), ErrorNotDefined);
  ASSERT_EQ(Read(), 1);
  ExpectNoTemporaryFile();
  EXPECT_EQ(jpeg->Read(nullptr), 1);
  EXPECT_EQ(jpeg->DisplayDecLut(nullptr), 0);
  EXPECT_EQ(Error(), ErrorInvalidRequest);
  ExpectTables();
}

// The stops add up over both planes, hence 2 for the header. StopAfterMCU causes none here, so a
// single read reaches the end.
TEST_F(Codec, GoesOnFromEachKindOfStop) {
  for (const auto& [flag, stops] : {std::pair{StopAfterHeader, 2},
                                    {StopAfterScanStart, 4},
                                    {StopAfterMCURow, 12},
                                    {StopAfterMCU, 0}}) {
    SCOPED_TRACE(flag);
    Renew();
    int reads = 0;
    // Display fails until decoding is complete, which makes it the loop's end test. With 2 stops,
    // reads one and two return early and the third finishes, so the count is stops + 1. The limit
    // of 99 ends a loop that makes no progress.
    while (!jpeg->DisplayDecLut(tags.data()) && reads++ < 99)
      ASSERT_EQ(Read({DecodeTagStopFlags, flag}), 1);
    EXPECT_EQ(reads, stops + 1);
    ExpectTables();
  }
  Renew();
  Read({DecodeTagStopFlags, StopAfterMCURow});
  // Three names are the input and the two outputs displayed above; anything more is temporary. The
  // fixture's destructor then checks that destroying the codec in mid-decode removes them.
  EXPECT_GT(dir.Names().size(), 3u) << "the temporary files, which must go with the codec";
}

// The codec is the first block. A read splits the file without memory, then takes the decoder,
// the five sub-stream streams and the header stream, in this order, and gives nothing back until
// the codec is destroyed. Then the decoder goes first, the streams in the same order, the codec
// last.
TEST_F(Codec, TakesItsObjectsInOrderAndGivesThemBackOnlyWhenDestroyed) {
  ASSERT_EQ(Read({DecodeTagStopFlags, StopAfterHeader}), 1);
  ASSERT_EQ(Read(), 1);
  EXPECT_EQ(watcher.released, std::vector<size_t>{});
  EXPECT_EQ(DestroyAndListFirstBlocks(), (std::vector<size_t>{1, 2, 3, 4, 5, 6, 7, 0}));
  // The codec is last among all blocks, not just among the first ones listed above.
  EXPECT_EQ(watcher.released.back(), 0u);
}

// A failed read removes its temporary files at once, but its objects stay with their owners: the
// decoder and the six streams come back only when the codec is destroyed, before the codec itself.
TEST_F(Codec, KeepsItsObjectsAfterAFailedReadUntilDestroyed) {
  const JPG_Hook failing(
      +[](JPG_Hook*, JPG_TagItem* t) -> JPG_Hook::Word {
        // The -1 only reports a failure; the query that follows supplies the code, -7, which
        // LastError returns in StaysFailed.
        return t->GetTagData(IOTagAction) == IOActionQuery ? -7 : -1;
      },
      nullptr);
  ASSERT_EQ(Read({StreamTagHook, &failing}), 0);
  ExpectNoTemporaryFile();
  // The hook works again here, yet the read fails, because the first failure sticks to the codec.
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(jpeg->reTestNear(0), 0);
  EXPECT_EQ(watcher.released, std::vector<size_t>{});
  EXPECT_EQ(DestroyAndListFirstBlocks(), (std::vector<size_t>{1, 2, 3, 4, 5, 6, 7, 0}));
}

TEST_F(Codec, StaysFailed) {
  const JPG_Hook failing(
      +[](JPG_Hook*, JPG_TagItem* t) -> JPG_Hook::Word {
        return t->GetTagData(IOTagAction) == IOActionQuery ? -7 : -1;
      },
      nullptr);
  const JPG_Hook throwing(
      +[](JPG_Hook*, JPG_TagItem*) -> JPG_Hook::Word { throw std::runtime_error("client"); },
      nullptr);
  const std::string too_long = path + std::string(3 * PATH_MAX, 'x');  // for no temporary name
  const std::pair<JPG_TagItem, int32_t> cases[] = {
      {{StreamTagHook, nullptr}, ErrorNotDefined},
      {{StreamTagHandle, nullptr}, ErrorMissingArgument},
      {{LutTagBitstreamFile, nullptr}, ErrorMissingArgument},
      {{LutTagBitstreamFile, too_long.c_str()}, ErrorInvalidRequest},
      {{LutTagParal, 257}, ErrorOutOfRange},
      {{LutTagHeight, 4}, ErrorStreamTruncated},
      {{StreamTagHook, &failing}, -7},
      {{StreamTagHook, &throwing}, ErrorInvalidRequest}};
  for (const auto& [item, code] : cases) {
    SCOPED_TRACE(code);
    // Each case needs a new codec, since the failure of the one before would hide its own.
    Renew(watcher.tags());
    EXPECT_EQ(Read(item), 0);
    ExpectNoTemporaryFile();
    EXPECT_EQ(Read(), 0);
    // Still the first error, although a second read has failed since.
    EXPECT_EQ(Error(), code);
    EXPECT_EQ(jpeg->DisplayDecLut(tags.data()), 0);
  }
}

TEST_F(Codec, SurvivesTheFailureOfEachAllocation) {
  const size_t handles = OpenHandles();
  // Refuses allocation 0, then 1, and so on, until a run needs no more than it was granted. That
  // run must be the first to succeed, and it ends the loop.
  for (size_t failing = 0;; ++failing) {
    SCOPED_TRACE(failing);
    Watcher starved;
    starved.failing = failing;
    Renew(starved.tags());
    const bool done = jpeg && Read() && jpeg->DisplayDecLut(tags.data());
    EXPECT_EQ(done, starved.allocations <= failing);
    // When the codec itself could not be allocated there is nothing to ask for an error, so the
    // expected code stands in.
    EXPECT_EQ(jpeg ? Error() : ErrorOutOfMemory, done ? 0 : ErrorOutOfMemory);
    // Destroys the starved codec while its watcher is alive, and before temporary files and open
    // handles are counted.
    Renew();
    ExpectNoTemporaryFile();
    EXPECT_EQ(OpenHandles(), handles);
    if (done) break;
  }
}

TEST_F(Codec, StartsOverTwiceForEachPlane) {
  EXPECT_EQ(jpeg->reTestNear(0), 0);
  // Two restarts are granted and the third is refused. The refusal leaves the decode intact, as
  // the full read and the table comparison below show.
  for (const int granted : {1, 1, 0}) {
    ASSERT_EQ(Read({DecodeTagStopFlags, StopAfterMCURow}), 1);
    PrintedBy([&] { EXPECT_EQ(jpeg->reTestNear(0), granted); });
  }
  ASSERT_EQ(Read(), 1);
  ExpectTables();
}

TEST_F(Codec, WarnsOfDamageAndGoesOn) {
  dir.Put("in", ReadFile(VORKEL_TEST_DATA "/damaged.lut"));
  // Placed at the front, these values win over the fixture's depth 2, height 3 and width 12.
  tags.insert(tags.begin(), {{LutTagDepth, 1}, {LutTagHeight, 24}, {LutTagWidth0, 160}});
  EXPECT_EQ(Read(), 1);
  EXPECT_EQ(watcher.warnings, std::vector<std::string>{"found invalid Golomb code"})
      << "six more are repeats";
}

TEST(FileHook, TellsAReadErrorFromTheEnd) {
  // Reading /dev/null meets the end at once and gives 0; a directory opens for reading, but the
  // read itself fails and gives -1.
  for (const auto& [path, expected] : {std::pair{"/dev/null", 0}, {"/", -1}}) {
    std::FILE* file = std::fopen(path, "rb");
    JPG_Hook hook(FileHook, file);
    char byte = 0;
    JPG_TagItem tags[] = {
        {IOTagAction, IOActionRead}, {IOTagBuffer, &byte}, {IOTagSize, 1}, {TagListEnd, 0}};
    EXPECT_EQ(hook.CallLong(tags), expected);
    std::fclose(file);
  }
}

// A write to a file opened for reading fails and sets its error flag; the reads after it succeed.
TEST(FileHook, AnswersAReadAfterAFailedWriteWithTheBytesRead) {
  ScratchDir dir;
  std::FILE* file = std::fopen(dir.Put("bytes", Bytes{1, 2, 3, 4, 5}).c_str(), "rb");
  JPG_Hook hook(FileHook, file);
  uint8_t bytes[2] = {9, 9};
  JPG_TagItem write[] = {
      {IOTagAction, IOActionWrite}, {IOTagBuffer, bytes}, {IOTagSize, 1}, {TagListEnd, 0}};
  JPG_TagItem read[] = {
      {IOTagAction, IOActionRead}, {IOTagBuffer, bytes}, {IOTagSize, 2}, {TagListEnd, 0}};
  EXPECT_EQ(hook.CallLong(write), 0);
  EXPECT_EQ(hook.CallLong(read), 2);
  EXPECT_EQ(Bytes(bytes, bytes + 2), (Bytes{1, 2}));

  TestEnviron env;
  IOStream writer(env, &hook, nullptr, 4, 0, nullptr), reader(env, &hook, nullptr, 4, 0, nullptr);
  writer.Put(7);
  EXPECT_TRUE(Raises(ErrorInvalidRequest, [&] { writer.Flush(); }));
  // The first two bytes went to the direct read, so 3 is next. Only three bytes are left for a
  // buffer of 4, and this short read must not be taken for an error although the failed flush has
  // set the file's error flag again.
  EXPECT_EQ(reader.Get(), 3);
  EXPECT_EQ(reader.Get(), 4);
  std::fclose(file);
}

// Each seek mode counts from its own origin; a size, which only reads and writes take, is ignored.
TEST(FileHook, SeeksFromTheStartTheCurrentPlaceOrTheEnd) {
  ScratchDir dir;
  std::FILE* file = std::fopen(dir.Put("bytes", Bytes{1, 2, 3, 4, 5}).c_str(), "rb");
  JPG_Hook hook(FileHook, file);
  // The cases build on each other: 2 from the start, 2 + 1 = 3, 3 - 2 = 1, and 5 - 1 = 4 from the
  // end.
  const std::tuple<int32_t, int32_t, int32_t, long> cases[] = {{SeekFromStart, 2, 0, 2},
                                                               {SeekFromCurrent, 1, 0, 3},
                                                               {SeekFromCurrent, -2, -4, 1},
                                                               {SeekFromEnd, -1, 7, 4}};
  for (const auto& [mode, offset, size, position] : cases) {
    SCOPED_TRACE(position);
    JPG_TagItem tags[] = {{IOTagAction, IOActionSeek},
                          {IOTagSeekMode, mode},
                          {IOTagOffset, offset},
                          {IOTagSize, size},
                          {TagListEnd, 0}};
    EXPECT_EQ(hook.CallLong(tags), 0);
    EXPECT_EQ(std::ftell(file), position);
  }
  std::fclose(file);
}

TEST(FileHook, RefusesWhatItCannotDoAndLeavesTheFileWhereItWas) {
  ScratchDir dir;
  std::FILE* file = std::fopen(dir.Put("bytes", Bytes{1, 2, 3}).c_str(), "rb");
  JPG_Hook hook(FileHook, file);
  const std::pair<const char*, std::vector<JPG_TagItem>> cases[] = {
      {"no action", {}},
      {"an unknown action", {{IOTagAction, 'X'}}},
      {"a seek of mode 2", {{IOTagAction, IOActionSeek}, {IOTagSeekMode, 2}, {IOTagOffset, 1}}},
      {"a read without a buffer", {{IOTagAction, IOActionRead}, {IOTagSize, 1}}},
      {"a write without a buffer", {{IOTagAction, IOActionWrite}, {IOTagSize, 1}}}};
  // Copies each case, because the list still needs its terminator and the table is const.
  for (auto [what, tags] : cases) {
    SCOPED_TRACE(what);
    tags.push_back({TagListEnd, 0});
    EXPECT_EQ(hook.CallLong(tags.data()), -1);
    EXPECT_EQ(std::ftell(file), 0);
  }
  std::fclose(file);
}

}  // namespace
}  // namespace vorkel::test
