// A frame's geometry, its buffers and the sequence of its scans when decoding.

#include "vorkel/marker/frame.hpp"

#include <algorithm>
#include <utility>

#include "tools/report.hpp"
#include "vorkel/boxes/databox.hpp"
#include "vorkel/boxes/mergingspecbox.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/control/blockbitmaprequester.hpp"
#include "vorkel/control/blocklineadapter.hpp"
#include "vorkel/control/hierarchicalbitmaprequester.hpp"
#include "vorkel/control/linebitmaprequester.hpp"
#include "vorkel/control/linelineadapter.hpp"
#include "vorkel/control/residualblockhelper.hpp"
#include "vorkel/io/bytestream.hpp"
#include "vorkel/marker/marker.hpp"
#include "vorkel/marker/scan.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

using Mode = ScanTraits::Mode;

constexpr char kSource[] = "marker/frame";
constexpr char kIllegalType[] = "found illegal or unsupported frame type";
constexpr char kNotParsable[] = "frame is currently not available for parsing";

// Half the range of a sample, which every block transform takes off, must fit 32 bits.
constexpr int kDeepestPrecision = 31;

// A line is padded by the MCU width and then to a multiple of eight samples, in a 32-bit length.
constexpr uint32_t kWidestLine = UINT32_MAX - UINT8_MAX - 7;

}  // namespace

Frame::Frame(Image* image, Tables* tables, ScanType type)
    : JKeeper(tables->EnvironOf()),
      image_(image),
      tables_(tables),
      type_(type),
      components_(tables->EnvironOf()) {}

// In this order, which a client's memory hook can see.
Frame::~Frame() {
  for (auto& component : components_) component.reset();
  // Swapping with an empty vector gives the storage back at this point; clear() would keep it
  // until the member itself is destroyed.
  EnvVector<std::unique_ptr<Component>>(EnvironOf()).swap(components_);
  scans_.Clear();
  block_helper_.reset();
}

// A differential lossless frame takes its answer from the mode of the image's first frame. Without
// an image or a first frame it counts as not DCT based.
bool Frame::isDCTBased() const {
  const ScanTraits traits = TraitsOf(type_);
  if (traits.mode != Mode::kLossless) return true;
  // Lossless differences may top a pyramid of either kind.
  const Frame* first = traits.differential && image_ ? image_->FirstFrameOf() : nullptr;
  return first && TraitsOf(first->type_).mode != Mode::kLossless;
}

uint8_t Frame::HiddenPrecisionOf() const {
  return static_cast<uint8_t>(precision_ + tables_->HiddenDCTBitsOf());
}

// Half the range of a sample: with a precision of 8 and no hidden bits, 127 + 1 = 128.
int32_t Frame::LevelOf() const { return MaxValueOf(HiddenPrecisionOf() - 1) + 1; }

uint8_t Frame::PointPreShiftOf() const {
  const MergingSpecBox* specs = tables_->ResidualSpecsOf();
  return specs ? specs->ResidualBitsOf() : 0;
}

// Checks everything before it stores anything, so that a refused call changes nothing. Refuses
// only what the tables cannot hold or a later step could not take: without planes the plane
// widths would divide by 0, and so would the plane operations without channels, for components
// that an earlier depth made. A scan refuses a sub-stream count of 0 when it is given one.
void Frame::SettingDefaultMarker(uint32_t* lut_widths, uint32_t height, uint8_t precision,
                                 uint8_t planes, uint8_t (*paral)[kMaxPlanes], uint8_t depth) {
  const Requirement require(EnvironOf(), ErrorOutOfRange, "Frame::SettingDefaultMarker", kSource);
  require(depth >= 1 && depth <= kMaxChannels, "the LUT depth must be between 1 and 3");
  require(precision <= kDeepestPrecision, "the precision must be below 32");
  require(planes >= 1 && planes <= kMaxPlanes, "the number of planes must be between 1 and 5");
  const uint32_t max_width = *std::max_element(lut_widths, lut_widths + depth);
  require(max_width <= kWidestLine, "the LUT width leaves no room to pad its lines");
  for (int c = 0; c < depth; ++c) {
    require(*std::max_element(paral[c], paral[c] + planes) <= kMaxSubStreams,
            "the number of parallel sub-streams must be at most 5");
  }

  // Channels beyond the depth keep what they held before, and the maximum width leaves them out.
  for (int c = 0; c < depth; ++c) {
    channels_[c].lut_width = lut_widths[c];
    channels_[c].pixels_per_cycle = 0;
    // The parameter's type fixes each row at kMaxPlanes entries, so the whole row is copied even
    // when fewer planes are in use.
    std::copy_n(paral[c], kMaxPlanes, channels_[c].sub_streams.begin());
  }
  max_lut_width_ = max_width;
  height_ = height;
  precision_ = precision;
  planes_ = planes;
  depth_ = depth;
}

