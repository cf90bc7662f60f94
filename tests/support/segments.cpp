/*
 * Builds codestream bytes by hand: big-endian integers go into marker segments, and those carry
 * pieces of boxes. Parse and Written move bytes into and out of a Tables object, each through a
 * stream made on that object's environment.
 */
#include "support/segments.hpp"

#include <bit>

namespace vorkel::test {

// Bits above the lowest `bytes` bytes are dropped: BigEndian(0x1234, 1) gives just 34.
Bytes BigEndian(uint64_t value, int bytes) {
  Bytes result;
  while (bytes-- > 0) result.push_back(static_cast<uint8_t>(value >> (8 * bytes)));
  return result;
}

Bytes Floats(std::initializer_list<float> values) {
  Bytes result;
  for (const float value : values) result = result + BigEndian(std::bit_cast<uint32_t>(value), 4);
  return result;
}

Bytes Segment(uint16_t marker, const Bytes& payload) {
  // The length counts its own two bytes but not the marker: an empty payload gives 2.
  return BigEndian(marker, 2) + BigEndian(payload.size() + 2, 2) + payload;
}

Bytes SubBox(std::string_view type, const Bytes& payload) {
  return BigEndian(payload.size() + 8, 4) + Text(type) + payload;
}

Bytes BoxPiece(std::string_view type, uint16_t instance, uint32_t sequence, size_t size,
               const Bytes& piece) {
  // `size` is that of the whole payload, whatever part of it `piece` holds.
  return Segment(0xFFEB, Text("JP") + BigEndian(instance, 2) + BigEndian(sequence, 4) +
                             BigEndian(size + 8, 4) + Text(type) + piece);
}

Bytes WholeBox(std::string_view type, const Bytes& payload, uint16_t instance) {
  return BoxPiece(type, instance, 1, payload.size(), payload);
}

Bytes FlatSteps(uint8_t step) {
  return Segment(0xFFDB, Hex("00") + Bytes(64, step) + Hex("01") + Bytes(64, step));
}

void Parse(Tables& tables, const Bytes& segments) {
  // The appended EOI marker gives the parser an end behind the last segment.
  ByteSource source(tables.EnvironOf(), segments + Hex("FFD9"));
  tables.ParseTables(&source, nullptr, true, true);
}

Bytes Written(Tables& tables) {
  ByteSink sink(tables.EnvironOf());
  tables.WriteTables(&sink);
  return sink.Written();
}

}  // namespace vorkel::test
