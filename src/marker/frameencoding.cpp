// Setting a frame up for encoding, and driving its scans.

#include <algorithm>
#include <numeric>

#include "marker/scantags.hpp"
#include "tools/report.hpp"
#include "vorkel/boxes/databox.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/dct/dct.hpp"
#include "vorkel/io/bytestream.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/marker.hpp"
#include "vorkel/marker/scan.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

using Mode = ScanTraits::Mode;

constexpr char kSource[] = "marker/frame";
constexpr char kInstall[] = "Frame::InstallDefaultParameters";
constexpr char kNotMeasurable[] = "frame is currently not available for measurements";

constexpr uint32_t kNearTags[kMaxChannels] = {LutTagNear0, LutTagNear1, LutTagNear2};
// Indexed by plane and shared by the channels: without a tag, plane 3 gets 4.
constexpr int32_t kDefaultNear[kMaxPlanes] = {1, 1, 2, 4, 8};
constexpr int32_t kDefaultPixelsPerCycle = 2;

// The next subsampling factor of an array that is missing, or ends, when the pointer is null.
uint8_t NextFactor(const uint8_t*& factors) {
  // A zero entry ends the array for good: the pointer is cleared through the reference, so later
  // calls give 1 as well and do not read past the zero. With {2, 1, 0}, four calls return 2, 1, 1,
  // 1.
  if (factors && *factors == 0) factors = nullptr;
  return factors ? *factors++ : 1;
}

}  // namespace

// The order of the steps matters. The channels supply the width for the size check, depth and
// precision must be stored before a component can be defined, and the MCU size needs the factors
// of all components.
Scan* Frame::InstallDefaultParameters(uint32_t* lut_widths, uint32_t height, uint8_t depth,
                                      uint8_t precision, bool write_dnl, const uint8_t* sub_x,
                                      const uint8_t* sub_y, uint32_t tag_offset,
                                      const JPG_TagItem* tags) {
  const bool separate_chroma = tables_->hasSeparateChroma(depth);
  if (scans_.Head() || depth_ || precision_) {
    Fail(ErrorAlreadyDefined, kInstall, "the scan has already been installed");
  }
  // Runs before the depth is checked, so its loop is bounded by kMaxChannels and not by the
  // caller's depth. The first width is read even for a depth of 0.
  InstallChannels(lut_widths, depth, tags);
  if (std::max(max_lut_width_, height) > kMaxDimension) {
    Fail(ErrorOutOfRange, kInstall, "image dimensions must be < 65536");
  }
  if (depth < 1 || depth > Scan::kMaxComponents) {
    Fail(ErrorOutOfRange, kInstall, "image depth must be between 1 and 4");
  }
  height_ = height;
  depth_ = depth;
  precision_ = precision;
  CheckPrecision();
  write_dnl_ = write_dnl;

  // With both pointers null every factor becomes 1, whatever the caller asked for.
  if (TraitsOf(type_).residual && tables_->isLossless()) sub_x = sub_y = nullptr;
  // Goes up from component 0 because each NextFactor call uses up one entry. The two calls advance
  // different pointers, so the order in which the arguments are evaluated does not matter.
  for (uint8_t i = 0; i < depth; ++i) {
    DefineComponent(i, NextFactor(sub_x), NextFactor(sub_y))
        ->SetQuantizer(separate_chroma && i > 0);
  }
  ComputeMCUSizes();
  if (type_ != HierarchicalDHP) CreateScans(tag_offset, tags);
  // Null if no scan was made, as for HierarchicalDHP, for a residual type while residuals are not
  // in use, or for a progressive type without scan parameters in the tags.
  return current_scan_ = scans_.Head();
}

