// Reading the segments between frames and scans.

#include <algorithm>

#include "io/fieldreader.hpp"
#include "tools/report.hpp"
#include "vorkel/boxes/checksumbox.hpp"
#include "vorkel/boxes/databox.hpp"
#include "vorkel/boxes/mergingspecbox.hpp"
#include "vorkel/boxes/tabletonemappingbox.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/marker/actable.hpp"
#include "vorkel/marker/appmarkers.hpp"
#include "vorkel/marker/huffmantable.hpp"
#include "vorkel/marker/lscolortrafo.hpp"
#include "vorkel/marker/marker.hpp"
#include "vorkel/marker/quantization.hpp"
#include "vorkel/marker/restartintervalmarker.hpp"
#include "vorkel/marker/thresholds.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "codestream/tables";
constexpr char kParse[] = "Tables::ParseTablesIncremental";

// Shorter APP1 segments are skipped without a look; longer ones may yet be too short for Exif.
constexpr int kLeastExifLength = 18;

// These markers belong to the caller, which reads the frame or scan. The word was just peeked at,
// so it is still in the stream when parsing stops.
bool endsTables(int32_t word) {
  return Marker::FrameTypeOf(word) || word == Marker::kJpg || word == Marker::kSos ||
         word == Marker::kEoi;
}

// The range from SOF0 to APP15 takes in frame markers as well, so endsTables has to be asked
// first. LSE and COM lie above the range.
bool startsSegment(int32_t word) {
  return (word >= Marker::kSof0 && word <= Marker::kApp15) || word == Marker::kLse ||
         word == Marker::kCom;
}

// The length counts its own two bytes, so callers subtract 2 to get what is left of the segment.
int ReadLength(ByteStream* stream, const char* if_missing = "marker incomplete, stream truncated") {
  return FieldReader(stream, kSource, kParse, ErrorStreamTruncated, if_missing).Word();
}

// A transformation stays as far as it was read, as a malformed segment leaves it. One for which
// memory was refused is dropped, so that the same segment can be read again.
void ParseColorTrafo(Environ* env, std::unique_ptr<LSColorTrafo>& slot, ByteStream* stream,
                     uint16_t length) {
  auto trafo = MakeOwned<LSColorTrafo>(env, env);
  try {
    trafo->ParseMarker(stream, length);
  } catch (const Exception& error) {
    // A slot that is filled makes ParseExtension refuse the next such segment as a duplicate. That
    // is why the slot stays empty if memory ran out, and why the error is thrown on in either
    // case.
    if (error.ErrorOf() != ErrorOutOfMemory) slot = std::move(trafo);
    throw;
  }
  slot = std::move(trafo);
}

// The cast is unchecked and relies on the switch over the box type in Acknowledge. The slot is a
// plain pointer that does not own the box.
template <typename T>
void KeepOnly(T*& slot, Box* box, const char* if_repeated) {
  if (slot) FailIn(box->EnvironOf(), ErrorMalformedStream, kParse, if_repeated);
  slot = static_cast<T*>(box);
}

}  // namespace

void Tables::ParseTables(ByteStream* stream, Checksum* checksum, bool hierarchical, bool jpegls) {
  // Without this, the EXP segment of an earlier level would make the next one look like a
  // duplicate.
  ParseTablesIncrementalInit(hierarchical);
  while (ParseTablesIncremental(stream, checksum, hierarchical, jpegls)) {
  }
}

void Tables::ParseTablesIncrementalInit(bool hierarchical) {
  if (hierarchical) expansion_.reset();  // every level has its own
}

// Handles one segment or one piece of garbage per call. True asks for another call; false means
// that a frame, a scan or the end of the image is next, or that the skip below found nothing more
// to go on with.
bool Tables::ParseTablesIncremental(ByteStream* stream, Checksum*, bool hierarchical, bool jpegls) {
  const int32_t word = stream->PeekWord();
  if (endsTables(word)) return false;
  if (startsSegment(word)) {
    // These leave the stream at the marker.
    if (word == Marker::kLse && !jpegls) {
      Fail(ErrorMalformedStream, kParse, "found LSE marker outside of JPEG LS stream");
    }
    if (word == Marker::kExp && expansion_) {
      Fail(ErrorMalformedStream, kParse, "found a double EXP marker between frames");
    }
    // GetWord takes the marker off the stream, so ParseSegment starts at the length field.
    ParseSegment(stream, stream->GetWord(), hierarchical, jpegls);
    return true;
  }
  // One byte is dropped, not two, as the second may start a marker. From FF FF DB the first FF
  // goes, and the next call sees FF DB. It also ensures progress before the search for the next
  // lead byte.
  stream->Get();
  if (word == Marker::kFill) return true;
  Warning(ErrorMalformedStream, kParse,
          "found invalid marker, probably a marker size is out of range");
  return stream->SkipToByte(Marker::kLeadByte);
}