// Takes its values from the geometry rather than from the stream, so SettingDefaultMarker must
// have stored depth and precision before.
void Frame::ParseMarker(ByteStream* stream) {
  // The list only grows: components made for a larger depth stay in it.
  if (components_.size() < depth_) components_.resize(depth_);
  for (uint8_t i = 0; i < depth_; ++i) {
    // Not DefineComponent: the encoder's bounds are not those of this geometry.
    if (!components_[i]) {
      components_[i] =
          MakeOwned<Component>(EnvironOf(), EnvironOf(), i, precision_, uint8_t{1}, uint8_t{1});
    }
    components_[i]->ParseMarker(stream);
    // Has to follow the component's ParseMarker, which sets the ID to 0. The MCU size of 1 by 1
    // that it leaves turns into subsampling factors of 1 in the next step.
    components_[i]->SetComponentID(i);
    components_[i]->SetSubsampling(1, 1);
  }
}

LutGeometry Frame::GeometryOf() const {
  LutGeometry geometry;
  geometry.depth = depth_;
  geometry.height = static_cast<int32_t>(height_);
  geometry.precision = precision_;
  geometry.planes = planes_;
  for (int c = 0; c < kMaxChannels; ++c) {
    geometry.widths[c] = static_cast<int32_t>(channels_[c].lut_width);
    std::ranges::copy(channels_[c].sub_streams, geometry.sub_streams[c].begin());
  }
  return geometry;
}

void Frame::PostImageHeight(uint32_t height) {
  // A height of 0 means that it is not known yet, so the first DNL marker supplies it. After that
  // the same height again is worth a warning, and a different one is an error.
  if (height_ == 0) {
    height_ = height;
    if (image_buffer_) image_buffer_->PostImageHeight(height);
  } else if (height_ == height) {
    Warning(ErrorMalformedStream, "Frame::PostImageHeight",
            "found a double DNL marker for a frame, frame size is known already");
  } else {
    Fail(ErrorMalformedStream, "Frame::PostImageHeight",
         "found a double DNL marker for a frame, indicating an inconsistent frame height");
  }
}

const Frame::Channel& Frame::ChannelOf(int channel) const {
  if (channel < 0 || channel >= kMaxChannels) {
    Fail(ErrorOutOfRange, "Frame::ChannelOf", "a LUT has at most three channels");
  }
  return channels_[channel];
}

void Frame::CheckPlane(int plane, int planes) const {
  if (plane < 0 || plane >= planes) {
    Fail(ErrorOutOfRange, "Frame::CheckPlane", "there is no such plane");
  }
}

uint32_t Frame::LutWidthOf(int channel) const {
  // A number of kMaxChannels or more asks for the widest channel in use. A negative one goes on to
  // ChannelOf, which raises an error.
  return channel < kMaxChannels ? ChannelOf(channel).lut_width : max_lut_width_;
}

uint8_t Frame::getParalNumber(int plane, int channel) const {
  // The limit is the size of the array, not planes_, so the entry of a plane not in use can be
  // read too.
  CheckPlane(plane, kMaxPlanes);
  return ChannelOf(channel).sub_streams[plane];
}

// The encoder set-up gives all three channels a value, whatever the depth.
uint8_t Frame::getPixelPerCycle(int channel) const {
  return channel < kMaxChannels ? ChannelOf(channel).pixels_per_cycle : 0;
}

// Over the channels in use only.
uint8_t Frame::getMaxPixelPerCycle() const {
  uint8_t most = 0;
  for (int c = 0; c < std::min<int>(depth_, kMaxChannels); ++c) {
    most = std::max(most, channels_[c].pixels_per_cycle);
  }
  return most;
}

void Frame::setPlaneIdx(uint8_t plane) {
  CheckPlane(plane, kMaxPlanes);
  plane_ = plane;
}

void Frame::setPlaneNum(uint8_t planes) {
  // Refusing 0 matters to SettingChannelWidth, which divides by this number.
  if (planes < 1 || planes > kMaxPlanes) {
    Fail(ErrorOutOfRange, "Frame::setPlaneNum", "the number of planes must be between 1 and 5");
  }
  planes_ = planes;
}

