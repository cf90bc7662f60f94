/*
 * Reads, checks and writes small boxes of fixed size whose settings are packed into nibbles, bytes
 * and words. A parser first compares the payload size, then splits the fields and refuses values
 * outside their range; the matching writer puts the fields back in the same order. Setters that
 * take a number check it before storing it, so that it fits its field when written. Two of the
 * boxes keep four table indices in one 16-bit word and share the code that packs and unpacks them.
 */
#include "vorkel/boxes/specboxes.hpp"

#include "io/fieldreader.hpp"
#include "tools/report.hpp"

namespace vorkel {
namespace {

constexpr char kRefinementSource[] = "boxes/refinementspecbox";
constexpr char kNonlinearSource[] = "boxes/nonlineartrafobox";
constexpr char kConversionSource[] = "boxes/outputconversionbox";
constexpr char kDctSource[] = "boxes/dctbox";
constexpr char kTrafoSource[] = "boxes/colortrafobox";
constexpr char kAlphaSource[] = "boxes/alphabox";

}  // namespace

// One byte holds both counts. Both are checked before either is stored, so a refused payload does
// not leave a new base count beside an old residual count.
bool RefinementSpecBox::ParseBoxContent(ByteStream* stream, uint64_t size) {
  constexpr const char *kSource = kRefinementSource,
                       *kObject = "RefinementSpecBox::ParseBoxContent";
  if (size != 1) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream - the size of the refinement spec box is incorrect");
  }
  const auto [base, residual] = FieldReader(stream, kSource, kObject).SplitByte();
  if (base > kMaxScans) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream - the number of refinement scans must be smaller or equal than "
         "four");
  }
  if (residual > kMaxScans) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream - the number of residual refinement scans must be smaller or equal "
         "than four");
  }
  base_ = base;
  residual_ = residual;
  return true;
}

bool RefinementSpecBox::CreateBoxContent(MemoryStream* stream) {
  stream->PutNibbles(base_, residual_);
  return true;
}

// The check runs before the assignment, so a count above kMaxScans leaves the old one in place.
// The same limit holds in the parser.
void RefinementSpecBox::DefineBaseRefinementScans(uint8_t count) {
  base_ =
      Checked(count, kMaxScans, "RefinementSpecBox::DefineBaseRefinementScans", kRefinementSource);
}

void RefinementSpecBox::DefineResidualRefinementScans(uint8_t count) {
  residual_ = Checked(count, kMaxScans, "RefinementSpecBox::DefineResidualRefinementScans",
                      kRefinementSource);
}

// Component 0 has the topmost nibble and component 3 the lowest: the shifts are 12, 8, 4 and 0.
// The check keeps the shift from going negative.
int TableIndexBox::ShiftOf(uint8_t component, const char* object, const char* source) const {
  return 12 - 4 * Checked(component, 3, object, source);
}

void TableIndexBox::DefineIndex(uint8_t component, uint8_t index, const char* object,
                                const char* source) {
  const int shift = ShiftOf(component, object, source);
  // Clears the component's nibble, then puts in the new index; the shift binds tighter than the
  // bitwise or. With 0x1234, component 1 and index 7, the shift is 8 and the word becomes 0x1034 |
  // 0x0700 = 0x1734.
  indices_ = static_cast<uint16_t>((indices_ & ~(15 << shift)) | CheckedIndex(index, object, source)
                                                                     << shift);
}

uint8_t TableIndexBox::IndexOf(uint8_t component, const char* object, const char* source) const {
  // Takes the nibble back out: 0x1734 shifted right by 8 is 0x17, and its low four bits give 7 for
  // component 1.
  return (indices_ >> ShiftOf(component, object, source)) & 15;
}

void NonlinearTrafoBox::DefineTransformationIndex(uint8_t component, uint8_t index) {
  DefineIndex(component, index, "NonlinearTrafoBox::DefineTransformationIndex", kNonlinearSource);
}