template <typename Segment, typename... Args>
Segment& Tables::Provide(std::unique_ptr<Segment>& segment, Args... args) {
  // Created at the first segment of its kind and reused by later ones, so a second DQT or DHT is
  // parsed into the same object. The extra arguments count at creation only.
  if (!segment) segment = MakeOwned<Segment>(EnvironOf(), EnvironOf(), args...);
  return *segment;
}

// Here `bytes` is what remains after the length field, and can be negative: a length of 1 leaves
// -1, which fails even where `least` is 0.
void Tables::SkipRest(ByteStream* stream, int bytes, int least) const {
  if (bytes < least) Fail(ErrorMalformedStream, kParse, "marker size out of range");
  stream->SkipBytes(bytes);
}

// Parses the segment if it has a length from `least` to `most` and the right identifier.
template <typename Segment>
void Tables::ParseApplicationSegment(ByteStream* stream, std::unique_ptr<Segment>& segment,
                                     int least, int most, int least_skipped) {
  const int length = ReadLength(stream);
  int left = length - 2;
  // The end of the data is a byte that differs, and leaves the rest to the skip.
  const auto comes_next = [&](char letter) {
    // Counts the byte that differs too, because it has been read. With a length of 16 there are 14
    // bytes left at first; if the third letter is wrong, 11 remain to be skipped.
    --left;
    return stream->Get() == static_cast<uint8_t>(letter);
  };
  // The length is tested first, so that a segment of the wrong size loses no bytes to the
  // comparison. The comparison stops at the first letter that differs.
  if (length >= least && length <= most && std::ranges::all_of(Segment::kIdentifier, comes_next)) {
    // The full length is passed on, although the length field and the identifier are already
    // consumed.
    Provide(segment).ParseMarker(stream, static_cast<uint16_t>(length));
  } else {
    SkipRest(stream, left, least_skipped);
  }
}

// Expects the marker to be consumed. Each parser reads its own length field, so none may be read
// before the switch.
void Tables::ParseSegment(ByteStream* stream, int32_t marker, bool hierarchical, bool jpegls) {
  switch (marker) {
    case Marker::kDqt:
      return Provide(quantization_).ParseMarker(stream);
    case Marker::kDht:
      return Provide(huffman_).ParseMarker(stream);
    case Marker::kDac:
      return Provide(conditioning_).ParseMarker(stream);
    case Marker::kDri:
      return Provide(restart_interval_, jpegls).ParseMarker(stream);
    case Marker::kLse:
      return ParseExtension(stream);
    case Marker::kExp:
      return ParseExpansion(stream, hierarchical);
    case Marker::kApp0:
      return ParseApplicationSegment(stream, jfif_, JFIFMarker::kLength, UINT16_MAX, 1);
    case Marker::kApp1:
      return ParseApplicationSegment(stream, exif_, kLeastExifLength, UINT16_MAX, 0);
    case Marker::kApp14:
      return ParseApplicationSegment(stream, adobe_, AdobeMarker::kLength, AdobeMarker::kLength, 0);
    case Marker::kApp11:
      return ParseBoxSegment(stream);
    case Marker::kCom: {
      const int bytes = ReadLength(stream, "COM marker incomplete, stream truncated") - 2;
      if (bytes < 1) Fail(ErrorMalformedStream, kParse, "COM marker size out of range");
      return stream->SkipBytes(bytes);
    }
    default:
      // Restart markers have no length field. Reading one would take the bytes of whatever follows
      // for a size, so a stray marker is dropped by itself.
      if (!Marker::isRestart(marker)) return SkipRest(stream, ReadLength(stream) - 2, 1);
      Warning(ErrorMalformedStream, kParse, "found a stray restart marker segment, ignoring");
  }
}

void Tables::ParseExtension(ByteStream* stream) {
  const auto length = static_cast<uint16_t>(ReadLength(stream));
  // A length of 3 leaves one byte, which is skipped without a look; a length of 2 or less fails in
  // SkipRest.
  if (length <= 3) return SkipRest(stream, length - 2, 1);
  // Without its id, the segment is one of an unknown kind.
  switch (stream->Get()) {
    case Thresholds::kId:
      return Provide(thresholds_).ParseMarker(stream, length);
    case 2:
    case 3:
      Fail(ErrorUnsupportedFeature, kParse,
           "JPEG LS mapping tables are not implemented by this code, sorry");
    case 4:
      Fail(ErrorUnsupportedFeature, kParse,
           "JPEG LS size extensions are not implemented by this code, sorry");
    case LSColorTrafo::kId:
      if (ls_color_trafo_) {
        Fail(ErrorMalformedStream, kParse,
             "found duplicate JPEG LS color transformation specification");
      }
      return ParseColorTrafo(EnvironOf(), ls_color_trafo_, stream, length);
    default:
      Warning(ErrorUnsupportedFeature, kParse, "skipping over unknown JPEG LS extensions marker");
      // The 3 stands for the two bytes of the length and the id byte read by the switch.
      stream->SkipBytes(length - 3);
  }
}

