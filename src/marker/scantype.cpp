/*
 * Ties each scan type to its frame marker and its coding traits in a single table. FrameTypeOf
 * goes from a marker word to the type, and TraitsOf from the type to the traits, by which a scan
 * picks its tables and checks its parameters. A further process needs just one more row.
 */
#include "vorkel/marker/scantype.hpp"

#include "vorkel/marker/marker.hpp"

namespace vorkel {
namespace {

using Mode = ScanTraits::Mode;

// Type and marker must both be unique, since the look-ups return the first match. 0xFFC9, for
// example, gives ArithSequential, whose traits have huffman unset.
struct Process {
  ScanType type;
  uint16_t marker;
  ScanTraits traits;
};

// clang-format off
constexpr Process kProcesses[] = {
    //                                                      huffman differential residual
    {HuffmanBaseline,            0xFFC0, {Mode::kSequential,  true,  false, false}},
    {HuffmanSequential,          0xFFC1, {Mode::kSequential,  true,  false, false}},
    {HuffmanProgressive,         0xFFC2, {Mode::kProgressive, true,  false, false}},
    {HuffmanLossless,            0xFFC3, {Mode::kLossless,    true,  false, false}},
    {HuffmanDiffSequential,      0xFFC5, {Mode::kSequential,  true,  true,  false}},
    {HuffmanDiffProgressive,     0xFFC6, {Mode::kProgressive, true,  true,  false}},
    {HuffmanDiffLossless,        0xFFC7, {Mode::kLossless,    true,  true,  false}},
    {HierarchicalDHP,            0xFFDE, {Mode::kNone,        false, false, false}},
    {ArithSequential,            0xFFC9, {Mode::kSequential,  false, false, false}},
    {ArithProgressive,           0xFFCA, {Mode::kProgressive, false, false, false}},
    {ArithLossless,              0xFFCB, {Mode::kLossless,    false, false, false}},
    {ArithDiffSequential,        0xFFCD, {Mode::kSequential,  false, true,  false}},
    {ArithDiffProgressive,       0xFFCE, {Mode::kProgressive, false, true,  false}},
    {ArithDiffLossless,          0xFFCF, {Mode::kLossless,    false, true,  false}},
    {HuffmanResidual,            0xFFB1, {Mode::kSequential,  true,  false, true}},
    {ArithResidual,              0xFFB9, {Mode::kSequential,  false, false, true}},
    {HuffmanResidualProgressive, 0xFFB2, {Mode::kProgressive, true,  false, true}},
    {ArithResidualProgressive,   0xFFBA, {Mode::kProgressive, false, false, true}},
    {HuffmanResidualB3,          0xFFB3, {Mode::kSequential,  true,  false, true}},
    {ArithResidualBB,            0xFFBB, {Mode::kSequential,  false, false, true}},
    {LSNearLossless,             0xFFF7, {Mode::kLossless,    false, false, false}},
};
// clang-format on

}  // namespace

ScanTraits TraitsOf(ScanType type) {
  for (const Process& process : kProcesses) {
    if (process.type == type) return process.traits;
  }
  // A type without a row gets default traits rather than an error, so callers have to do the
  // refusing.
  return {};
}

// Expects the whole word, with its 0xFF. 0xFFC4 and 0xFFCC lie among the frame markers but have no
// row, as they announce Huffman tables and arithmetic conditioning; they give no type.
std::optional<ScanType> Marker::FrameTypeOf(int32_t word) {
  for (const Process& process : kProcesses) {
    if (process.marker == word) return process.type;
  }
  return std::nullopt;
}

}  // namespace vorkel