// Needs a current scan whose components are known, since the first of them names the channel, and
// plane widths that SettingChannelWidth has computed before.
void Frame::SettingSprWidth() { width_ = ChannelOf(CurrentChannelOf()).plane_width; }

void Frame::SettingChannelWidth(bool) {
  // The division drops a remainder: widths of 1000 and 1001 with 4 planes both give 250. It has to
  // be repeated after a change of the LUT widths or of planes_, neither of which updates the plane
  // widths.
  for (Channel& channel : channels_) channel.plane_width = channel.lut_width / planes_;
}

Component* Frame::ComponentOf(uint8_t index) const {
  // ParseMarker sizes the list before it fills it, so a slot within the list can still be null.
  if (index >= components_.size() || !components_[index]) {
    Fail(ErrorNotDefined, "Frame::ComponentOf", "the component has not been defined");
  }
  return components_[index].get();
}

// Returns the first match if several components share an ID. It never returns null: an unknown ID
// raises an error.
Component* Frame::FindComponent(uint8_t id) const {
  for (const auto& component : components_) {
    if (component && component->IDOf() == id) return component.get();
  }
  Fail(ErrorNotDefined, "Frame::FindComponent", "found a component ID that does not exist");
}

// The order of the tests decides. DHP is taken out first, and lossless types get a line requester
// even if they are differential or residual. Of the rest, a residual type gets null, so callers
// must expect that, and a differential or unknown type raises an error.
BufferCtrl* Frame::BuildImageBuffer() {
  const ScanTraits traits = TraitsOf(type_);
  if (type_ == HierarchicalDHP) return new (EnvironOf()) HierarchicalBitmapRequester(this);
  if (traits.mode == Mode::kLossless) return new (EnvironOf()) LineBitmapRequester(this);
  if (traits.residual) return nullptr;
  if (traits.mode == Mode::kNone || traits.differential) {
    Fail(ErrorMalformedStream, "Frame::BuildImageBuffer", kIllegalType);
  }
  return new (EnvironOf()) BlockBitmapRequester(this);
}

// Unlike BuildImageBuffer, this accepts differential types; only a type without a mode is refused.
BufferCtrl* Frame::BuildLineAdapter() {
  const Mode mode = TraitsOf(type_).mode;
  if (mode == Mode::kNone) Fail(ErrorInvalidRequest, "Frame::BuildLineAdapter", kIllegalType);
  if (mode == Mode::kLossless) return new (EnvironOf()) LineLineAdapter(this);
  return new (EnvironOf()) BlockLineAdapter(this);
}

// StartParseScan raises an error until a current plane has been set here.
void Frame::SetPlaneBuffer(BufferCtrl* current, BufferCtrl* reference) {
  current_plane_ = current;
  reference_plane_ = reference;
}

void Frame::ExtendImageBuffer(BufferCtrl* buffer, Frame* residual) {
  constexpr const char* kObject = "Frame::ExtendImageBuffer";
  const ScanTraits traits = TraitsOf(type_);
  if (traits.mode == Mode::kNone || traits.differential) {
    Fail(ErrorMalformedStream, kObject,
         "Hierarchical codestreams cannot be extended a residual stream");
  }
  if (traits.mode == Mode::kLossless) {
    Fail(ErrorMalformedStream, kObject,
         "Lossless codestreams cannot be extended by a residual stream");
  }
  if (traits.residual) {
    Fail(ErrorMalformedStream, kObject, "Residual scans cannot be extended by residuals itself");
  }
  auto* requester = dynamic_cast<BlockBitmapRequester*>(buffer);
  // Leaves everything as it is if the frame has a helper already, if the buffer is null or no
  // BlockBitmapRequester, or if the tables hold no residual data. A second call thus does not
  // replace the helper that a requester may be using.
  if (block_helper_ || !requester || !tables_->ResidualDataOf()) return;
  block_helper_ = MakeOwned<ResidualBlockHelper>(EnvironOf(), this, residual);
  // The requester gets a plain pointer while the frame keeps ownership, so it must not use the
  // helper once the frame is gone.
  requester->SetBlockHelper(block_helper_.get());
}

// The argument names the calling method, so that the error points there and not here.
Scan& Frame::CurrentScan(const char* object) const {
  if (!current_scan_) Fail(ErrorNotDefined, object, "scan parameters have not been defined yet");
  return *current_scan_;
}

// The scan's first component stands for the whole scan; any others are not looked at.
uint8_t Frame::CurrentChannelOf() const {
  return CurrentScan("Frame::CurrentChannelOf").ComponentOf(0)->IndexOf();
}

