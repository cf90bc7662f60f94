/*
 * Forwards the one-argument table definitions of IntegerTrafo to the overloads with a second
 * argument, passing kWholeRange for it.
 */
#include "vorkel/colortrafo/colortrafo.hpp"

#include "vorkel/colortrafo/integertrafo.hpp"

namespace vorkel {

// Out of line, so that the library holds the one virtual table.
ColorTrafo::~ColorTrafo() = default;

void IntegerTrafo::DefineDecodingTables(const int32_t** tables) {
  // The second argument selects the other overload; without it this function would call itself
  // without end. The same holds for the five below.
  DefineDecodingTables(tables, kWholeRange);
}
void IntegerTrafo::DefineResidualDecodingTables(const int32_t** tables) {
  DefineResidualDecodingTables(tables, kWholeRange);
}
void IntegerTrafo::DefineResidual2DecodingTables(const int32_t** tables) {
  DefineResidual2DecodingTables(tables, kWholeRange);
}
void IntegerTrafo::DefineEncodingTables(const int32_t** tables) {
  DefineEncodingTables(tables, kWholeRange);
}
void IntegerTrafo::DefineResidualEncodingTables(const int32_t** tables) {
  DefineResidualEncodingTables(tables, kWholeRange);
}
void IntegerTrafo::DefineResidual2EncodingTables(const int32_t** tables) {
  DefineResidual2EncodingTables(tables, kWholeRange);
}

}  // namespace vorkel
