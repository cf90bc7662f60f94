#include <gtest/gtest.h>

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