uint8_t NonlinearTrafoBox::TransformationIndexOf(uint8_t component) const {
  return IndexOf(component, "NonlinearTrafoBox::TransformationIndexOf", kNonlinearSource);
}

bool NonlinearTrafoBox::ParseBoxContent(ByteStream* stream, uint64_t size) {
  constexpr const char *kSource = kNonlinearSource, *kObject = "NonlinearTrafoBox::ParseBoxContent";
  if (size != 2) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream - the size of a non-linear transformation box is incorrect");
  }
  // The word needs no check, as any 16 bits are four indices from 0 to 15. It is stored in the
  // packed form that CreateBoxContent writes back.
  indices_ = FieldReader(stream, kSource, kObject).Word();
  return true;
}

bool NonlinearTrafoBox::CreateBoxContent(MemoryStream* stream) {
  stream->PutWord(indices_);
  return true;
}

bool OutputConversionBox::ParseBoxContent(ByteStream* stream, uint64_t size) {
  constexpr const char *kSource = kConversionSource,
                       *kObject = "OutputConversionBox::ParseBoxContent";
  // One byte for bit depth and flags and one word for the four indices. The word is there even if
  // lookup is off.
  if (size != 3) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream, Output Conversion box size is invalid");
  }
  FieldReader in(stream, kSource, kObject);
  const auto [bits, flags] = in.SplitByte();
  if (bits > kMaxResidualBits) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream, bit depths cannot be larger than 16");
  }
  residual_bits_ = bits;
  // The four flags share a nibble, and CreateBoxContent shifts them back to the same places:
  // lossless and lookup alone make 8 + 1 = 9.
  lossless_ = flags & 8;
  conversion_ = flags & 4;
  clipping_ = flags & 2;
  lookup_ = flags & 1;
  indices_ = in.Word();
  // Without lookup the indices mean nothing, and the format wants them to be zero.
  if (!lookup_ && indices_ != 0) {
    Fail(
        ErrorMalformedStream, kObject,
        "Malformed JPEG stream, output conversion is disabled, but lookup information is not zero");
  }
  return true;
}

bool OutputConversionBox::CreateBoxContent(MemoryStream* stream) {
  stream->PutNibbles(residual_bits_, lossless_ << 3 | conversion_ << 2 | clipping_ << 1 | lookup_);
  // Indices are written only with lookup on; otherwise the word must be zero, or ParseBoxContent
  // would refuse the box.
  stream->PutWord(lookup_ ? indices_ : 0);
  return true;
}

void OutputConversionBox::DefineResidualBits(uint8_t bits) {
  residual_bits_ =
      Checked(bits, kMaxResidualBits, "OutputConversionBox::DefineResidualBits", kConversionSource);
}

void OutputConversionBox::DefineOutputConversionTable(uint8_t component, uint8_t index) {
  DefineIndex(component, index, "OutputConversionBox::DefineOutputConversionTable",
              kConversionSource);
  // Lookup is one switch for all components, so defining a table for one also makes the indices of
  // the other three count. It comes after DefineIndex, so a refused component or index does not
  // turn it on.
  lookup_ = true;
}

// With lookup off the answer is kNoTable for any component, and the component is not checked.
uint8_t OutputConversionBox::OutputConversionLookupOf(uint8_t component) const {
  return lookup_ ? IndexOf(component, "OutputConversionBox::OutputConversionLookupOf",
                           kConversionSource)
                 : kNoTable;
}

void DCTBox::DefineDCT(DCTType type) {
  // The number has to fit the nibble that CreateBoxContent writes.
  dct_ = DCTType{CheckedIndex(static_cast<uint8_t>(type), "DCTBox::DefineDCT", kDctSource)};
}

