/*
 * Reads and writes the marker segment with the conditioning tables of the arithmetic coder, and
 * hands out the templates by class and index. Each entry takes two bytes: the class and index as
 * nibbles, then the parameters, a single value for AC and two thresholds for DC.
 */
#include "vorkel/marker/actable.hpp"

#include <functional>

#include "io/fieldreader.hpp"
#include "tools/report.hpp"

namespace vorkel {

constexpr char kSource[] = "marker/actable";

void ACTable::ParseMarker(ByteStream* stream) {
  constexpr const char* kObject = "ACTable::ParseMarker";
  // The length counts its own two bytes. A length of 7 leaves 5: two entries, and one odd byte
  // that is read after the loop.
  int left = FieldReader(stream, kSource, kObject).Word() - 2;
  if (left < 0) {
    Fail(ErrorMalformedStream, kObject,
         "AC conditioning table length must be at least two bytes long");
  }
  FieldReader in(stream, kSource, kObject, ErrorMalformedStream,
                 "AC conditioning table marker run out of data");
  for (; left >= 2; left -= 2) {
    const auto [ac, index] = in.SplitByte();
    if (ac > 1) Fail(ErrorMalformedStream, kObject, "undefined conditioning table type");
    auto table = NewTemplate();
    if (ac) {
      table->ParseACMarker(stream);
    } else {
      table->ParseDCMarker(stream);
    }
    // An index beyond the class wraps round. The slot changes only after the entry has been
    // parsed, and a later entry for the same slot replaces the earlier one.
    SlotOf(ac, index % kTablesPerClass) = std::move(table);
  }
  if (left > 0) in.Byte();  // half an entry
}

void ACTable::WriteMarker(ByteStream* stream) const {
  // The length precedes the entries, so a first pass counts them.
  uint16_t length = 2;
  ForEachTable([&](ACTemplate&, bool, size_t) { length += 2; });
  stream->PutWord(length);
  ForEachTable([&](ACTemplate& table, bool ac, size_t index) {
    stream->PutNibbles(ac, index);
    if (ac) {
      stream->Put(table.BandDiscriminatorOf());
    } else {
      stream->PutNibbles(table.UpperThresholdOf(), table.LowerThresholdOf());
    }
  });
}

ACTemplate* ACTable::DCTemplateOf(uint8_t index, ScanType, uint8_t, uint8_t, uint8_t) {
  return Provide(false, index, std::mem_fn(&ACTemplate::InitDefaults));
}

ACTemplate* ACTable::ACTemplateOf(uint8_t index, ScanType, uint8_t, uint8_t, uint8_t) {
  return Provide(true, index, std::mem_fn(&ACTemplate::InitDefaults));
}

}  // namespace vorkel
