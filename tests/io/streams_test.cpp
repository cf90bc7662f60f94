#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

#include "support/bytes.hpp"
#include "support/testenviron.hpp"
#include "vorkel/io/checksum.hpp"
#include "vorkel/io/decoderstream.hpp"
#include "vorkel/io/iostream.hpp"
#include "vorkel/io/memorystream.hpp"

namespace vorkel::test {
namespace {

Bytes Counting(size_t size) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}

// A file in memory that keeps a log of the calls it gets.
struct Client {
  static JPG_Hook::Word Serve(JPG_Hook* hook, JPG_TagItem* tags) {
    Client& self = *static_cast<Client*>(hook->data);
    const int32_t action = tags->GetTagData(IOTagAction);
    self.log += static_cast<char>(action);
    if (action == IOActionQuery) return self.code;
    if (action == IOActionSeek)
      return self.Seek(tags->GetTagData(IOTagOffset), tags->GetTagData(IOTagSeekMode));
    auto* buffer = static_cast<uint8_t*>(tags->GetTagPtr(IOTagBuffer));
    int32_t count = std::min(tags->GetTagData(IOTagSize), self.most);
    if (count <= 0) return count;
    if (action == IOActionWrite) {
      self.bytes.insert(self.bytes.end(), buffer, buffer + count);
      self.writes.push_back(count);
      return count;
    }
    count = std::clamp(static_cast<int32_t>(self.bytes.size()) - self.position, 0, count);
    for (int32_t i = 0; i < count; ++i) buffer[i] = self.bytes[self.position++];
    return count;
  }

  int32_t Seek(int32_t offset, int32_t mode) {
    if (!seekable) return -1;
    position = offset + (mode == SeekFromCurrent ? position : 0);
    return 0;
  }

  Bytes bytes;
  int32_t position = 0;
  int32_t most = INT32_MAX;  // bytes in one transfer; negative to fail
  int32_t code = 0;
  bool seekable = true;
  std::string log = {};
  std::vector<int32_t> writes = {};  // their sizes
  JPG_Hook hook{Serve, this};
};

// A hook that logs the action and offset of every call and answers `answer` to each.
struct Logger {
  static JPG_Hook::Word Serve(JPG_Hook* hook, JPG_TagItem* tags) {
    auto& self = *static_cast<Logger*>(hook->data);
    self.calls.emplace_back(tags->GetTagData(IOTagAction), tags->GetTagData(IOTagOffset));
    return self.answer(tags);
  }

  std::function<JPG_Hook::Word(JPG_TagItem*)> answer;
  std::vector<std::pair<int32_t, int32_t>> calls = {};
  JPG_Hook hook{Serve, this};
};

TEST(IOStream, PeeksAcrossRefillsWithAnyBuffer) {
  for (const auto& [size, own] : {std::pair{1u, true}, {3u, true}, {1u, false}, {3u, false}}) {
    TestEnviron env;
    Client client{Counting(10)};
    Bytes buffer(size);
    IOStream stream(env, &client.hook, nullptr, size, 0, own ? nullptr : buffer.data());
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(stream.PeekWord(), i < 9 ? i << 8 | (i + 1) : EndOfStream);
      EXPECT_EQ(stream.FilePosition(), static_cast<uint64_t>(i));
      EXPECT_EQ(stream.Get(), i);
    }
    EXPECT_EQ(stream.Get(), EndOfStream);
  }
}

TEST(IOStream, SkipsLazilyOrByReading) {
  for (const auto& [seekable, log] : {std::pair{true, "RSR"}, {false, "RSRRR"}}) {
    TestEnviron env;
    Client client{.bytes = Counting(40), .seekable = seekable};
    IOStream stream(env, &client.hook, nullptr, 4, 0, nullptr);
    stream.Get();
    stream.SkipBytes(6);
    stream.SetFilePointer(13);
    EXPECT_EQ(client.log, "R");
    EXPECT_EQ(stream.Get(), 13);
    EXPECT_EQ(client.log, log);
    if (seekable) {
      stream.SetFilePointer(2);
      EXPECT_EQ(stream.Get(), 2);
    } else {
      EXPECT_TRUE(Raises(ErrorStreamTruncated, [&] { stream.SkipBytes(99); }));
    }
  }
}

TEST(IOStream, WritesEverythingThroughPartialWrites) {
  for (const bool own : {true, false}) {
    TestEnviron env;
    Client client{.bytes = {}, .most = 3};
    Bytes buffer(4);
    IOStream stream(env, &client.hook, nullptr, 4, 0, own ? nullptr : buffer.data());
    stream.Flush();
    stream.Flush();
    stream.Write(Counting(21).data(), 21);
    stream.Flush();
    EXPECT_EQ(client.bytes, Counting(21));
  }
}

