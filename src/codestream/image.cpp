// Setting an image's frames up for decoding, and the order of its frames.

#include "vorkel/codestream/image.hpp"

#include <algorithm>

#include "tools/report.hpp"
#include "vorkel/boxes/databox.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/control/blockbitmaprequester.hpp"
#include "vorkel/control/hierarchicalbitmaprequester.hpp"
#include "vorkel/control/linebuffer.hpp"
#include "vorkel/io/checksum.hpp"
#include "vorkel/io/memorystream.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/marker.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "codestream/image";
constexpr char kCreate[] = "Image::CreateFrameBuffer";

// The size of the level below one of this size.
uint32_t Reduced(uint32_t size, bool expanding) { return expanding ? (size + 1) >> 1 : size; }

}  // namespace

Image::Image(Environ* env) : JKeeper(env) {}

// In this order, which a client's memory hook can see. A child's tables belong to its master's,
// which gives them up with the child.
Image::~Image() {
  // The children go first: their destructors still call ReleaseChild on the tables of this image.
  alpha_.reset();
  residual_.reset();
  if (own_tables_) {
    own_tables_.reset();
  } else if (Image* master = residual_master_ ? residual_master_ : alpha_master_) {
    // Either pointer can be null here, as tables are made only on demand.
    if (master->tables_ && tables_) master->tables_->ReleaseChild(tables_);
  }
  tables_ = nullptr;
  residual_buffer_.reset();
  buffer_.reset();
  current_plane_.reset();
  reference_plane_.reset();
  line_totals_.reset();
  for (RowCounts& table : line_bytes_) table.reset();
  checksum_.reset();
  side_channel_.reset();
  checksum_boxes_.Clear();
  levels_.Clear();
  frame_.reset();
}

// Made on first use and then kept in tables_. A child asks its master, which may in turn create
// its own, so the whole chain hangs off the one image that has own_tables_.
Tables* Image::TablesOf() {
  if (tables_) return tables_;
  if (residual_master_) return tables_ = residual_master_->TablesOf()->CreateResidualTables();
  if (alpha_master_) return tables_ = alpha_master_->TablesOf()->CreateAlphaTables();
  own_tables_ = MakeOwned<Tables>(EnvironOf(), EnvironOf());
  return tables_ = own_tables_.get();
}

// The caller passes its own name, so the error tells which query came before there was a frame.
Frame& Image::MainFrame(const char* object) const {
  if (!frame_) Fail(ErrorNotDefined, object, "no image created or loaded");
  return *frame_;
}

uint32_t Image::WidthOf() const { return MainFrame("Image::WidthOf").WidthOf(); }
uint8_t Image::DepthOf() const { return MainFrame("Image::DepthOf").DepthOf(); }
uint8_t Image::PlaneNumOf() const { return MainFrame("Image::PlaneNumOf").PlaneNumOf(); }

uint32_t Image::HeightOf() const {
  const uint32_t height = MainFrame("Image::HeightOf").HeightOf();
  // A height of 0 is one not known yet. In a pyramid the newest level may have learned it already,
  // so that level is asked instead; the answer can still be 0.
  return height == 0 && last_level_ ? last_level_->HeightOf() : height;
}

// For a pyramid this is the first level, not frame_, which only holds the overall dimensions
// there.
Frame* Image::FirstFrameOf() const { return isHierarchical() ? levels_.Head() : frame_.get(); }

void Image::writeLut(const char** paths) { MainFrame("Image::writeLut").writeLut(paths); }

ScanType Image::FrameMarkerToScanType(int32_t marker) const {
  constexpr const char* kObject = "Image::FrameMarkerToScanType";
  if (const auto type = Marker::FrameTypeOf(marker)) return *type;
  if (marker == Marker::kEoi) {
    Fail(ErrorMalformedStream, kObject, "unexpected EOI, expected a frame header");
  }
  if (marker == EndOfStream) {
    Fail(ErrorMalformedStream, kObject, "unexpected EOF while parsing the image");
  }
  Fail(ErrorMalformedStream, kObject,
       "unexpected marker while parsing the image, decoder out of sync");
}

