#pragma once

#include "vorkel/coding/huffmantemplate.hpp"
#include "vorkel/marker/tableslots.hpp"

namespace vorkel {

// The Huffman tables of the DHT segment.
class HuffmanTable : public TableSlots<HuffmanTemplate> {
 public:
  explicit HuffmanTable(Environ* env) : TableSlots(env) {}

  // Both start with the length.
  void ParseMarker(ByteStream* stream);
  void WriteMarker(ByteStream* stream) const;

  // A table that is not defined becomes the default: for luminance at index 0, else chrominance.
  HuffmanTemplate* DCTemplateOf(uint8_t index, ScanType type, uint8_t precision, uint8_t hidden,
                                uint8_t scan);
  HuffmanTemplate* ACTemplateOf(uint8_t index, ScanType type, uint8_t precision, uint8_t hidden,
                                uint8_t scan);

  bool isEmpty() const;
  void AdjustToStatistics();
};

}  // namespace vorkel
