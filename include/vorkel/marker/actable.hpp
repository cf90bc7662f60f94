#pragma once

#include "vorkel/coding/actemplate.hpp"
#include "vorkel/marker/scantype.hpp"
#include "vorkel/marker/tableslots.hpp"

namespace vorkel {

// The arithmetic-coding conditioning of the DAC segment.
class ACTable : public TableSlots<ACTemplate> {
 public:
  explicit ACTable(Environ* env) : TableSlots(env) {}

  // Both start with the length.
  void ParseMarker(ByteStream* stream);
  void WriteMarker(ByteStream* stream) const;

  // A table that is not defined becomes the default, which is the same for every kind of scan.
  ACTemplate* DCTemplateOf(uint8_t index, ScanType, uint8_t, uint8_t, uint8_t);
  ACTemplate* ACTemplateOf(uint8_t index, ScanType, uint8_t, uint8_t, uint8_t);
};

}  // namespace vorkel