TEST(IOStream, NeverRaisesCodeZero) {
  TestEnviron env;
  for (const auto& [told, raised] : {std::pair{0, ErrorInvalidRequest}, {-5, -5}}) {
    Client failing{.bytes = {}, .most = -1, .code = told},
        stuck{.bytes = {}, .most = 0, .code = told};
    IOStream reader(env, &failing.hook, nullptr, 4, 0, nullptr),
        writer(env, &stuck.hook, nullptr, 4, 0, nullptr);
    EXPECT_TRUE(Raises(raised, [&] { reader.Get(); }));
    writer.Put(1);
    EXPECT_TRUE(Raises(raised, [&] { writer.Flush(); }));
  }
  EXPECT_TRUE(Raises(ErrorMissingArgument, "IO Hook argument missing",
                     [&] { IOStream(env, nullptr).Get(); }));
}

TEST(IOStream, WithoutAHookRaisesWhateverItsClientData) {
  TestEnviron env;
  int other = 0;
  IOStream from_tags(env, nullptr), from_record(env, nullptr, nullptr, 4, 0, nullptr);
  for (IOStream* stream : {&from_tags, &from_record}) {
    stream->setHookData(&other);
    const std::function<void()> calls[] = {[&] { stream->Get(); }, [&] { stream->Query(); },
                                           [&] { stream->AdvanceFilePointer(1); },
                                           [&] {
                                             stream->Put(1);
                                             stream->Flush();
                                           }};
    for (const auto& call : calls) {
      EXPECT_TRUE(Raises(ErrorMissingArgument, "IO Hook argument missing", call));
    }
  }
}

TEST(IOStream, RefusesAHookThatClaimsMoreBytesThanItWasGiven) {
  TestEnviron env;
  Logger boasting{[](JPG_TagItem* tags) -> JPG_Hook::Word {
    return tags->GetTagData(IOTagAction) == IOActionQuery ? -7 : tags->GetTagData(IOTagSize) + 1;
  }};
  IOStream reader(env, &boasting.hook, nullptr, 4, 0, nullptr),
      writer(env, &boasting.hook, nullptr, 4, 0, nullptr);
  EXPECT_TRUE(Raises(ErrorInvalidRequest, [&] { reader.Get(); }));
  EXPECT_EQ(reader.RemainingBytes(), 0u);
  writer.Put(1);
  EXPECT_TRUE(Raises(ErrorInvalidRequest, [&] { writer.Flush(); }));
}

// The usable length after a write through the client's buffer is what the hook leaves in
// IOTagSize; the own buffer is always used whole.
TEST(IOStream, AClientBufferHoldsWhatTheHookLeavesInTheSize) {
  for (const auto& [own, writes] :
       {std::pair{false, std::vector{4, 4, 4, 4, 4}}, {true, {4, 16}}}) {
    SCOPED_TRACE(own ? "own buffer" : "client buffer");
    TestEnviron env;
    Client client;
    Bytes buffer(16);
    IOStream stream(env, &client.hook, nullptr, 16, 0, own ? nullptr : buffer.data());
    stream.Write(Counting(4).data(), 4);
    stream.Flush();
    stream.Write(Counting(16).data(), 16);
    stream.Flush();
    EXPECT_EQ(client.writes, writes);
    EXPECT_EQ(client.bytes, Counting(4) + Counting(16));
  }
}