void Frame::InstallChannels(const uint32_t* lut_widths, uint8_t depth, const JPG_TagItem* tags) {
  const TagList list(tags);
  const LutGeometry geometry(tags);
  setPlaneNum(LutGeometry::Narrow(geometry.planes));  // a count beyond a byte is refused
  // The first width counts even without channels, so that it is checked before the depth.
  max_lut_width_ = lut_widths[0];
  for (int c = 0; c < kMaxChannels; ++c) {
    Channel& channel = channels_[c] = {};
    channel.lut_width = c < depth ? lut_widths[c] : 0;
    channel.pixels_per_cycle =
        static_cast<uint8_t>(list.DataOf(LutTagPixelPerCycle + c, kDefaultPixelsPerCycle));
    for (int p = 0; p < kMaxPlanes; ++p) {
      // The tags of a channel's planes follow each other, so plane p is found at the channel's
      // first tag plus p.
      channel.near_base[p] = static_cast<uint8_t>(list.DataOf(kNearTags[c] + p, kDefaultNear[p]));
      channel.sub_streams[p] = LutGeometry::Narrow(geometry.sub_streams[c][p]);
    }
    max_lut_width_ = std::max(max_lut_width_, channel.lut_width);
  }
  SettingChannelWidth(true);
  SettingLutWidth();
}

// Checks the stored precision, so type_ and precision_ must be set. HuffmanBaseline is tested
// first because the sequential rule would also admit 12, and residual types come before the mode
// tests because they have a range of their own: 17 passes for them alone.
void Frame::CheckPrecision() const {
  const Requirement require(EnvironOf(), ErrorOutOfRange, kInstall, kSource);
  const ScanTraits traits = TraitsOf(type_);
  if (type_ == HuffmanBaseline) {
    require(precision_ == 8, "image precision for baseline scan must be 8");
  } else if (traits.residual) {
    require(precision_ >= 2 && precision_ <= 17,
            "image precision for residual coding must be between 2 and 17");
  } else if (traits.mode == Mode::kSequential || traits.mode == Mode::kProgressive) {
    require(precision_ == 8 || precision_ == 12, "image precision must be 8 or 12");
  } else {
    require(precision_ >= 2 && precision_ <= 16,
            "image precision in lossless mode must be between 2 and 16");
  }
}

// Each index can be defined once. The frame keeps ownership, and the caller gets a plain pointer
// to work with.
Component* Frame::DefineComponent(uint8_t index, uint8_t sub_x, uint8_t sub_y) {
  constexpr const char* kObject = "Frame::DefineComponent";
  if (depth_ == 0) {
    Fail(ErrorNotDefined, kObject,
         "Frame depth must be specified first before defining the component properties");
  }
  if (precision_ == 0) {
    Fail(ErrorNotDefined, kObject,
         "Frame precision must be specified first before defining the component properties");
  }
  if (index >= depth_) {
    Fail(ErrorOutOfRange, kObject,
         "component index is out of range, must be between 0 and depth-1");
  }
  // Grows to the full depth on the first call. The new entries are null, which is how the next
  // test tells a free index from one already defined.
  if (components_.size() < depth_) components_.resize(depth_);
  if (components_[index]) {
    Fail(ErrorAlreadyDefined, kObject, "the indicated component is already defined");
  }
  components_[index] =
      MakeOwned<Component>(EnvironOf(), EnvironOf(), index, precision_, sub_x, sub_y);
  return components_[index].get();
}

int Frame::gcd(int a, int b) { return std::gcd(a, b); }

// The MCU size is the least common multiple of the factors in each direction: horizontal factors
// 2, 1, 1 give 2, while 2 and 3 give 6.
void Frame::ComputeMCUSizes() {
  int width = 1, height = 1;
  for (uint8_t i = 0; i < depth_; ++i) {
    width = std::lcm(width, ComponentOf(i)->SubXOf());
    height = std::lcm(height, ComponentOf(i)->SubYOf());
    // Tested after each component, so both inputs of the next multiple stay within a byte and the
    // int cannot overflow. It also makes the casts to uint8_t below lossless.
    if (std::max(width, height) > UINT8_MAX) {
      Fail(ErrorOutOfRange, "Frame::ComputeMCUSizes",
           "the smallest common multiple of all subsampling factors must be smaller than 255");
    }
  }
  // Every factor but 0 divides the common multiple.
  if (width == 0 || height == 0) {
    Fail(ErrorInvalidRequest, "Frame::ComputeMCUSizes",
         "the given set of subsampling parameters is not supported by JPEG");
  }
  // Needs a second pass, since the multiple is final only after the last component has been seen.
  for (uint8_t i = 0; i < depth_; ++i) {
    ComponentOf(i)->SetMCUSize(static_cast<uint8_t>(width), static_cast<uint8_t>(height));
  }
}

