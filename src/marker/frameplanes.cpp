// The way of a LUT plane between the three line buffers, and the output files.

#include <algorithm>
#include <cstdio>

#include "tools/file.hpp"
#include "tools/report.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/control/bufferctrl.hpp"
#include "vorkel/control/linebuffer.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/scan.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "marker/frame";

// A later plane holds its difference to the prediction plus this.
constexpr int32_t kNeutralResidual = 128;
constexpr int32_t kMaxValue = 255;

// A sample plus `sign` times its prediction from the same place in the plane before.
template <int sign>
int32_t WithPrediction(int32_t sample, int32_t reference, const Scan& scan, int shift) {
  reference >>= shift;
  const int32_t prediction = reference + scan.PelOffsetOf(reference) - kNeutralResidual;
  const int32_t value = (sample >> shift) + sign * prediction;
  if (static_cast<uint32_t>(value) <= kMaxValue) [[likely]] {
    return value << shift;
  }
  return value < 0 ? 0 : kMaxValue << shift;
}

uint8_t ChannelIndexOf(Scan& scan) { return scan.ComponentOf(0)->IndexOf(); }

// The differences between two planes, to be averaged over a neighbourhood.
class Differences {
 public:
  Differences(Environ* env, uint32_t width, uint32_t height)
      : width_(width), height_(height), values_(size_t{width} * height, env) {}

  int32_t& At(uint32_t x, uint32_t y) { return values_[size_t{y} * width_ + x]; }

  // The mean of the 3x3 values around a place; on the border, the value itself.
  int32_t SmoothedAt(uint32_t x, uint32_t y) {
    if (x == 0 || y == 0 || x + 1 == width_ || y + 1 == height_) return At(x, y);
    int64_t sum = 0;
    for (uint32_t i = 0; i < 9; ++i) sum += At(x - 1 + i % 3, y - 1 + i / 3);
    return static_cast<int32_t>(static_cast<double>(sum) / 9.0 + 0.5);
  }

 private:
  uint32_t width_, height_;
  EnvVector<int32_t> values_;
};

}  // namespace

int Frame::FractionalBitsOf() const { return tables_->FractionalColorBitsOf(depth_, isDCTBased()); }

uint32_t Frame::PlaneWidthOf(Scan& scan) const {
  return ChannelOf(ChannelIndexOf(scan)).plane_width;
}

LineBuffer& Frame::Rewind(BufferCtrl* buffer, Scan& scan) const {
  auto* lines = dynamic_cast<LineBuffer*>(buffer);
  if (!lines) {
    Fail(ErrorNotDefined, "Frame::Rewind", "the frame has no line buffers for its planes");
  }
  lines->ResetToStartOfScan(&scan);
  return *lines;
}

// The first of the frame's rows of the scan's channel, all made if need be and wide enough.
Line* Frame::RowsOf(BufferCtrl* buffer, Scan& scan) const {
  const uint8_t channel = ChannelIndexOf(scan);
  LineBuffer& lines = Rewind(buffer, scan);
  lines.Widen(channel,
              std::max(PlaneWidthOf(scan), buffer == image_buffer_ ? LutWidthOf(channel) : 0));
  lines.LinesOf(channel).Provide(*lines.CurrentOf(channel), height_);
  return lines.CurrentLineOf(channel);
}

// Calls operation(row of the current plane, the same row of the other buffer) from the top down.
template <typename Operation>
void Frame::ForEachRow(Scan& scan, BufferCtrl* other, Operation operation) const {
  Line* plane_row = RowsOf(current_plane_, scan);
  Line* other_row = RowsOf(other, scan);
  for (uint32_t y = 0; y < height_; ++y, plane_row = plane_row->next, other_row = other_row->next) {
    operation(plane_row->data, other_row->data);
  }
}

// Calls operation(sample of the current plane, its place in the image).
template <typename Operation>
void Frame::ForEachInterleaved(Scan& scan, int plane, Operation operation) const {
  CheckPlane(plane, planes_);
  const size_t planes = planes_;
  // The plane width is stale if the plane count was raised without SettingChannelWidth.
  const size_t width = std::min(PlaneWidthOf(scan), LutWidthOf(ChannelIndexOf(scan)) / planes_);
  ForEachRow(scan, image_buffer_, [=](int32_t* samples, int32_t* image) {
#pragma GCC unroll 4
    for (size_t x = 0; x < width; ++x) operation(samples[x], &image[x * planes + plane]);
  });
}

template <int sign>
void Frame::ApplyPrediction(Scan& scan) const {
  const size_t width = PlaneWidthOf(scan);
  const int shift = FractionalBitsOf();
  ForEachRow(scan, reference_plane_, [=, &scan](int32_t* samples, const int32_t* reference) {
    for (size_t x = 0; x < width; ++x) {
      samples[x] = WithPrediction<sign>(samples[x], reference[x], scan, shift);
    }
  });
}

void Frame::CreateBuffer() {
  Scan& scan = CurrentScan("Frame::CreateBuffer");
  for (BufferCtrl* buffer : {current_plane_, reference_plane_, image_buffer_}) {
    Rewind(buffer, scan).CreateBuffer();
  }
}

void Frame::InterRecon() { ApplyPrediction<+1>(CurrentScan("Frame::InterRecon")); }

void Frame::InterPred() {
  for (Scan& scan : Chain(current_scan_)) ApplyPrediction<-1>(scan);
}

void Frame::CopyRec2Ref(Scan& scan) {
  ForEachRow(scan, reference_plane_, [width = PlaneWidthOf(scan)](int32_t* from, int32_t* to) {
    std::copy_n(from, width, to);
  });
}