// After a partial write the hook is left naming the last byte of the buffer, with a size of 1: the
// buffer goes on from there, whether it is the stream's own or the client's, and a hook that offers
// more room there is held to the one byte that lies behind it.
TEST(IOStream, GoesOnFromWhereThePartialWriteLeftTheBuffer) {
  for (const auto& [own, enlarged] :
       {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
    SCOPED_TRACE(testing::Message() << (own ? "own" : "client") << (enlarged ? ", enlarged" : ""));
    const bool enlarge = enlarged;  // a binding that the hook can capture
    TestEnviron env;
    Bytes written, storage(4 + 64, 0xEE);  // the client's 4 bytes, then what lies behind them
    std::vector<std::pair<ptrdiff_t, int32_t>> writes;  // from the first write's start, and size
    const uint8_t* first = nullptr;
    Logger client{[&](JPG_TagItem* tags) -> JPG_Hook::Word {
      const auto* data = static_cast<const uint8_t*>(tags->GetTagPtr(IOTagBuffer));
      const int32_t size = tags->GetTagData(IOTagSize), count = std::min(size, 3);
      if (!first) first = data;
      writes.emplace_back(data - first, size);
      written.insert(written.end(), data, data + count);
      if (enlarge) tags->FindTagItem(IOTagSize)->payload.value = 4096;
      return count;
    }};
    IOStream stream(env, &client.hook, nullptr, 4, 0, own ? nullptr : storage.data());
    for (const uint8_t byte : Counting(8)) stream.Put(byte);
    stream.Flush();
    EXPECT_EQ(written, Counting(8));
    EXPECT_EQ(writes, (std::vector<std::pair<ptrdiff_t, int32_t>>{
                          {0, 4}, {3, 1}, {3, 1}, {3, 1}, {3, 1}, {3, 1}}));
    EXPECT_EQ(Bytes(storage.begin() + 4, storage.end()), Bytes(64, 0xEE));
  }
}

// A hook that does not know the stream's buffer and keeps offering more room than the client's
// holds.
TEST(IOStream, TakesTheClientsBufferForNoMoreThanItHolds) {
  TestEnviron env;
  Bytes written, storage(16 + 4096, 0xEE);  // the client's 16 bytes, then what lies behind them
  std::vector<int32_t> writes;
  Logger client{[&](JPG_TagItem* tags) -> JPG_Hook::Word {
    const auto* data = static_cast<const uint8_t*>(tags->GetTagPtr(IOTagBuffer));
    const int32_t size = tags->GetTagData(IOTagSize);
    written.insert(written.end(), data, data + size);
    writes.push_back(size);
    tags->FindTagItem(IOTagSize)->payload.value = 4096;
    return size;
  }};
  IOStream stream(env, &client.hook, nullptr, 16, 0, storage.data());
  for (const uint8_t byte : Counting(100)) stream.Put(byte);
  stream.Flush();
  EXPECT_EQ(written, Counting(100));
  EXPECT_EQ(writes, (std::vector{16, 16, 16, 16, 16, 16, 4}));
  EXPECT_EQ(Bytes(storage.begin() + 16, storage.end()), Bytes(4096, 0xEE));
}

using Writes =
    std::vector<std::pair<ptrdiff_t, int32_t>>;  // from the first write's start, and size

// After a first write of 8 bytes the hook names a place `place` bytes into the buffer with a size
// of
// 4. A place from a buffer's start to its end, both included, is that buffer's and holds what lies
// between it and the end; for the own buffer of 8 bytes that is also its spare ninth byte and the
// end behind it. Nothing lies behind an end, so the stream goes on in its own buffer, or the
// client's, from the start. One past the client's end is a buffer that the hook lends.
TEST(IOStream, TakesAPlaceUpToABuffersEndForWhatLiesBehindIt) {
  const Writes last = {{0, 8}, {7, 1}, {7, 1}, {7, 1}, {7, 1}, {7, 1}, {7, 1}, {7, 1}, {7, 1}};
  const Writes from_the_start = {{0, 8}, {0, 8}};
  struct Row {
    bool own;
    ptrdiff_t place;
    Writes writes;
  };
  for (const auto& [own, place, expected] : {Row{true, 0, from_the_start},
                                             {true, 7, last},
                                             {true, 8, from_the_start},
                                             {true, 9, from_the_start},
                                             Row{false, 0, {{0, 8}, {0, 4}, {0, 4}}},
                                             {false, 7, last},
                                             {false, 8, from_the_start},
                                             {false, 9, {{0, 8}, {9, 4}, {9, 4}}}}) {
    SCOPED_TRACE(testing::Message() << (own ? "own" : "client") << ", place " << place);
    const ptrdiff_t named = place;  // a binding that the hook can capture
    TestEnviron env;
    Bytes written, storage(8 + 64, 0xEE);  // the client's 8 bytes, then what lies behind them
    Writes writes;
    uint8_t* first = nullptr;
    Logger client{[&](JPG_TagItem* tags) -> JPG_Hook::Word {
      auto* data = static_cast<uint8_t*>(tags->GetTagPtr(IOTagBuffer));
      const int32_t size = tags->GetTagData(IOTagSize);
      if (!first) first = data;
      writes.emplace_back(data - first, size);
      written.insert(written.end(), data, data + size);
      if (writes.size() == 1) {
        tags->FindTagItem(IOTagBuffer)->payload.pointer = first + named;
        tags->FindTagItem(IOTagSize)->payload.value = 4;
      }
      return size;
    }};
    IOStream stream(env, &client.hook, nullptr, 8, 0, own ? nullptr : storage.data());
    for (int round = 0; round < 2; ++round) {
      for (const uint8_t byte : Counting(8)) stream.Put(byte);
      stream.Flush();
    }
    EXPECT_EQ(written, Counting(8) + Counting(8));
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(stream.FilePosition(), 16u);
    const size_t lent_end = own || place != 9 ? 8 : 13;
    EXPECT_EQ(storage[8], 0xEE);
    EXPECT_EQ(Bytes(storage.begin() + lent_end, storage.end()), Bytes(72 - lent_end, 0xEE));
  }
}

// The next read gives the `answer` bytes 0, 1, ... that the hook placed, or refuses an answer
// beyond the room of the place it named.
void ExpectTheAnswerTakenOrRefused(IOStream& stream, int32_t answer, bool taken) {
  if (!taken) {
    EXPECT_TRUE(Raises(ErrorInvalidRequest,
                       "the file hook reported more bytes than its buffer holds",
                       [&] { stream.Get(); }));
    return;
  }
  Bytes read(answer);
  EXPECT_EQ(stream.Read(read.data(), answer), static_cast<uint32_t>(answer));
  EXPECT_EQ(read, Counting(answer));
}

// The first read is offered 8 bytes and answers from a place `place` bytes into its buffer: an
// answer beyond what lies between that place and the buffer's end is refused, and at the end itself
// (for the own buffer also its spare byte's end) lies nothing. One past the client's end the hook
// lends.
TEST(IOStream, RefusesAReadAnswerBeyondWhatLiesBehindThePlaceNamed) {
  struct Row {
    bool own;
    ptrdiff_t place;
    int32_t answer;
    bool taken;
  };
  for (const auto& [own, place, answer, taken] : {Row{true, 0, 8, true},
                                                  {true, 0, 9, false},
                                                  {true, 7, 1, true},
                                                  {true, 7, 2, false},
                                                  {true, 8, 4, false},
                                                  {true, 8, 1, false},
                                                  {true, 9, 1, false},
                                                  {false, 0, 8, true},
                                                  {false, 7, 1, true},
                                                  {false, 7, 2, false},
                                                  {false, 8, 4, false},
                                                  {false, 9, 4, true}}) {
    SCOPED_TRACE(testing::Message()
                 << (own ? "own" : "client") << ", place " << place << ", " << answer << " bytes");
    const Row row{own, place, answer, taken};  // a binding that the hook can capture
    TestEnviron env;
    Bytes storage(16, 0xEE);
    Logger client{[&](JPG_TagItem* tags) -> JPG_Hook::Word {
      if (tags->GetTagData(IOTagAction) == IOActionQuery) return -5;
      JPG_TagItem* buffer = tags->FindTagItem(IOTagBuffer);
      auto* data = static_cast<uint8_t*>(buffer->payload.pointer) + row.place;
      if (row.taken) std::copy_n(Counting(row.answer).begin(), row.answer, data);
      buffer->payload.pointer = data;
      return row.answer;
    }};
    IOStream stream(env, &client.hook, nullptr, 8, 0, own ? nullptr : storage.data());
    if (own) {  // the own buffer refused first, then the same read again
      env.failing = env.allocations;
      EXPECT_TRUE(Raises(ErrorOutOfMemory, [&] { stream.Fill(); }));
      env.failing = SIZE_MAX;
    }
    if (taken) {
      EXPECT_EQ(stream.Fill(), static_cast<uint32_t>(answer));
    }
    ExpectTheAnswerTakenOrRefused(stream, answer, taken);
  }
}

// The hook writes 100 of the 256 bytes, fails on its next call and then works: the second Flush
// sends only the 156 bytes that are left, and the stream's position is what the client holds.
TEST(IOStream, FlushesAgainOnlyWhatAFailedWriteLeft) {
  TestEnviron env;
  Bytes written;
  std::vector<int32_t> sizes;
  Logger client{[&](JPG_TagItem* tags) -> JPG_Hook::Word {
    if (tags->GetTagData(IOTagAction) == IOActionQuery) return -5;
    const auto* data = static_cast<const uint8_t*>(tags->GetTagPtr(IOTagBuffer));
    const int32_t size = tags->GetTagData(IOTagSize);
    sizes.push_back(size);
    if (sizes.size() == 2) return -1;
    const int32_t count = sizes.size() == 1 ? 100 : size;
    written.insert(written.end(), data, data + count);
    return count;
  }};
  IOStream stream(env, &client.hook, nullptr, 256, 0, nullptr);
  stream.Write(Counting(256).data(), 256);
  EXPECT_TRUE(
      Raises(-5, "Client signalled error on flushing the IO buffer", [&] { stream.Flush(); }));
  EXPECT_EQ(written, Counting(100));
  EXPECT_EQ(stream.FilePosition(), 256u);
  stream.Flush();
  EXPECT_EQ(written, Counting(256));
  EXPECT_EQ(sizes, (std::vector{256, 156, 156}));
  EXPECT_EQ(stream.FilePosition(), 256u);
}

// A hook that lends a buffer of its own to the first read and later fills the buffer it is offered,
// as a file would. It cannot seek.
struct Lender {
  static JPG_Hook::Word Serve(JPG_Hook* hook, JPG_TagItem* tags) {
    auto& self = *static_cast<Lender*>(hook->data);
    if (tags->GetTagData(IOTagAction) != IOActionRead) return -1;
    JPG_TagItem* buffer = tags->FindTagItem(IOTagBuffer);
    const int32_t room = tags->GetTagData(IOTagSize);
    self.reads.emplace_back(buffer->payload.pointer == self.lent.data(), room);
    if (self.reads.size() == 1) {
      std::copy_n(self.file.begin(), self.lent_size, self.lent.begin());
      buffer->payload.pointer = self.lent.data();
      self.position = self.lent_size;
      return self.lent_size;
    }
    const auto count = std::min<size_t>(room, self.file.size() - self.position);
    std::copy_n(self.file.begin() + self.position, count,
                static_cast<uint8_t*>(buffer->payload.pointer));
    self.position += count;
    return static_cast<JPG_Hook::Word>(count);
  }

  Bytes file;
  int32_t lent_size;
  Bytes lent = Bytes(8192, 0xEE);  // the bytes behind the first lent_size stay as they are
  size_t position = 0;
  std::vector<std::pair<bool, int32_t>> reads = {};  // whether each names the lent buffer, its room
  JPG_Hook hook{Serve, this};
};

// A lent buffer holds what the hook answers, also beyond the 2048 bytes offered; the reads after it
// are offered the stream's own buffer, also when they repeat to drop skipped bytes.
TEST(IOStream, TakesALentBufferForWhatTheHookAnswers) {
  for (const auto& [lent, skipped] : {std::pair{7, 0u}, {7, 10u}, {3000, 0u}}) {
    SCOPED_TRACE(testing::Message() << lent << " lent, " << skipped << " skipped");
    TestEnviron env;
    Lender client{.file = Counting(5000), .lent_size = lent};
    IOStream stream(env, &client.hook, nullptr, 2048, 0, nullptr);
    stream.SkipBytes(skipped);
    if (lent == 3000) {
      EXPECT_EQ(stream.Fill(), 3000u);
      EXPECT_EQ(stream.RemainingBytes(), 3000u);
    }
    Bytes read(5000 - skipped);
    EXPECT_EQ(stream.Read(read.data(), 5000), 5000 - skipped);
    EXPECT_EQ(read, Bytes(client.file.begin() + skipped, client.file.end()));
    EXPECT_EQ(Bytes(client.lent.begin() + lent, client.lent.end()), Bytes(8192 - lent, 0xEE));
    ASSERT_GE(client.reads.size(), 2u);
    for (const auto& [names_lent, room] : client.reads) {
      EXPECT_FALSE(names_lent);
      EXPECT_EQ(room, 2048);
    }
  }
}

// Two lent windows of 3000 bytes each: a word peeked across them goes into the own buffer, whose
// 2048 bytes are too few for the second window's 3000, so it is given back and 3001 bytes are taken
// in its place, in that order; also when that request fails.
TEST(IOStream, GivesBackTooSmallAnOwnBufferBeforeTakingALargerOne) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "larger buffer refused" : "larger buffer granted");
    TestEnviron env;
    const Bytes file = Counting(6000);
    Bytes lent[2] = {Bytes(3000), Bytes(3000)};
    size_t reads = 0;
    Logger client{[&](JPG_TagItem* tags) -> JPG_Hook::Word {
      Bytes& window = lent[reads % 2];
      std::copy_n(file.begin() + 3000 * reads++, 3000, window.begin());
      tags->FindTagItem(IOTagBuffer)->payload.pointer = window.data();
      return 3000;
    }};
    IOStream stream(env, &client.hook, nullptr, 2048, 0, nullptr);
    const size_t own = env.allocations;  // the first request, made by the first read
    Bytes read(2999);
    ASSERT_EQ(stream.Read(read.data(), 2999), 2999u);
    env.failing = refused ? env.allocations : SIZE_MAX;
    if (refused) {
      EXPECT_TRUE(Raises(ErrorOutOfMemory, [&] { stream.PeekWord(); }));
    } else {
      EXPECT_EQ(stream.PeekWord(), 2999 % 256 << 8 | 3000 % 256);
      EXPECT_EQ(stream.Get(), 2999 % 256);
      EXPECT_EQ(stream.Get(), 3000 % 256);
      EXPECT_EQ(env.sizes.back(), 3001u);
    }
    EXPECT_EQ(env.released, std::vector{own});
  }
}

