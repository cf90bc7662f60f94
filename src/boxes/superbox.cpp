/*
 * Reads and writes a box whose payload is a row of other boxes. Parsing checks each header against
 * the bytes left and passes the body to ParseSubBox, where the new box parses it directly, has it
 * buffered or, if its type is unknown, sees it skipped. Writing and searching walk the same list,
 * sub_boxes_, and a NameSpace gets the address of its head.
 */
#include "vorkel/boxes/superbox.hpp"

#include <algorithm>

#include "io/fieldreader.hpp"
#include "tools/report.hpp"
#include "vorkel/boxes/namespace.hpp"

namespace vorkel {

constexpr char kSource[] = "boxes/superbox";
constexpr char kParse[] = "SuperBox::ParseBoxContent";
constexpr char kIncompleteHeader[] = "found incomplete box header within a superbox";

bool SuperBox::ParseBoxContent(ByteStream* stream, uint64_t size) {
  FieldReader in(stream, kSource, kParse, ErrorStreamTruncated,
                 "run into an EOF while parsing a box header in a superbox");
  // Here size is what is left of the payload. Each round takes off at least a header and never
  // more than is left, so it ends at exactly zero.
  while (size > 0) {
    if (size < kHeader) Fail(ErrorMalformedStream, kParse, kIncompleteHeader);
    uint64_t length = in.Long();
    const uint32_t type = in.Long();
    if (length == 0) {
      Fail(ErrorMalformedStream, kParse, "found a box size of zero within a superbox");
    }
    // The value kLongLength is a marker: the real length follows in 8 more bytes. There must be
    // room for them before they are read.
    const uint32_t header = length == kLongLength ? kLongHeader : kHeader;
    if (size < header) Fail(ErrorMalformedStream, kParse, kIncompleteHeader);
    if (length == kLongLength) length = in.Bytes(8);
    // The length includes its own header. A smaller one would make the subtraction for ParseSubBox
    // wrap to a huge size.
    if (length < header) {
      Fail(ErrorMalformedStream, kParse, "box size within super box is inconsistent and too short");
    }
    if (length > size) {
      Fail(ErrorMalformedStream, kParse,
           "incomplete super box, super box does not provide enough data for body of sub-box");
    }
    ParseSubBox(stream, type, length - header);
    size -= length;
  }
  return true;
}

void SuperBox::ParseSubBox(ByteStream* stream, uint32_t type, uint64_t size) {
  Box* box = CreateBox(type);
  // Only a box that has parsed its whole body is acknowledged here. A false result means that it
  // wants the data buffered, which the loop below does.
  if (box && box->ParseBoxContent(stream, size)) return AcknowledgeBox(box, type);
  // The limit concerns buffering only; a body without a box is skipped at any length.
  if (box && size > UINT32_MAX) {
    Fail(ErrorOutOfRange, kParse, "sub-box of a superbox is too long (>4GB) for buffering");
  }
  // In pieces, so that memory is only taken for data that is really there.
  for (uint32_t piece = 0; size > 0; size -= piece) {
    // A body of 100000 bytes is taken as 65535 and then 34465.
    piece = static_cast<uint32_t>(std::min<uint64_t>(size, UINT16_MAX));
    if (!box) {
      stream->SkipBytes(piece);
    } else if (!box->InputStreamOf()->Append(stream, piece, 0)) {
      return;
    }
  }
}

// A box that cannot be produced is left out and makes the result false, but those after it are
// still written.
bool SuperBox::CreateBoxContent(MemoryStream* stream) {
  bool complete = true;
  for (Box& box : sub_boxes_) {
    if (Produce(box)) {
      box.WriteBoxContent(stream);
    } else {
      complete = false;
    }
  }
  return complete;
}

void SuperBox::RegisterNameSpace(NameSpace* name_space) {
  // Handing over the address of the head, not the head itself, lets the NameSpace see boxes added
  // later.
  name_space->DefinePrimaryLookup(&sub_boxes_.Head());
}

// The first match in list order wins; null means that there is none.
Box* SuperBox::SubBoxOf(uint32_t type) const {
  for (Box& box : sub_boxes_) {
    if (box.BoxTypeOf() == type) return &box;
  }
  return nullptr;
}

}  // namespace vorkel