void Tables::ParseExpansion(ByteStream* stream, bool hierarchical) {
  if (stream->GetWord() != Marker::kExpLength) {
    Fail(ErrorMalformedStream, kParse, "EXP marker size is invalid, must be three");
  }
  FieldReader in(stream, kSource, kParse, ErrorMalformedStream,
                 "unexpected EOF while parsing the EXP marker");
  const auto [horizontal, vertical] = in.SplitByte();
  if (horizontal > 1 || vertical > 1) {
    Fail(ErrorMalformedStream, kParse,
         "invalid EXP marker, horizontal and vertical expansion may be at most one");
  }
  if (!hierarchical) {
    Fail(ErrorMalformedStream, kParse, "found an EXP marker outside a hierarchical process");
  }
  // Assigned after the last check, so a refused segment leaves no expansion behind that would make
  // a later EXP a duplicate.
  expansion_ = {horizontal != 0, vertical != 0};
}

void Tables::ParseBoxSegment(ByteStream* stream) {
  const auto length = static_cast<uint16_t>(ReadLength(stream));
  // The identifier is peeked at, not read, so that a foreign APP11 segment can be skipped by its
  // full length - 2.
  if (length < Box::kSegmentHeader || stream->PeekWord() != Box::kIdentifier) {
    return SkipRest(stream, length - 2, 0);
  }
  stream->GetWord();
  // Foreign APP11 segments have been skipped by now, so child tables refuse just those that carry
  // a box.
  if (this != main_) Fail(ErrorMalformedStream, kParse, "Found a box in the residual codestream.");
  // No box may come back for a segment, and then there is nothing to file yet.
  if (Box* box = Box::ParseBoxMarker(this, boxes_.Head(), stream, length)) Acknowledge(box);
}

// Files a parsed box where the lookups in the tables expect it. Boxes of a type not named here
// stay in the list without further notice.
void Tables::Acknowledge(Box* box) {
  switch (box->BoxTypeOf()) {
    case MergingSpecBox::kImageType:
      return KeepOnly(specs_, box,
                      "Found a duplicate Merging Specification Box, there must be at most one.");
    case MergingSpecBox::kAlphaType:
      return KeepOnly(
          alpha_specs_, box,
          "Found a duplicate Alpha Merging Specification Box, there must be at most one.");
    case ChecksumBox::kType:
      return KeepOnly(checksum_, box, "Found a duplicate Checksum Box, there must be at most one.");
    case DataBox::kResidual:
      return KeepOnly(residual_data_, box,
                      "Found a duplicate Residual Data Box, there must be at most one.");
    case DataBox::kAlpha:
      return KeepOnly(CreateAlphaTables()->alpha_data_, box,
                      "Found a duplicate Alpha Data Box, there must be at most one.");
    case DataBox::kAlphaResidual:
      // The residual data goes to the alpha tables, not to their residual child, because
      // ResidualDataOf reads it from the parent.
      return KeepOnly(CreateAlphaTables()->residual_data_, box,
                      "Found a duplicate Residual Alpha Data Box, there must be at most one.");
    case DataBox::kRefinement:
      // There may be several refinement boxes, so no pointer is kept and repeats are no error.
      // RefinementDataOf finds them by type and index.
      refinements_ = true;
      break;
    case DataBox::kResidualRefinement:
      CreateResidualTables()->refinements_ = true;
      break;
    case DataBox::kAlphaRefinement:
      CreateAlphaTables()->refinements_ = true;
      break;
    case DataBox::kAlphaResidualRefinement:
      // The alpha tables come first, so that the residual tables made from them inherit the alpha
      // flag.
      CreateAlphaTables()->CreateResidualTables()->refinements_ = true;
      break;
    case InverseToneMappingBox::kType:
    case FloatToneMappingBox::kType:
      // Tables are referred to by their destination, so two boxes with the same one would make the
      // reference ambiguous. Both kinds of tone mapping share these numbers.
      if (image_names_.isUniqueNonlinearity(
              static_cast<ToneMapperBox*>(box)->TableDestinationOf())) {
        break;
      }
      Fail(ErrorMalformedStream, kParse,
           "Malformed JPEG stream - found a doubly used table destination for a nonlinearity box");
    case LinearTransformationBox::kType:
      if (image_names_.isUniqueMatrix(static_cast<MatrixBox*>(box)->IdOf())) break;
      Fail(ErrorMalformedStream, kParse,
           "Malformed JPEG stream - found a doubly used table destination for a matrix box");
  }
}

}  // namespace vorkel