void Frame::CreateScans(uint32_t tag_offset, const JPG_TagItem* tags) {
  const ScanTraits traits = TraitsOf(type_);
  if (traits.residual && !tables_->UseResiduals()) return;
  if (traits.mode != Mode::kProgressive) {
    // LSNearLossless gets one scan per component when the interleave tag reads as 0. Other types
    // that are neither residual nor progressive put all components into one scan.
    const bool by_component =
        type_ == LSNearLossless && TagList(tags).DataOf(ScanTagInterleave) == 0;
    return CreateSequentialScanParameters(traits.residual || by_component, tag_offset, tags);
  }
  for (const JPG_TagItem& item : TagList(tags)) {
    // Each matching tag with a parameter list adds its scans in list order; a null payload is
    // skipped.
    if (item.tag != ScanTagParameters + tag_offset || !item.payload.pointer) continue;
    const auto* scan_tags = static_cast<const JPG_TagItem*>(item.payload.pointer);
    // A spectral start above 0 leaves out the DC coefficient, which makes this an AC scan.
    const bool ac_scan = ScanTags(scan_tags, tag_offset).DataOf(ScanTagSpectralStart) > 0;
    CreateProgressiveScanParameters(traits.residual || ac_scan, tag_offset, &item, scan_tags);
  }
}

// Appends a scan of `count` consecutive components, whatever components the tags name.
void Frame::CreateScan(int first, int count, uint32_t tag_offset, const JPG_TagItem* tags) {
  JPG_TagItem list[Scan::kMaxComponents + 1];
  for (int k = 0; k < Scan::kMaxComponents; ++k) {
    // With first 1 and count 2, the first two entries name components 1 and 2 and the rest are
    // no-ops. The sum wraps because `first` may be any number taken from a tag.
    list[k] = {k < count ? ScanTagComponent + k + tag_offset : TagNoOp, WrapAdd(first, k)};
  }
  // The caller's settings are chained behind the component entries. The list lives on the stack,
  // so nothing may hold on to it after this call.
  list[Scan::kMaxComponents] = {TagLink, tags};
  AppendScan()->InstallDefaults(static_cast<uint8_t>(count), tag_offset, list);
}

void Frame::CreateSequentialScanParameters(bool single, uint32_t tag_offset,
                                           const JPG_TagItem* tags) {
  // A depth of 3 gives scans of components 0, 1 and 2 if single, otherwise one scan of all three.
  // The depth never exceeds kMaxComponents, so one group is enough.
  const int group = single ? 1 : Scan::kMaxComponents;
  for (int first = 0; first < depth_; first += group) {
    CreateScan(first, std::min(group, depth_ - first), tag_offset, tags);
  }
}

// AC coefficients take a scan for each component, DC coefficients one for all.
void Frame::CreateProgressiveScanParameters(bool ac_scan, uint32_t tag_offset, const JPG_TagItem*,
                                            const JPG_TagItem* scan_tags) {
  const ScanTags settings(scan_tags, tag_offset);
  // Covers the components from 1 up and ignores any named ones. With depth 3, a DC scan takes
  // components 1 and 2 together, while AC takes a scan for each.
  if (settings.Find(ScanTagChromaScans) && depth_ > 1) {
    const int group = ac_scan ? 1 : depth_ - 1;
    for (int c = 1; c < depth_; c += group) CreateScan(c, group, tag_offset, scan_tags);
    return;
  }

  uint8_t named = 0;
  for (int k = 0; k < Scan::kMaxComponents; ++k) {
    if (settings.Find(ScanTagComponent + k)) ++named;
  }
  const uint8_t count = named ? named : depth_;
  // The tags are passed on as they are, so components named in them stay in force.
  if (!ac_scan) return AppendScan()->InstallDefaults(count, tag_offset, scan_tags);
  for (int k = 0; k < count; ++k) {
    if (named && !settings.Find(ScanTagComponent + k)) continue;
    // Without named components the default k applies, giving 0, 1, 2 for depth 3. If the first two
    // tags name 2 and 1, component 2 is scanned before component 1.
    CreateScan(settings.DataOf(ScanTagComponent + k, k), 1, tag_offset, scan_tags);
  }
}

