/*
 * Reassembles boxes from APP11 marker segments and writes them out again as such segments. On
 * reading, ParseBoxMarker finds or creates the box that a segment belongs to, and Receive collects
 * the pieces until the payload is complete and can be parsed. On writing, WriteBoxMarkers numbers
 * the boxes, lets Produce build each payload and has it cut into segments. Boxes are chained
 * through next_ from a list head that the caller holds.
 */
#include "vorkel/boxes/box.hpp"

#include <algorithm>
#include <utility>

#include "io/fieldreader.hpp"
#include "tools/report.hpp"
#include "vorkel/boxes/checksumbox.hpp"
#include "vorkel/boxes/databox.hpp"
#include "vorkel/boxes/filetypebox.hpp"
#include "vorkel/boxes/matrixbox.hpp"
#include "vorkel/boxes/mergingspecbox.hpp"
#include "vorkel/boxes/parametrictonemappingbox.hpp"
#include "vorkel/boxes/tabletonemappingbox.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/marker/marker.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "boxes/box";
constexpr char kParse[] = "Box::ParseBoxMarker";

}  // namespace

// A new box links itself in as the head of the list, so the box created last comes first.
Box::Box(Environ* env, Box*& list, uint32_t type)
    : JKeeper(env), next_(std::exchange(list, this)), type_(type) {}

Box::~Box() = default;

DecoderStream* Box::InputStreamOf() {
  if (!input_) input_ = MakeOwned<DecoderStream>(EnvironOf(), EnvironOf());
  return input_.get();
}

MemoryStream* Box::OutputStreamOf() {
  if (!output_) output_ = MakeOwned<MemoryStream>(EnvironOf(), EnvironOf());
  return output_.get();
}

// The limit is inclusive. A difference that went below zero also fails, since it wraps to a large
// unsigned number.
uint8_t Box::Checked(uint32_t value, uint32_t limit, const char* object, const char* source,
                     int line) const {
  if (value > limit) {
    EnvironOf()->Throw(ErrorOutOfRange, object, line, source,
                       "the value is too large for its field in the box");
  }
  return static_cast<uint8_t>(value);
}

Box* Box::Find(Box* list, uint32_t type, uint16_t instance) {
  for (Box& box : Chain(list)) {
    if (box.BoxTypeOf() == type && box.EnumeratorOf() == instance) return &box;
  }
  return nullptr;
}

// The constructors link the box into the list. An unknown type gives null and leaves the list as
// it was.
Box* Box::CreateBox(Tables* tables, Box*& list, uint32_t type) {
  Environ* env = tables->EnvironOf();
  switch (type) {
    case DataBox::kResidual:
    case DataBox::kRefinement:
    case DataBox::kResidualRefinement:
    case DataBox::kAlpha:
    case DataBox::kAlphaResidual:
    case DataBox::kAlphaRefinement:
    case DataBox::kAlphaResidualRefinement:
      return new (env) DataBox(env, list, type);
    case MergingSpecBox::kImageType:
    case MergingSpecBox::kAlphaType:
      return new (env) MergingSpecBox(tables, list, type);
    case ParametricToneMappingBox::kType:
      return new (env) ParametricToneMappingBox(env, list);
    case FloatToneMappingBox::kType:
      return new (env) FloatToneMappingBox(env, list);
    case InverseToneMappingBox::kType:
      return new (env) InverseToneMappingBox(env, list);
    case LinearTransformationBox::kType:
      return new (env) LinearTransformationBox(env, list);
    case ChecksumBox::kType:
      return new (env) ChecksumBox(env, list);
    case FileTypeBox::kType:
      return new (env) FileTypeBox(env, list);
    default:
      return nullptr;
  }
}

// Expects the length and the identifier to have been read already. Null means either that the type
// is unknown or that the box still waits for more pieces.
Box* Box::ParseBoxMarker(Tables* tables, Box*& list, ByteStream* stream, uint16_t length) {
  constexpr const char* kTooShort =
      "JPEG stream is malformed, APP11 extended box marker size is too short.";
  constexpr const char* kBadLength = "JPEG stream is malformed, box length field is invalid";
  const Requirement require(tables->EnvironOf(), ErrorMalformedStream, kParse, kSource);
  FieldReader in(stream, kSource, kParse, ErrorStreamTruncated,
                 "JPEG stream is malformed, unexpected end of file while parsing an APP11 marker");

  // Signed, so that a length shorter than the header turns negative and is refused instead of
  // wrapping.
  int32_t piece = length - kSegmentHeader;
  require(piece > 0, kTooShort);
  const uint16_t instance = in.Word();
  const uint32_t sequence = in.Long();
  const uint32_t box_length = in.Long();
  require(box_length == kLongLength || box_length >= kHeader, kBadLength);
  const uint32_t type = in.Long();
  uint64_t size = box_length - kHeader;
  if (box_length == kLongLength) {
    // The long form spends further bytes of this segment on the 64-bit length, which leaves less
    // payload.
    piece -= static_cast<int32_t>(kLongHeader - kHeader);
    require(piece > 0, kTooShort);
    size = in.Bytes(8);
    require(size >= kLongHeader, kBadLength);
    size -= kLongHeader;
  }

  Box* box = Find(list, type, instance);
  if (!box) {
    box = CreateBox(tables, list, type);
    if (!box) {
      // Skipping the payload leaves the stream behind the segment, so that reading can go on after
      // a box of unknown type.
      stream->SkipBytes(piece);
      return nullptr;
    }
    box->instance_ = instance;
    box->size_ = box->missing_ = size;
    box->unparsed_ = true;
  }
  // Each segment repeats the length of the whole box, not that of its own piece.
  require(box->size_ == size,
          "JPEG stream is malformed, box size is not consistent across APP11 markers");
  return box->Receive(stream, piece, sequence) ? box : nullptr;
}