Frame* Image::StartParseFrame(ByteStream* stream) {
  // Later calls return the same frame without touching the stream, until ParseTrailer clears the
  // flag.
  if (!frame_header_parsed_) {
    current_ = ParseFrameHeader(stream);
    CreateChecksumWhenNeeded(checksum_.get());
    frame_header_parsed_ = true;
  }
  return current_;
}

std::unique_ptr<Frame> Image::MakeFrame(const LutGeometry& geometry, ScanType type,
                                        ByteStream* stream) {
  uint32_t widths[kMaxChannels];
  uint8_t sub_streams[kMaxChannels][kMaxPlanes];
  for (int c = 0; c < kMaxChannels; ++c) {
    widths[c] = geometry.widths[c];
    // The geometry is kept in wider integers than the frame takes, so each value is narrowed on
    // the way.
    std::ranges::transform(geometry.sub_streams[c], sub_streams[c], LutGeometry::Narrow);
  }
  auto frame = MakeOwned<Frame>(EnvironOf(), this, TablesOf(), type);
  // The defaults have to be in place before the marker is parsed, and the LUT width is chosen only
  // after it.
  frame->SettingDefaultMarker(widths, geometry.height, LutGeometry::Narrow(geometry.precision),
                              LutGeometry::Narrow(geometry.planes), sub_streams,
                              LutGeometry::Narrow(geometry.depth));
  frame->ParseMarker(stream);
  frame->SettingLutWidth();
  return frame;
}

// Its own if it was given one, else that of its master; an alpha channel has one component.
LutGeometry Image::GeometryOf() const {
  const Image* master = residual_master_ ? residual_master_ : alpha_master_;
  // A depth of 0 marks a geometry that was not given. Without a master, or before the master has a
  // frame, it is returned as it is.
  if (geometry_.depth != 0 || !master || !master->frame_) return geometry_;
  LutGeometry geometry = master->frame_->GeometryOf();
  // Only an alpha channel gets here with a changed geometry: one component, as wide as the widest
  // LUT width of the master.
  if (!residual_master_) {
    geometry.depth = 1;
    geometry.widths[0] = static_cast<int32_t>(master->frame_->MaxLutWidthOf());
  }
  return geometry;
}

// The plane buffers are of the frame's kind as well, whatever the kind.
void Image::BuildBuffers() {
  // Buffers that exist are kept, so a second call builds nothing and only hands them to the frame
  // again.
  if (!buffer_) buffer_.reset(static_cast<BitmapCtrl*>(frame_->BuildImageBuffer()));
  if (!current_plane_ && !reference_plane_) {
    // Lines of the LUT's width would take five times the memory. They grow if they must.
    if (dynamic_cast<LineBuffer*>(buffer_.get())) frame_->SettingPlaneWidth();
    current_plane_.reset(frame_->BuildImageBuffer());
    reference_plane_.reset(frame_->BuildImageBuffer());
    frame_->SettingLutWidth();
  }
  frame_->SetImageBuffer(buffer_.get());
  frame_->SetPlaneBuffer(current_plane_.get(), reference_plane_.get());
}

// Calls the given method on each buffer there is. With planes false the two plane buffers are left
// out.
void Image::PrepareBuffers(void (BufferCtrl::*prepare)(), bool planes) {
  if (buffer_) (buffer_.get()->*prepare)();
  if (!planes) return;
  for (BufferCtrl* buffer : {current_plane_.get(), reference_plane_.get()}) {
    if (buffer) (buffer->*prepare)();
  }
}

void Image::SetWorkingWidths(void (Frame::*setting)()) {
  if (frame_) (*frame_.*setting)();
  for (Frame& level : levels_) (level.*setting)();
}

Frame* Image::CreateFrameBuffer(ByteStream* stream, ScanType type) {
  // The LUT width applies while frames and buffers are set up; the plane width is put back before
  // the return.
  SetWorkingWidths(&Frame::SettingLutWidth);
  Frame* frame = nullptr;
  // A differential frame adds a level to the pyramid there is, so neither frame_ nor the buffers
  // are made anew.
  if (isDifferentialType(type)) {
    frame = CreateDifferentialLevel(stream, type);
  } else {
    if (!frame_) frame_ = MakeFrame(GeometryOf(), type, stream);
    // A residual image builds none here, which is why PrepareBuffers has to skip null buffers.
    if (!residual_master_) BuildBuffers();
    // For a pyramid the caller gets the first level to decode, while frame_ keeps the DHP data.
    frame = type == HierarchicalDHP ? CreateFirstLevel(stream) : frame_.get();
  }
  // The plane buffers of a pyramid have no levels, without which they cannot decode. Nor do they
  // need to: no scan of the pyramid's own frame has a coder.
  PrepareBuffers(&BufferCtrl::PrepareForDecoding, frame_->ScanTypeOf() != HierarchicalDHP);
  SetWorkingWidths(&Frame::SettingPlaneWidth);
  return frame;
}

