#pragma once

#include <string_view>

#include "support/bytes.hpp"
#include "vorkel/codestream/tables.hpp"

namespace vorkel::test {

// Pieces of a codestream, made without the library's writers.

Bytes BigEndian(uint64_t value, int bytes);
Bytes Floats(std::initializer_list<float> values);

Bytes Segment(uint16_t marker, const Bytes& payload);

// A box as it lies inside another.
Bytes SubBox(std::string_view type, const Bytes& payload);

// An APP11 segment with one piece of a payload of `size` bytes, and with a whole payload.
Bytes BoxPiece(std::string_view type, uint16_t instance, uint32_t sequence, size_t size,
               const Bytes& piece);
Bytes WholeBox(std::string_view type, const Bytes& payload, uint16_t instance = 1);

// A DQT segment in which tables 0 and 1 have one step throughout.
Bytes FlatSteps(uint8_t step);

// Parses the segments as those of a hierarchical JPEG-LS stream, where every kind is allowed.
void Parse(Tables& tables, const Bytes& segments);

Bytes Written(Tables& tables);

}  // namespace vorkel::test