// The same first read and peek, with the larger buffer refused: the buffer size stays 2048, since
// no buffer of 3000 bytes came, so the read after the second lent window is offered 2048 bytes of
// an own buffer of 2049.
TEST(IOStream, KeepsItsBufferSizeWhenALargerBufferIsRefused) {
  TestEnviron env;
  const Bytes file = Counting(6000);
  Bytes lent[2] = {Bytes(3000), Bytes(3000)};
  std::vector<int32_t> offered;
  Logger client{[&](JPG_TagItem* tags) -> JPG_Hook::Word {
    JPG_TagItem* buffer = tags->FindTagItem(IOTagBuffer);
    const size_t reads = offered.size();
    offered.push_back(tags->GetTagData(IOTagSize));
    if (reads == 2) return 0;
    std::copy_n(file.begin() + 3000 * static_cast<ptrdiff_t>(reads), 3000, lent[reads].begin());
    buffer->payload.pointer = lent[reads].data();
    return 3000;
  }};
  IOStream stream(env, &client.hook, nullptr, 2048, 0, nullptr);
  Bytes read(3000);
  ASSERT_EQ(stream.Read(read.data(), 2999), 2999u);
  env.failing = env.allocations;
  EXPECT_TRUE(Raises(ErrorOutOfMemory, [&] { stream.PeekWord(); }));
  env.failing = SIZE_MAX;
  ASSERT_EQ(stream.Read(read.data(), 3000), 3000u);
  EXPECT_EQ(read, Bytes(file.begin() + 3000, file.end()));
  EXPECT_EQ(stream.Get(), EndOfStream);
  EXPECT_EQ(offered, (std::vector{2048, 2048, 2048}));
  EXPECT_EQ(env.sizes, (std::vector<uint32_t>{2049, 2049}));
}