Frame* Image::CreateFirstLevel(ByteStream* stream) {
  // Tables may stand between the DHP segment and the first frame header, so they are read before
  // the next marker is taken.
  TablesOf()->ParseTables(stream, nullptr, false, false);
  const ScanType type = FrameMarkerToScanType(stream->GetWord());
  if (isDifferentialType(type)) {
    Fail(ErrorMalformedStream, kCreate,
         "the first frame of a hierarchical encoded JPEG must be non-differential");
  }
  // A pyramid started again is a double DHP as well: its new first level would take the place of
  // the levels there, which nothing would then own.
  if (type == HierarchicalDHP || isHierarchical()) {
    Fail(ErrorMalformedStream, kCreate, "found a double DHP marker in a hierarchical scan");
  }
  return AppendLevel(stream, type, false, false);
}

Frame* Image::CreateDifferentialLevel(ByteStream* stream, ScanType type) {
  if (!isHierarchical()) {
    Fail(ErrorMalformedStream, kCreate,
         "found a differential frame outside a hierarchical image process");
  }
  bool expand_h = false, expand_v = false;
  // The expansion flags come from the tables, not from the frame header, and say in which
  // directions the level below is doubled.
  TablesOf()->isEXPDetected(expand_h, expand_v);
  return AppendLevel(stream, type, expand_h, expand_v);
}

Frame* Image::AppendLevel(ByteStream* stream, ScanType type, bool expand_h, bool expand_v) {
  auto level = MakeFrame(frame_->GeometryOf(), type, stream);
  // The first level has none below and is held against the DHP frame; with both flags false, their
  // sizes must be equal.
  const Frame& below = last_level_ ? *last_level_ : *frame_;
  if (level->DepthOf() != below.DepthOf() || level->PrecisionOf() != below.PrecisionOf()) {
    Fail(ErrorMalformedStream, kCreate,
         "image properties indicated in the DHP marker are incompatible with the frame properties, "
         "stream is damaged");
  }
  // Halving rounds up, so a level 101 wide, expanded horizontally, needs 51 below it. A height of
  // 0 is not known yet and passes unchecked.
  if (below.WidthOf() != Reduced(level->WidthOf(), expand_h) ||
      (level->HeightOf() != 0 && below.HeightOf() != Reduced(level->HeightOf(), expand_v))) {
    Fail(ErrorMalformedStream, kCreate,
         "frame dimensions are not compatible with the the expansion factors");
  }
  // The pyramid is missing when the image buffer is of another kind.
  if (!PyramidOf()) {
    Fail(ErrorUnsupportedFeature, kCreate,
         "hierarchical scan types cannot be combined with residual coding");
  }
  PyramidOf()->AddImageScale(level.get(), expand_h, expand_v);
  if (last_level_) {
    last_level_->TagOn(level.get());
  } else {
    levels_.Head() = level.get();
  }
  // Ownership passes to the list only here. Until then the unique_ptr holds the level, so a check
  // that fails above deletes it.
  return last_level_ = level.release();
}

HierarchicalBitmapRequester* Image::PyramidOf() const {
  return dynamic_cast<HierarchicalBitmapRequester*>(buffer_.get());
}