Scan* Frame::AppendScan() {
  Scan* scan = new (EnvironOf()) Scan(this);
  // last_scan_ spares the walk to the end of the list; it is null only while no scan has been
  // appended.
  if (last_scan_) {
    last_scan_->TagOn(scan);
  } else {
    scans_.Head() = scan;
  }
  return last_scan_ = scan;
}

Scan* Frame::AttachScan() {
  // Clearing the flag makes the next StartParseScan return null instead of opening another scan.
  scan_pending_ = false;
  return current_scan_ = AppendScan();
}

Scan* Frame::StartParseScan(ByteStream* stream, Checksum* checksum) {
  if (!image_buffer_ || !current_plane_) {
    Fail(ErrorNotDefined, "Frame::StartParseScan", kNotParsable);
  }
  if (std::exchange(refinement_pending_, false)) {
    // Its tables are read, but there is no coder for a refinement scan.
    DataBox* box = tables_->RefinementDataOf(refinement_count_++);
    tables_->ParseTables(box->DecoderBufferOf(), nullptr, false, type_ == LSNearLossless);
    Fail(ErrorNotDefined, "Frame::StartParseScan", kNotParsable);
  }
  // Calls alternate. One that finds the flag set goes on to make a scan, and AttachScan clears the
  // flag; the call after that returns null and sets the flag again for the next round.
  if (!std::exchange(scan_pending_, true)) return nullptr;

  if (image_) checksum = image_->CreateChecksumWhenNeeded(checksum);
  Scan* scan = AttachScan();
  // These steps depend on each other: the marker tells which component the scan codes,
  // SettingSprWidth takes the frame's width from that component's channel, and only then can
  // decoding start on the plane buffer.
  scan->ParseMarker(stream);
  SettingSprWidth();
  scan->StartParseScan(stream, checksum, current_plane_);
  return scan;
}

void Frame::SetBACParalNum(int plane) {
  // The number belongs to a pair of plane and channel; the channel is that of the current scan, so
  // the scan's marker must have been parsed.
  CurrentScan("Frame::SetBACParalNum").SetBACParalNum(getParalNumber(plane, CurrentChannelOf()));
}

void Frame::SetDecBACStream(ByteStream** streams, Checksum* checksum) {
  CurrentScan("Frame::SetDecBACStream").SetDecBACStream(streams, checksum);
}

// The scan stays the current one afterwards, so its channel can still be asked for.
void Frame::EndParseScan() { CurrentScan("Frame::EndParseScan").DecFinish(); }

// Tells whether the frame has more to read. True for a marker that is neither EOI nor a frame
// start, and at EOI if refinement data wait; the marker itself is left in the stream. A
// differential frame start in a hierarchical image ends the frame without a warning, while other
// frame starts and the end of the data give one.
bool Frame::ParseTrailer(ByteStream* stream) {
  constexpr const char* kObject = "Frame::ParseTrailer";
  int32_t word = stream->PeekWord();
  for (; word == Marker::kFill || Marker::isRestart(word); word = stream->PeekWord()) {
    stream->Get();
    // Only one byte of a fill word is dropped, since the second may begin the marker: FF FF D9
    // becomes FF D9, the EOI. A restart marker is dropped whole.
    if (word == Marker::kFill) continue;
    stream->Get();
    Warning(ErrorMalformedStream, kObject, "found a stray restart marker segment, ignoring");
  }
  if (word == Marker::kEoi) {
    // Stores the answer as well as returning it, since StartParseScan turns to the refinement data
    // when it finds the flag set.
    return refinement_pending_ = tables_->RefinementDataOf(refinement_count_) != nullptr;
  }

  const auto frame_type = Marker::FrameTypeOf(word);
  // Tested before the frame type, because the end of the data is no frame start either and would
  // otherwise return true, as if more were to come.
  if (word == EndOfStream) {
    Warning(ErrorMalformedStream, kObject, "missing an EOI marker at the end of the stream");
  } else if (!frame_type) {
    return true;
  } else if (frame_type == HierarchicalDHP) {
    Warning(ErrorMalformedStream, kObject, "found a double DHP marker behind a frame start");
  } else if (!TraitsOf(*frame_type).differential) {
    Warning(ErrorMalformedStream, kObject,
            "found a non-differential frame start behind the initial frame");
  } else if (!image_ || !image_->isHierarchical()) {
    Warning(ErrorMalformedStream, kObject,
            "found a differential frame start outside a hierarchical process");
  }
  return false;
}

}  // namespace vorkel