Scan* Frame::NextScan() {
  if (!current_scan_) {
    Fail(ErrorNotDefined, "Frame::NextScan",
         "no scan iteration has been started, cannot advance the scan");
  }
  // Null after the last scan, and a further call then fails.
  return current_scan_ = current_scan_->NextOf();
}

void Frame::WriteFrameType(ByteStream* stream) const {
  if (!scans_.Head()) {
    Fail(ErrorNotDefined, "Frame::WriteFrameType",
         "frame parameters have not yet been installed, cannot write frame type");
  }
  scans_.Head()->WriteFrameType(stream);
}

Scan* Frame::StartWriteScan(ByteStream* stream, Checksum* checksum) {
  Scan& scan = CurrentScan("Frame::StartWriteScan");
  if (!image_buffer_ || !current_plane_) {
    Fail(ErrorNotDefined, "Frame::StartWriteScan", kNotMeasurable);
  }
  // The data of a hidden scan goes into the buffer of a new refinement box instead of the caller's
  // stream, and is left out of the checksum. CompleteRefimentScan later moves it to a real stream,
  // so EndWriteScan has to flush the scan first.
  if (scan.isHidden()) {
    refinement_box_ = tables_->AppendRefinementData();
    stream = refinement_box_->EncoderBufferOf();
    checksum = nullptr;
  }
  scan.StartWriteScan(stream, checksum, current_plane_);
  return &scan;
}

Scan* Frame::StartMeasureScan() {
  Scan& scan = CurrentScan("Frame::StartMeasureScan");
  if (!image_buffer_) Fail(ErrorNotDefined, "Frame::StartMeasureScan", kNotMeasurable);
  scan.StartMeasureScan(image_buffer_);
  return &scan;
}

Scan* Frame::StartOptimizeScan() {
  Scan& scan = CurrentScan("Frame::StartOptimizeScan");
  if (!image_buffer_) {
    Fail(ErrorNotDefined, "Frame::StartOptimizeScan",
         "frame is currently not available for optimization");
  }
  scan.StartOptimizeScan(image_buffer_);
  return &scan;
}

void Frame::SetEncBACStream(ByteStream** streams, Checksum* checksum, int count) {
  CurrentScan("Frame::SetEncBACStream").SetEncBACStream(streams, checksum, count);
}

void Frame::EndWriteScan() { CurrentScan("Frame::EndWriteScan").Flush(); }

// Does nothing after a visible scan. Each box is written with the next running number, and
// clearing the pointer keeps a second call from writing it again.
void Frame::CompleteRefimentScan(ByteStream* stream) {
  if (!refinement_box_) return;
  refinement_box_->Flush(stream, refinement_count_++);
  refinement_box_ = nullptr;
}

void Frame::WriteTrailer(ByteStream* stream) {
  // Skipping a hidden scan leaves the flag set, so the marker can still follow a later visible
  // one. Once written, the flag is cleared and the height appears only once.
  if (!write_dnl_ || (current_scan_ && current_scan_->isHidden())) return;
  stream->PutWord(Marker::kDnl);
  stream->PutWord(Marker::kDnlLength);
  stream->PutWord(static_cast<uint16_t>(height_));
  write_dnl_ = false;
}

void Frame::OptimizeDCTBlock(int32_t bx, int32_t by, uint8_t component, DCT* dct, int32_t* block) {
  // Taken once, before the loop, so that every scan weighs the block by the same slope.
  const double slope = dct->EstimateCriticalSlope();
  for (Scan& scan : scans_) scan.OptimizeDCTBlock(bx, by, component, slope, dct, block);
}

}  // namespace vorkel