bool Image::ParseTrailer(ByteStream* stream) {
  constexpr const char* kObject = "Image::ParseTrailer";
  // Lets the next StartParseFrame read a header again.
  frame_header_parsed_ = false;
  for (int32_t word = stream->PeekWord(); word != Marker::kEoi; word = stream->PeekWord()) {
    if (word == EndOfStream) {
      Warning(ErrorMalformedStream, kObject, "expecting an EOI marker at the end of the stream");
      return false;
    }
    if (word == Marker::kFill) {
      // One byte only, since the other may begin a marker.
      stream->Get();
      continue;
    }
    // Something other than EOI follows. It stays in the stream for the caller, who learns from
    // true that there is more to parse.
    if (word >> 8 == Marker::kLeadByte) return true;
    Warning(ErrorMalformedStream, kObject,
            "expecting a marker or marker segment - stream is out of sync");
    if (!stream->SkipToByte(Marker::kLeadByte)) {
      Warning(ErrorStreamTruncated, kObject, "run into an EOF while scanning for the next marker");
      return false;
    }
  }
  // Reached only in front of EOI, which is left unread while children still yield frames, so the
  // next call comes back to this point.
  if (Frame* frame = ParseChildren()) {
    current_ = frame;
    // The child's header is parsed already, so the flag makes StartParseFrame return that frame
    // instead of reading another.
    return frame_header_parsed_ = true;
  }
  stream->GetWord();
  return false;
}

void Image::ResetToFirstFrame() {
  // NextFrame fails after this until a frame is made current again.
  current_ = nullptr;
  for (Frame& level : levels_) level.ResetToFirstScan();
  if (frame_) frame_->ResetToFirstScan();
  if (alpha_) alpha_->ResetToFirstFrame();
  if (residual_) residual_->ResetToFirstFrame();
}

// Children are written before their master, alpha before residual, and the search goes down into a
// child's own children. NextFrame climbs back in the matching order: an image with both gives
// alpha, residual, then its own frames.
Frame* Image::FindFirstWriteFrame() const {
  if (alpha_) return alpha_->FindFirstWriteFrame();
  return residual_ ? residual_->FindFirstWriteFrame() : FirstFrameOf();
}

Frame* Image::NextFrame() {
  if (!current_) {
    Fail(ErrorNotDefined, "Image::NextFrame", "no frame iteration has been started yet");
  }
  // The remaining levels of a pyramid come before any other image.
  if (current_->NextOf()) return current_ = current_->NextOf();

  const Image& image = *current_->ImageOf();
  const Image* next = image.residual_master_;
  if (!next && image.alpha_master_) {
    const Image* master = image.alpha_master_;
    // After the alpha channel its master's residual is next, if there is one, else the master
    // itself.
    next = master->residual_ ? master->residual_.get() : master;
  }
  // At the end null is returned but current_ stays on the last frame.
  return next ? current_ = next->FirstFrameOf() : nullptr;
}

Checksum* Image::CreateChecksumWhenNeeded(Checksum* checksum) {
  // A checksum passed in is handed back unchanged, and a child never makes one.
  if (checksum || checksum_ || isChild()) return checksum;
  if (TablesOf()->ResidualSpecsOf() || TablesOf()->AlphaSpecsOf()) {
    checksum_ = MakeOwned<Checksum>(EnvironOf());
  }
  return checksum_.get();
}

// A residual image finds its box through its own tables, an alpha channel through those of its
// master. An image that is neither has no box and gives null.
DataBox* Image::OutputBufferOf() {
  if (residual_master_) return TablesOf()->ResidualDataOf();
  return alpha_master_ ? alpha_master_->TablesOf()->AlphaDataOf() : nullptr;
}

DataBox* Image::CurrentBoxOf() const {
  // Goes by the image the current frame belongs to, which may be a child of this one.
  return current_ ? current_->ImageOf()->OutputBufferOf() : nullptr;
}

// While a child's frame is current its data goes to a box, and no checksum is given out.
Checksum* Image::ChecksumOf() const { return CurrentBoxOf() ? nullptr : checksum_.get(); }

ByteStream* Image::InputStreamOf(ByteStream* stream) const {
  DataBox* box = CurrentBoxOf();
  // A box with nothing left to read falls back to the caller's stream.
  return box && box->DecoderBufferOf()->PeekWord() != EndOfStream ? box->DecoderBufferOf() : stream;
}

ByteStream* Image::OutputStreamOf(ByteStream* stream) const {
  // Unlike reading, writing takes the box whenever there is one, even an empty one. The side
  // channel is used only for frames without a box.
  if (DataBox* box = CurrentBoxOf()) return box->EncoderBufferOf();
  return side_channel_ ? side_channel_.get() : stream;
}

}  // namespace vorkel
