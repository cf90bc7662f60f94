/*
 * Reads the conditioning parameters of arithmetic coding, one byte per call, and stores them in
 * members only after the range check.
 */
#include "vorkel/coding/actemplate.hpp"

#include "io/fieldreader.hpp"
#include "tools/report.hpp"

namespace vorkel {

constexpr char kSource[] = "coding/actemplate";
constexpr char kAtEnd[] = "unexpected EOF while parsing off the AC conditioning parameters";

void ACTemplate::ParseDCMarker(ByteStream* stream) {
  constexpr const char* kObject = "ACTemplate::ParseDCMarker";
  // Both bounds come from one byte. Equal bounds pass: 1 and 1 is accepted, an upper 0 with a
  // lower 1 is not.
  const auto [upper, lower] =
      FieldReader(stream, kSource, kObject, ErrorMalformedStream, kAtEnd).SplitByte();
  if (upper < lower) {
    Fail(ErrorMalformedStream, kObject,
         "upper DC conditioning parameter must be larger or equal to the lower one");
  }
  upper_ = upper;
  lower_ = lower;
}

void ACTemplate::ParseACMarker(ByteStream* stream) {
  constexpr const char* kObject = "ACTemplate::ParseACMarker";
  const uint8_t band = FieldReader(stream, kSource, kObject, ErrorMalformedStream, kAtEnd).Byte();
  // Zero is refused too; 63 is the last AC index of an 8x8 block.
  if (band < 1 || band > 63) {
    Fail(ErrorMalformedStream, kObject, "AC conditoning parameter must be between 1 and 63");
  }
  band_ = band;
}

}  // namespace vorkel