// Takes a piece of the payload; true if it was the last, and the box is parsed.
bool Box::Receive(ByteStream* stream, uint32_t bytes, uint32_t sequence) {
  // Must come before the subtraction, as missing_ is unsigned. A box of 100 bytes with pieces of
  // 60 and 40 goes from 100 to 40 to 0; one more byte fails here.
  if (bytes > missing_) {
    stream->SkipBytes(bytes);
    Fail(ErrorMalformedStream, kParse,
         "JPEG stream is invalid, more data in the application marker than indicated and required "
         "by the box contained within.");
  }
  InputStreamOf()->Append(stream, bytes, sequence);
  missing_ -= bytes;
  if (missing_ > 0) return false;
  // A box that returns false keeps its input stream for later use.
  if (ParseBoxContent(input_.get(), size_)) input_.reset();
  unparsed_ = false;
  return true;
}

// A file type box that is already the head needs no move. A, B, F, C becomes F, A, B, C: B is
// linked to C, then F to the old head A.
void Box::MoveFileTypeToFront(Box*& list) {
  for (Box& previous : Chain(list)) {
    Box* box = previous.next_;
    if (!box || box->type_ != FileTypeBox::kType) continue;
    previous.next_ = box->next_;
    box->next_ = std::exchange(list, box);
    return;
  }
}

// The source list must not be empty.
void Box::MoveFirst(Box*& from, Box*& to) {
  Box* box = std::exchange(from, from->next_);
  box->next_ = std::exchange(to, box);
}

// The output stream is replaced only on success, since that of a DataBox holds a codestream.
bool Box::Produce(Box& box) {
  if (box.unparsed_) return false;
  auto content = MakeOwned<MemoryStream>(box.EnvironOf(), box.EnvironOf());
  if (!box.CreateBoxContent(content.get())) return false;
  box.output_ = std::move(content);
  return true;
}

void Box::WriteBoxMarkers(Box*& list, ByteStream* stream) {
  MoveFileTypeToFront(list);
  for (Box& box : Chain(list)) {
    uint32_t instance = 1;
    for (const Box* earlier = list; earlier != &box; earlier = earlier->next_) {
      // Counts equal types from 1 in list order, so types X, Y, X get 1, 1, 2. A box that then
      // produces nothing still uses up its number.
      instance += earlier->type_ == box.type_;
    }
    if (instance > UINT16_MAX) {
      FailIn(box.EnvironOf(), ErrorOutOfRange, "Box::WriteBoxMarkers",
             "Cannot create JPEG stream, too many boxes of the same type present");
    }
    box.instance_ = static_cast<uint16_t>(instance);
    if (Produce(box)) box.WriteBoxContent(stream, box.instance_);
  }
}

// Needs size_ to be set. The length includes the header; in the long form a marker value takes its
// place and the real length follows the type, high half first.
void Box::WriteHeader(ByteStream* stream) const {
  const uint64_t length = size_ + HeaderSizeOf();
  const bool is_long = HeaderSizeOf() == kLongHeader;
  stream->PutLong(is_long ? kLongLength : static_cast<uint32_t>(length));
  stream->PutLong(type_);
  if (!is_long) return;
  stream->PutLong(static_cast<uint32_t>(length >> 32));
  stream->PutLong(static_cast<uint32_t>(length));
}

void Box::WriteBoxContent(ByteStream* stream, uint16_t instance) {
  MemoryStream payload(EnvironOf(), OutputStreamOf(), MemoryStream::kFromStart);
  size_ = payload.BufferedBytes();
  // The segment header already counts a short box header, which is exchanged here for the one in
  // use.
  const uint32_t overhead = kSegmentHeader - kHeader + HeaderSizeOf();
  // An empty payload writes no segment at all. A sequence number of 0 can only mean that the
  // counter has wrapped.
  for (uint32_t sequence = 1; payload.BufferedBytes() > 0; ++sequence) {
    if (sequence == 0) {
      Fail(ErrorOutOfRange, "Box::WriteBoxContent",
           "Cannot create JPEG stream, box contents is too large");
    }
    // The segment length has 16 bits and includes the overhead. With an overhead of 18, a payload
    // of 70000 bytes is cut into 65517 and 4483.
    const uint32_t piece = std::min(payload.BufferedBytes(), UINT16_MAX - overhead);
    stream->PutWord(Marker::kApp11);
    stream->PutWord(static_cast<uint16_t>(overhead + piece));
    stream->PutWord(kIdentifier);
    stream->PutWord(instance);
    stream->PutLong(sequence);
    WriteHeader(stream);
    payload.Push(stream, piece);
  }
  output_.reset();
}

// Writes one header and the whole payload without segments; here an empty payload still gets its
// header.
void Box::WriteBoxContent(ByteStream* stream) {
  MemoryStream payload(EnvironOf(), OutputStreamOf(), MemoryStream::kFromStart);
  size_ = payload.BufferedBytes();
  WriteHeader(stream);
  payload.Push(stream, payload.BufferedBytes());
  output_.reset();
}

}  // namespace vorkel
