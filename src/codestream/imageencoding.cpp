// Setting an image up for encoding, and writing its headers and its trailer.

#include "tools/report.hpp"
#include "vorkel/boxes/checksumbox.hpp"
#include "vorkel/boxes/databox.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/control/hierarchicalbitmaprequester.hpp"
#include "vorkel/io/checksum.hpp"
#include "vorkel/io/memorystream.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/marker.hpp"

namespace vorkel {
namespace {

// Sets an image up for encoding and writes the markers around its scans. InstallDefaultParameters
// creates the frame and its buffers, StartMeasureFrame or StartWriteFrame then takes up the
// current frame, and WriteTrailer ends the codestream. The headers of a child go into the encoder
// buffer of its data box. The main image flushes these boxes into the legacy stream as it starts
// its first frame, so the children have to be encoded by then.
constexpr char kSource[] = "codestream/image";
constexpr char kInstall[] = "Image::InstallDefaultParameters";

constexpr uint32_t kSideChannelBlock = 65535;

}  // namespace

void Image::InstallDefaultParameters(uint32_t* widths, uint32_t height, uint8_t depth,
                                     uint8_t precision, ScanType type, uint8_t levels, bool scale,
                                     bool write_dnl, const uint8_t* sub_x, const uint8_t* sub_y,
                                     uint32_t tag_offset, const JPG_TagItem* tags) {
  if (frame_) Fail(ErrorAlreadyDefined, kInstall, "image parameters have been already established");
  // TestLineByte holds each group of four rows against this budget. Other scan types leave it as
  // it was.
  if (type == LSNearLossless) {
    four_line_budget_ = TagList(tags).DataOf(LutTagMax4LineBytes, kDefaultFourLineBudget);
  }
  // Comes before the frame is made, so a refused type leaves the image without a frame and the
  // call can be repeated. Scaling counts as hierarchical even with 0 levels.
  CheckInitialType(type, levels != 0 || scale);

  // With levels, frame_ only describes the whole pyramid; its DHP marker is written ahead of the
  // first level.
  frame_ = MakeOwned<Frame>(EnvironOf(), this, TablesOf(), levels != 0 ? HierarchicalDHP : type);
  frame_->InstallDefaultParameters(widths, height, depth, precision, write_dnl, sub_x, sub_y,
                                   tag_offset, tags);
  // A child is written into its data box, and flushed from it into the legacy stream; only a
  // parsed stream would give it one otherwise.
  TablesOf()->ProvideDataBox();
  if (!residual_master_) {
    BuildBuffers();
    PrepareBuffers(&BufferCtrl::PrepareForEncoding, true);
  } else if (levels == 0) {
    // A residual image works on the buffer of its master, so the master has to be set up first.
    // The residual buffer made here belongs to the child.
    BufferCtrl* base = residual_master_->buffer_.get();
    frame_->SetImageBuffer(CreateResidualBuffer(base));
    residual_master_->frame_->ExtendImageBuffer(base, frame_.get());
  }
}

void Image::CheckInitialType(ScanType type, bool hierarchical) const {
  const ScanTraits traits = TraitsOf(type);
  // A differential frame codes the difference to an earlier one, which the first frame does not
  // have.
  if (traits.mode == ScanTraits::Mode::kNone || traits.differential) {
    Fail(ErrorInvalidRequest, kInstall, "initial frame type must be non-differential");
  }
  if (hierarchical && traits.residual) {
    Fail(ErrorInvalidRequest, kInstall, "Residual coding does not support hierarchical coding");
  }
  if (hierarchical && type == LSNearLossless) {
    Fail(ErrorInvalidRequest, kInstall, "JPEG-LS does not support hierarchical coding");
  }
}

void Image::WriteHeader(ByteStream* stream) {
  stream->PutWord(Marker::kSoi);
  TablesOf()->WriteTables(stream);
}

// Looks for the first frame only while none is current, so repeated calls stay on the frame that
// the encoder has reached.
Frame* Image::BeginFrames(const char* object) {
  if (!current_) current_ = FindFirstWriteFrame();
  if (!current_) Fail(ErrorNotDefined, object, "no image created or loaded");
  return current_;
}

Frame* Image::StartMeasureFrame() {
  Frame* frame = BeginFrames("Image::StartMeasureFrame");
  frame->ResetToFirstScan();
  // The current frame may belong to a child, so its own image is asked. A later level has to hold
  // its differences before it is measured, just as WriteExpansion fills it before it is written.
  if (frame != frame->ImageOf()->FirstFrameOf()) {
    HierarchicalBitmapRequester* pyramid = frame->ImageOf()->PyramidOf();
    if (!pyramid) {
      Fail(ErrorUnsupportedFeature, "Image::StartMeasureFrame",
           "cannot combine hierarchical coding and residual coding");
    }
    // The flags are dropped, since measuring writes no EXP marker.
    bool expand_h = false, expand_v = false;
    pyramid->GenerateDifferentialImage(frame, expand_h, expand_v);
  }
  return frame;
}

Frame* Image::StartWriteFrame(ByteStream* stream) {
  Frame* frame = BeginFrames("Image::StartWriteFrame");
  // While the frame of a child is current, its headers go into the box and the legacy stream is
  // not touched.
  if (DataBox* box = CurrentBoxOf()) {
    frame->ImageOf()->WriteImageAndFrameHeader(frame, box->EncoderBufferOf());
    return frame;
  }
  // Both or neither: a checksum that the image has already keeps its scans out of the side channel.
  if (!checksum_ && CreateChecksumWhenNeeded(nullptr)) {
    side_channel_ = MakeOwned<MemoryStream>(EnvironOf(), EnvironOf(), kSideChannelBlock);
  }
  WriteImageAndFrameHeader(frame, stream);
  // The boxes follow the header of the first frame and so come before its scan data. The residual
  // image of the alpha channel goes first, and children that do not exist are skipped.
  if (frame == FirstFrameOf()) {
    for (Image* child :
         {alpha_ ? alpha_->residual_.get() : nullptr, alpha_.get(), residual_.get()}) {
      if (child) child->FlushSideChannel(stream);
    }
  }
  return frame;
}

void Image::WriteImageAndFrameHeader(Frame* frame, ByteStream* stream) {
  // Without a pyramid the frame counts as first. In a pyramid only the first level does, and it
  // follows the DHP marker, while each later level follows an EXP marker.
  const bool first = !isHierarchical() || frame == levels_.Head();
  if (first && isChild()) WriteHeader(stream);  // a child is a codestream of its own
  frame->ResetToFirstScan();
  if (!first) {
    WriteExpansion(frame, stream);
  } else if (isHierarchical()) {
    stream->PutWord(Marker::kDhp);
    frame_->WriteMarker(stream);
  }
  frame->WriteMarker(stream);
}

// Fills a level with its differences, and says how it grows from the level below.
void Image::WriteExpansion(Frame* level, ByteStream* stream) {
  if (!PyramidOf()) {
    Fail(ErrorUnsupportedFeature, "Image::WriteImageAndFrameHeader",
         "cannot use hierarchical encoding in the residual domain");
  }
  bool expand_h = false, expand_v = false;
  PyramidOf()->GenerateDifferentialImage(level, expand_h, expand_v);
  stream->PutWord(Marker::kExp);
  stream->PutWord(Marker::kExpLength);
  // One nibble for each direction: growth in both gives 0x11, growth in one only leaves the other
  // nibble 0.
  stream->PutNibbles(expand_h, expand_v);
}

// The trailer has to go into the box before the flush, or the child's codestream would reach the
// legacy stream without its EOI.
void Image::FlushSideChannel(ByteStream* stream) {
  DataBox* box = OutputBufferOf();
  if (!box) Fail(ErrorNotDefined, "Image::FlushSideChannel", "the image is not written into a box");
  WriteTrailer(box->EncoderBufferOf());
  box->Flush(stream, 1);
}

void Image::WriteTrailer(ByteStream* stream) {
  // The checksum is known only after the last scan, yet its box stands in front of the scans. That
  // is why they were held back in the side channel.
  if (side_channel_) {
    // A trailer written again has one checksum box: a reader refuses a stream with two.
    checksum_boxes_.Clear();
    (new (EnvironOf()) ChecksumBox(EnvironOf(), checksum_boxes_.Head()))
        ->InstallChecksum(checksum_.get());
    Box::WriteBoxMarkers(checksum_boxes_.Head(), stream);
    // Starts at the beginning of the side channel, so that the scans follow the checksum box in
    // full.
    MemoryStream scans(EnvironOf(), side_channel_.get(), MemoryStream::kFromStart);
    scans.Push(stream, scans.BufferedBytes());
  }
  stream->PutWord(Marker::kEoi);
}

}  // namespace vorkel