// A client buffer of 8 whose first two reads answer 3 bytes each: the word peeked across them goes
// into a new own buffer, which makes the buffer size 3. The client's buffer still holds its 8: a
// read answered there is taken up to its end, and a hook that names it after a write with a size
// of 8 has it used whole. Before, the buffer size of 3 was taken for the client's too.
TEST(IOStream, TakesTheClientsBufferWholeAfterAPeekMadeTheBufferSizeSmaller) {
  struct Row {
    ptrdiff_t place;
    int32_t answer;
    bool taken;
  };
  for (const auto& [place, answer, taken] :
       {Row{0, 8, true}, {0, 9, false}, {7, 1, true}, {7, 2, false}, {8, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "place " << place << ", " << answer << " bytes");
    const Row row{place, answer, taken};  // a binding that the hook can capture
    TestEnviron env;
    Bytes storage(8 + 16, 0xEE);  // the client's 8 bytes, then what lies behind them
    std::vector<int32_t> offered;
    Logger client{[&](JPG_TagItem* tags) -> JPG_Hook::Word {
      if (tags->GetTagData(IOTagAction) == IOActionQuery) return -5;
      JPG_TagItem* buffer = tags->FindTagItem(IOTagBuffer);
      const int32_t size = tags->GetTagData(IOTagSize);
      offered.push_back(size);
      if (offered.size() <= 2) {
        std::copy_n(Counting(6).begin() + 3 * static_cast<ptrdiff_t>(offered.size() - 1), 3,
                    static_cast<uint8_t*>(buffer->payload.pointer));
        return 3;
      }
      buffer->payload.pointer = storage.data() + row.place;
      if (row.taken)
        std::copy_n(Counting(row.answer).begin(), row.answer, storage.data() + row.place);
      return row.answer;
    }};
    IOStream stream(env, &client.hook, nullptr, 8, 0, storage.data());
    EXPECT_EQ(stream.Get(), 0);
    EXPECT_EQ(stream.Get(), 1);
    EXPECT_EQ(stream.PeekWord(), 2 << 8 | 3);
    for (const int32_t byte : {2, 3, 4, 5}) EXPECT_EQ(stream.Get(), byte);
    ExpectTheAnswerTakenOrRefused(stream, answer, taken);
    EXPECT_EQ(offered, (std::vector{8, 8, 3}));
    EXPECT_EQ(Bytes(storage.begin() + 8, storage.end()), Bytes(16, 0xEE));
  }

  TestEnviron env;
  Bytes storage(8 + 16, 0xEE);
  Bytes written;
  std::vector<int32_t> writes;
  Logger client{[&](JPG_TagItem* tags) -> JPG_Hook::Word {
    auto* data = static_cast<uint8_t*>(tags->GetTagPtr(IOTagBuffer));
    const int32_t size = tags->GetTagData(IOTagSize);
    if (tags->GetTagData(IOTagAction) == IOActionRead) {
      std::copy_n(Counting(3).begin(), 3, data);
      return 3;
    }
    writes.push_back(size);
    written.insert(written.end(), data, data + size);
    tags->FindTagItem(IOTagBuffer)->payload.pointer = storage.data();
    tags->FindTagItem(IOTagSize)->payload.value = 8;
    return size;
  }};
  IOStream stream(env, &client.hook, nullptr, 8, 0, storage.data());
  stream.Get();
  stream.Get();
  EXPECT_EQ(stream.PeekWord(), 2 << 8 | 0);
  for (const int32_t byte : {2, 0, 1, 2}) EXPECT_EQ(stream.Get(), byte);
  stream.Flush();  // writes the four bytes read from the own buffer
  for (const uint8_t byte : Counting(16)) stream.Put(byte);
  stream.Flush();
  EXPECT_EQ(writes, (std::vector{4, 8, 8}));
  EXPECT_EQ(written, Bytes({2, 0, 1, 2}) + Counting(16));
  EXPECT_EQ(Bytes(storage.begin() + 8, storage.end()), Bytes(16, 0xEE));
}

// Every list as laid down for its call: its items in order, the handle as 1, a buffer as 0. The
// hook answers every call with 0, a read also with the bytes asked for, and adds 1 to the user
// word.
struct Recorder {
  using Items = std::vector<std::pair<uint32_t, int64_t>>;

  static JPG_Hook::Word Serve(JPG_Hook* hook, JPG_TagItem* tags) {
    auto& self = *static_cast<Recorder*>(hook->data);
    Items& items = self.calls.emplace_back();
    for (JPG_TagItem* item = tags; item->tag != TagListEnd; ++item) {
      if (item->tag == IOTagHandle) {
        items.emplace_back(item->tag, item->payload.pointer == self.handle);
      } else if (item->tag == IOTagBuffer) {
        items.emplace_back(item->tag, 0);
      } else {
        items.emplace_back(item->tag, item->payload.value);
      }
    }
    ++tags->FindTagItem(IOTagUserWord)->payload.value;
    return tags->GetTagData(IOTagSize);
  }

  void* handle;
  std::vector<Items> calls = {};
  JPG_Hook hook{Serve, this};
};

TEST(IOStream, LaysDownEachCallsItemsAndCarriesTheUserWordOn) {
  TestEnviron env;
  int handle = 0;
  Recorder client{&handle}, other{&handle};
  IOStream reader(env, &client.hook, &handle, 4, 5, nullptr);
  reader.Get();
  reader.SkipBytes(10);  // 3 of the buffer, 7 pending
  reader.Get();
  reader.SetFilePointer(0);
  reader.Seek(5, SeekFromEnd);
  reader.Query();
  const JPG_TagItem tags[] = {{StreamTagHook, &client.hook},
                              {StreamTagHandle, &handle},
                              {StreamTagBufferSize, 4},
                              {IOTagUserWord, 11},
                              {TagListEnd, 0}};
  IOStream writer(env, tags);
  writer.setHookData(&other);
  writer.Write(Counting(3).data(), 3);
  writer.Flush();

  using Items = Recorder::Items;
  const auto read = [](int64_t word) {
    return Items{{IOTagBuffer, 0},
                 {IOTagSize, 4},
                 {IOTagHandle, 1},
                 {IOTagAction, 82},
                 {IOTagUserWord, word}};
  };
  const auto seek = [](int64_t offset, int64_t mode, int64_t word) {
    return Items{{IOTagOffset, offset},
                 {IOTagHandle, 1},
                 {IOTagSeekMode, mode},
                 {IOTagAction, 83},
                 {IOTagUserWord, word}};
  };
  EXPECT_EQ(client.calls,
            (std::vector{read(5), seek(7, 0, 6), read(7), seek(0, -1, 8), seek(5, 1, 9),
                         Items{{IOTagHandle, 1}, {IOTagAction, 81}, {IOTagUserWord, 10}}}));
  EXPECT_EQ(other.calls, (std::vector<Items>{Items{{IOTagBuffer, 0},
                                                   {IOTagSize, 3},
                                                   {IOTagHandle, 1},
                                                   {IOTagAction, 87},
                                                   {IOTagUserWord, 11}}}));
}

// A skip is passed on at once when the pending distance would reach 0x7FFFFFFF.
TEST(IOStream, SeeksWhenTheSkipThatCausesItHappens) {
  TestEnviron env;
  Logger client{[](JPG_TagItem*) -> JPG_Hook::Word { return 0; }};
  IOStream stream(env, &client.hook, nullptr, 4, 0, nullptr);
  using Calls = decltype(client.calls);
  stream.SkipBytes(10);
  EXPECT_EQ(client.calls, Calls{});
  stream.SkipBytes(0x7FFFFFF8);
  EXPECT_EQ(client.calls, (Calls{{IOActionSeek, 10}}));
  EXPECT_EQ(stream.Get(), EndOfStream);
  EXPECT_EQ(client.calls,
            (Calls{{IOActionSeek, 10}, {IOActionSeek, 2147483640}, {IOActionRead, 0}}));
  EXPECT_EQ(stream.FilePosition(), 2147483650u);
}

// The exported names hold these parameter types; on the 64-bit targets (u)int64_t is another type.
TEST(RandomAccessStream, PositionsAreLongLong) {
  void (RandomAccessStream::*const set)(unsigned long long) = &RandomAccessStream::SetFilePointer;
  void (IOStream::*const seek)(long long, int32_t) = &IOStream::Seek;
  TestEnviron env;
  Client client{Counting(8)};
  IOStream stream(env, &client.hook, nullptr, 4, 0, nullptr);
  (stream.*seek)(5, SeekFromStart);
  (stream.*set)(6);
  EXPECT_EQ(stream.Get(), 6);
}

TEST(ByteStream, WritingThroughAReaderRaises) {
  TestEnviron env;
  ByteSource source(env, Hex("0102"));
  DecoderStream pieces(env);
  pieces.Append(&source, 2, 0);
  MemoryStream writer(env, 4);
  writer.Write(Hex("0102").data(), 2);
  MemoryStream reader(env, &writer, MemoryStream::kFromStart);
  for (ByteStream* stream : std::initializer_list<ByteStream*>{&pieces, &reader}) {
    EXPECT_EQ(stream->GetWord(), 0x0102);
    EXPECT_TRUE(
        Raises(ErrorInvalidRequest, "cannot write through a reader", [&] { stream->Put(3); }));
    EXPECT_TRUE(Raises(ErrorInvalidRequest, [&] { stream->Write(Hex("0304").data(), 2); }));
  }
}

TEST(MemoryStream, AReaderCountsTheBytesMadeAvailableToIt) {
  TestEnviron env;
  MemoryStream writer(env, 4);
  writer.Write(Counting(10).data(), 10);
  MemoryStream all(env, &writer, MemoryStream::kFromStart),
      rest(env, &writer, MemoryStream::kFromWritePosition);
  EXPECT_EQ(all.FilePosition(), 4u);
  all.Get();
  EXPECT_EQ(all.FilePosition(), 5u);
  EXPECT_EQ(all.BufferedBytes(), 9u);
  EXPECT_EQ(std::pair(rest.FilePosition(), rest.BufferedBytes()), std::pair(uint64_t{10}, 0u));
}

// The writer makes room before each read from the source, as an allocation hook sees.
TEST(MemoryStream, AppendsStraightIntoItsBuffers) {
  struct Trickle : ByteSource {
    Trickle(TestEnviron& watched, Bytes delivered)
        : ByteSource(watched, {}), env(watched), bytes(std::move(delivered)) {}
    uint32_t Fill() override {
      seen.push_back(env.allocations);
      if (next == bytes.size()) return 0;
      window_.Advance(&bytes[next++], 1);
      return 1;
    }
    TestEnviron& env;
    Bytes bytes;
    size_t next = 0;
    std::vector<size_t> seen = {};  // allocations so far, at every Fill
  };
  TestEnviron env;
  Trickle source(env, Counting(5));
  MemoryStream writer(env, 4);
  writer.Append(&source, 8);
  EXPECT_EQ(source.seen, (std::vector<size_t>{2, 2, 2, 2, 4, 4, 4}));
  MemoryStream reader(env, &writer, MemoryStream::kFromStart);
  EXPECT_EQ(Drain(reader), Counting(5));
}

TEST(MemoryStream, ReadersFollowTheWriter) {
  TestEnviron env;
  MemoryStream writer(env, 4);
  writer.Write(Counting(10).data(), 10);
  MemoryStream all(env, &writer, MemoryStream::kFromStart),
      rest(env, &writer, MemoryStream::kFromWritePosition), none(env, &writer, 7);
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(all.BufferedBytes(), 10 - i);
    EXPECT_EQ(all.PeekWord(), i < 9 ? static_cast<int32_t>(i << 8 | (i + 1)) : EndOfStream);
    all.Get();
  }
  writer.PutLong(0x0A0B0C0D);
  for (MemoryStream* reader : {&all, &rest}) {
    EXPECT_EQ(std::pair(reader->BufferedBytes(), reader->PeekWord()), std::pair(4u, 0x0A0B));
    EXPECT_EQ(Drain(*reader), Hex("0A0B0C0D"));
  }
  EXPECT_EQ(std::pair(none.BufferedBytes(), none.PeekWord()), std::pair(0u, EndOfStream));
  EXPECT_EQ(none.Get(), EndOfStream);
  writer.Clean();
  EXPECT_EQ(writer.BufferedBytes(), 0u);
}

