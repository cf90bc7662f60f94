/*
 * Keeps the Huffman tables of a stream in slots chosen by class, DC or AC, and by index, and
 * converts them from and to the DHT marker segment. Parsing fills the slots from the stream, while
 * the template getters provide a slot with a default table. Writing, the empty test and the
 * adjustment to statistics go through the tables present by way of ForEachTable. Statistics should
 * be turned into tables before the segment is written, since writing takes the tables as they are.
 */
#include "vorkel/marker/huffmantable.hpp"

#include "io/fieldreader.hpp"
#include "tools/report.hpp"

namespace vorkel {

constexpr char kSource[] = "marker/huffmantable";

void HuffmanTable::ParseMarker(ByteStream* stream) {
  constexpr const char* kObject = "HuffmanTable::ParseMarker";
  // The length field counts its own two bytes, so a value of 2 means a segment without tables.
  int left = FieldReader(stream, kSource, kObject).Word() - 2;
  if (left < 0) {
    Fail(ErrorMalformedStream, kObject, "Huffman table length must be at least two bytes long");
  }
  FieldReader in(stream, kSource, kObject, ErrorMalformedStream,
                 "Huffman table marker run out of data");
  while (left > 0) {
    const auto [ac, index] = in.SplitByte();
    if (ac > 1) Fail(ErrorMalformedStream, kObject, "undefined Huffman table type");
    if (index >= kTablesPerClass) {
      Fail(ErrorMalformedStream, kObject,
           "invalid Huffman table destination, must be between 0 and 3");
    }
    auto table = NewTemplate();
    table->ParseMarker(stream);
    // One byte for class and index, plus the table itself: an overhead of 28 takes 29 off what is
    // left.
    const int size = 1 + static_cast<int>(table->MarkerOverhead());
    if (size > left) Fail(ErrorMalformedStream, kObject, "huffman table size corrupt");
    left -= size;
    // Stored only after the size check; a later table for the same slot replaces this one.
    SlotOf(ac, index) = std::move(table);
  }
  if (left != 0) Fail(ErrorMalformedStream, kObject, "huffman table size is corrupt");
}

void HuffmanTable::WriteMarker(ByteStream* stream) const {
  uint32_t length = 2;
  // The length precedes the tables in the stream, so it is summed in a pass of its own.
  ForEachTable([&](HuffmanTemplate& table, bool, size_t) { length += 1 + table.MarkerOverhead(); });
  if (length > UINT16_MAX) {
    Fail(ErrorOutOfRange, "HuffmanTable::WriteMarker",
         "DHT marker overhead too large, Huffman tables too complex");
  }
  stream->PutWord(static_cast<uint16_t>(length));
  ForEachTable([&](HuffmanTemplate& table, bool ac, size_t index) {
    stream->PutNibbles(ac, index);
    table.WriteMarker(stream);
  });
}

HuffmanTemplate* HuffmanTable::DCTemplateOf(uint8_t index, ScanType type, uint8_t precision,
                                            uint8_t hidden, uint8_t scan) {
  // Index 0 starts from the luminance default, all others from the chrominance one.
  const auto init = index == 0 ? &HuffmanTemplate::InitDCLuminanceDefault
                               : &HuffmanTemplate::InitDCChrominanceDefault;
  return Provide(false, index,
                 [&](HuffmanTemplate& table) { (table.*init)(type, precision, hidden, scan); });
}

HuffmanTemplate* HuffmanTable::ACTemplateOf(uint8_t index, ScanType type, uint8_t precision,
                                            uint8_t hidden, uint8_t scan) {
  const auto init = index == 0 ? &HuffmanTemplate::InitACLuminanceDefault
                               : &HuffmanTemplate::InitACChrominanceDefault;
  return Provide(true, index,
                 [&](HuffmanTemplate& table) { (table.*init)(type, precision, hidden, scan); });
}

bool HuffmanTable::isEmpty() const {
  bool empty = true;
  ForEachTable([&](HuffmanTemplate&, bool, size_t) { empty = false; });
  return empty;
}

void HuffmanTable::AdjustToStatistics() {
  ForEachTable([](HuffmanTemplate& table, bool, size_t) { table.AdjustToStatistics(); });
}

}  // namespace vorkel