void Frame::CopyRec2Ref() { CopyRec2Ref(CurrentScan("Frame::CopyRec2Ref")); }

void Frame::CopyRec2Ref_all() {
  for (Scan& scan : scans_) CopyRec2Ref(scan);
}

void Frame::SetPlanePel(int plane) {
  ForEachInterleaved(CurrentScan("Frame::SetPlanePel"), plane,
                     [](int32_t sample, int32_t* place) { *place = sample; });
}

// Touching fresh memory costs as much as decoding into it. The image already holds the plane
// before, in the column to the left, and one channel's lines can serve the next.
void Frame::FinishPlane() {
  Scan& scan = CurrentScan("Frame::FinishPlane");
  if (plane_ == 0) {
    SetPlanePel(0);
  } else {
    ForEachInterleaved(scan, plane_,
                       [&scan, shift = FractionalBitsOf()](int32_t sample, int32_t* place) {
                         *place = WithPrediction<+1>(sample, place[-1], scan, shift);
                       });
  }
  LineBuffer& lines = Rewind(current_plane_, scan);
  lines.ResetToStartOfScan(nullptr);
  LineList& done = lines.LinesOf(ChannelIndexOf(scan));
  LineList& next = lines.LinesOf(static_cast<uint8_t>((ChannelIndexOf(scan) + 1) % depth_));
  if (done.LengthOf() == next.LengthOf()) std::swap(done.Head(), next.Head());
}

void Frame::GetPlanePel(int plane) {
  for (Scan& scan : Chain(current_scan_)) {
    ForEachInterleaved(scan, plane, [](int32_t& sample, const int32_t* place) { sample = *place; });
  }
}

void Frame::OptimizePelOffset() {
  for (Scan& scan : Chain(current_scan_)) OptimizePelOffset(scan);
}

// For each reference value, the mean of what the local trend leaves of the samples above it.
void Frame::OptimizePelOffset(Scan& scan) {
  const uint32_t width = PlaneWidthOf(scan);
  const int shift = FractionalBitsOf();
  Differences differences(EnvironOf(), width, height_);
  uint32_t y = 0;
  ForEachRow(scan, reference_plane_, [&](const int32_t* samples, const int32_t* reference) {
    for (uint32_t x = 0; x < width; ++x) {
      differences.At(x, y) = (samples[x] >> shift) - (reference[x] >> shift);
    }
    ++y;
  });

  std::array<double, Scan::kPelOffsets> sums{}, counts{};  // exact below 2^53
  y = 0;
  ForEachRow(scan, reference_plane_, [&](const int32_t* samples, const int32_t* reference) {
    for (uint32_t x = 0; x < width; ++x) {
      const auto value = static_cast<uint8_t>(reference[x] >> shift);
      sums[value] += (samples[x] >> shift) - differences.SmoothedAt(x, y);
      counts[value] += 1;
    }
    ++y;
  });

  for (int value = 0; value < Scan::kPelOffsets; ++value) {
    const auto mean =
        counts[value] > 0 ? static_cast<int64_t>(sums[value] / counts[value] + 0.5) : value;
    scan.setPelOffsetOf(value, static_cast<int8_t>(mean - value));
  }
}

void Frame::SetNear(int plane) {
  CheckPlane(plane, kMaxPlanes);
  const Channel& channel = ChannelOf(CurrentChannelOf());
  current_scan_->SetNear(channel.near_base[plane] + channel.near_addition[plane]);
}

void Frame::SetAddNear(int, int (*additions)[kMaxPlanes]) {
  for (int plane = 0; plane < kMaxPlanes; ++plane) {
    std::printf("Plane%d; ", plane);
    for (int c = 0; c < std::min<int>(depth_, kMaxChannels); ++c) {
      const int addition = additions[c][plane];
      channels_[c].near_addition[plane] = static_cast<uint8_t>(addition);
      std::printf("Chanel%d Near: %d; ", c, WrapAdd(addition, channels_[c].near_base[plane]));
    }
    std::printf("\n");
  }
  std::printf("\n");
}

void Frame::writeLut(const char** paths) {
  const int channels = std::min<int>(depth_, kMaxChannels);
  if (!paths || std::find(paths, paths + channels, nullptr) != paths + channels) {
    Fail(ErrorInvalidRequest, "Frame::writeLut", "the path of an output LUT file is missing");
  }
  Scan* scan = scans_.Head();
  for (int i = 0; i < channels && scan; ++i, scan = scan->NextOf()) WriteChannel(*scan, paths);
}

void Frame::WriteChannel(Scan& scan, const char* const* paths) {
  const uint8_t channel = ChannelIndexOf(scan);
  const int shift = FractionalBitsOf();
  EnvVector<uint8_t> bytes(ChannelOf(channel).lut_width, EnvironOf());
  const Line* row = RowsOf(image_buffer_, scan);

  File file(std::fopen(paths[channel], "wb"));
  if (!file) Fail(ErrorInvalidRequest, "Frame::writeLut", "cannot create an output LUT file");
  bool written = true;
  for (uint32_t y = 0; y < height_ && written && !bytes.empty(); ++y, row = row->next) {
    std::transform(row->data, row->data + bytes.size(), bytes.data(),
                   [shift](int32_t sample) { return static_cast<uint8_t>(sample >> shift); });
    written = std::fwrite(bytes.data(), bytes.size(), 1, file.get()) == 1;
  }
  if (!written || !Close(file)) {
    Fail(ErrorInvalidRequest, "Frame::writeLut", "cannot write an output LUT file");
  }
}

}  // namespace vorkel