TEST(DecoderStream, OrdersPiecesByPriorityAndPadsAShortOne) {
  TestEnviron env;
  ByteSource source(env, Hex("20 00 10 01 3031"));
  DecoderStream stream(env);
  for (const uint32_t priority : {2, 0, 1, 0}) EXPECT_TRUE(stream.Append(&source, 1, priority));
  EXPECT_FALSE(stream.Append(&source, 3, 3));
  EXPECT_EQ(env.warnings, std::vector<std::string>{"unexpected EOF on pulling encoded data"});

  DecoderStream copy(&stream, 0);
  copy.SetFilePointer(3);
  EXPECT_EQ(copy.PeekWord(), 0x2030);
  EXPECT_TRUE(Raises(ErrorOutOfRange, "tried to seek beyond EOF", [&] { copy.SetFilePointer(8); }));
  EXPECT_EQ(Drain(stream), Hex("00 01 10 20 303100"));
}

TEST(ByteStream, StopsInFrontOfAWantedMarker) {
  TestEnviron env;
  ByteSource source(env, Hex("12 FFD0 FF FFD9 FF"));
  EXPECT_EQ(source.SkipToMarker(0xFFDA, 0xFFD9), 0xFFD9);
  EXPECT_EQ(source.Rest(), Hex("FFD9 FF"));
  EXPECT_EQ(source.SkipToMarker(0xFFDA), EndOfStream);
  EXPECT_TRUE(Raises(ErrorStreamTruncated, [&] { source.SkipBytes(2); }));
}

TEST(ChecksumAdapter, SumsWhatPassesInEitherDirection) {
  constexpr uint16_t kFletcherOfAbcdef = 0x2057;
  TestEnviron env;
  MemoryStream writer(env, 4);
  Checksum written, read;
  ChecksumAdapter writing(&writer, &written, true);
  writing.Write(Text("abcdef").data(), 6);
  writing.Close();
  writer.Put('g');
  EXPECT_EQ(written.ValueOf(), kFletcherOfAbcdef);

  MemoryStream reader(env, &writer, MemoryStream::kFromStart);
  {
    ChecksumAdapter reading(&reader, &read, false);
    for (int i = 0; i < 6; ++i) {
      reading.PeekWord();
      reading.Get();
    }
  }
  EXPECT_EQ(read.ValueOf(), kFletcherOfAbcdef);
  EXPECT_EQ(reader.Get(), 'g');
}

}  // namespace
}  // namespace vorkel::test