bool DCTBox::ParseBoxContent(ByteStream* stream, uint64_t size) {
  constexpr const char *kSource = kDctSource, *kObject = "DCTBox::ParseBoxContent";
  if (size != 1) {
    Fail(ErrorMalformedStream, kObject, "Malformed JPEG stream - size of the DCT box is incorrect");
  }
  const auto [number, shaping] = FieldReader(stream, kSource, kObject).SplitByte();
  const DCTType type{number};
  // The nibble can hold 16 values, of which only these three name a transformation. The number is
  // turned into the type first and compared afterwards, so an unknown one gets no further than
  // this test.
  if (type != DCTType::Regular && type != DCTType::Lossless && type != DCTType::Bypass) {
    Fail(ErrorMalformedStream, kObject, "Malformed JPEG stream - invalid DCT specified");
  }
  if (shaping > 1) {
    Fail(ErrorMalformedStream, kObject, "Malformed JPEG stream - invalid noise shaping specified");
  }
  // Noise shaping goes only with the bypass, so a set flag beside either of the other two types is
  // refused.
  if (shaping && type != DCTType::Bypass) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream - cannot enable noise shaping without bypassing the DCT");
  }
  // Both members change only after the last check, so they always belong together.
  dct_ = type;
  noise_shaping_ = shaping;
  return true;
}

bool DCTBox::CreateBoxContent(MemoryStream* stream) {
  stream->PutNibbles(static_cast<uint8_t>(dct_), noise_shaping_);
  return true;
}

void ColorTrafoBox::DefineTransformationIndex(DecorrelationType type) {
  index_ = CheckedIndex(static_cast<uint8_t>(type), "ColorTrafoBox::DefineTransformationIndex",
                        kTrafoSource);
}

bool ColorTrafoBox::ParseBoxContent(ByteStream* stream, uint64_t size) {
  constexpr const char *kSource = kTrafoSource, *kObject = "ColorTrafoBox::ParseBoxContent";
  if (size != 1) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream - size of the color transformation box is invalid");
  }
  const auto [index, reserved] = FieldReader(stream, kSource, kObject).SplitByte();
  if (reserved != 0) {
    Fail(ErrorMalformedStream, kObject, "Malformed JPEG stream - the reserved field is not zero");
  }
  // Any index from 0 to 15 is taken over here without asking whether something is defined for it.
  index_ = index;
  return true;
}

bool ColorTrafoBox::CreateBoxContent(MemoryStream* stream) {
  stream->PutNibbles(index_, 0);
  return true;
}

// The enumeration is checked by its number, with the same upper limit that the parser uses.
void AlphaBox::SetCompositingMethod(Method method) {
  method_ = Method{Checked(static_cast<uint8_t>(method), kLastMethod,
                           "AlphaBox::SetCompositingMethod", kAlphaSource)};
}

bool AlphaBox::ParseBoxContent(ByteStream* stream, uint64_t size) {
  constexpr const char *kSource = kAlphaSource, *kObject = "AlphaBox::ParseBoxContent";
  // Method and reserved nibble, a reserved byte, and a reserved word at the end take 1 + 1 + 2 = 4
  // bytes. The other 6 are 16-bit matte colors.
  if (size != 10) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream, the alpha channel composition box size is invalid");
  }
  FieldReader in(stream, kSource, kObject);
  const auto [method, reserved] = in.SplitByte();
  if (method > kLastMethod) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream, the alpha composition method is invalid");
  }
  // Reading the second reserved byte is part of the test. It is passed over only if the nibble has
  // already failed, so on the good path the stream stands at the first matte color.
  if (reserved != 0 || in.Byte() != 0) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream, found invalid values for reserved fields");
  }
  method_ = Method{method};
  for (uint32_t& color : matte_) color = in.Word();
  // The value is dropped, but the read is needed to leave the stream at the end of the box.
  in.Word();  // reserved
  return true;
}

bool AlphaBox::CreateBoxContent(MemoryStream* stream) {
  stream->PutNibbles(static_cast<uint8_t>(method_), 0);
  stream->Put(0);
  // Matte colors are held in 32 bits but take 16 in the box, hence the cast.
  for (const uint32_t color : matte_) stream->PutWord(static_cast<uint16_t>(color));
  stream->PutWord(0);
  return true;
}

}  // namespace vorkel
