// The byte budget of a LUT file, and the plane settings of its encoder.

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "tools/report.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "codestream/image";

constexpr int kMaxChunkBytes = 255 * kChunkUnit;
constexpr int kRowByteLimit = 15360;
constexpr int kRowsInGroup = 4;

}  // namespace

Image::RowBytes& Image::RowBytesOf(int line, const char* object) {
  row_bytes_.resize(HeightOf());
  if (static_cast<size_t>(line) >= row_bytes_.size()) {
    Fail(ErrorOutOfRange, object, "there is no such row");
  }
  return row_bytes_[line];
}

// Where a table keeps the count of this sub-stream of the current scan.
int32_t& Image::CountOf(ByteCounts& counts, int sub_stream, const char* object) const {
  const Frame& frame = MainFrame(object);
  const int channel = frame.CurrentChannelOf();
  if (sub_stream < 0 || sub_stream >= kMaxSubStreams || channel >= kMaxChannels) {
    Fail(ErrorOutOfRange, object, "there is no such sub-stream");
  }
  return counts[(channel * kMaxPlanes + frame.PlaneIdxOf()) * kMaxSubStreams + sub_stream];
}

void Image::setLineByteSize(int line, int sub_stream, int bytes) {
  constexpr const char* kObject = "Image::setLineByteSize";
  CountOf(RowBytesOf(line, kObject).chunks, sub_stream, kObject) = bytes;
  if (bytes > kMaxChunkBytes) {
    Fail(ErrorInvalidRequest, kObject,
         "The bytes of the each block exceed the max block bytes. 'Near' needs to be changed");
  }
}

void Image::setPlaneByteSize(int sub_stream, int bytes) {
  CountOf(plane_bytes_, sub_stream, "Image::setPlaneByteSize") = bytes;
}

void Image::resetLineByteSize() {
  for (RowBytes& row : row_bytes_) row.chunks = {};
}

bool Image::TestLineByte(int line, int) {
  RowBytes& row = RowBytesOf(line, "Image::TestLineByte");
  row.total = Padded(std::accumulate(row.chunks.begin(), row.chunks.end(), int64_t{0}));

  int64_t length_table = 0;
  for (int plane = 0; plane < PlaneNumOf(); ++plane) {
    for (int c = 0; c < std::min<int>(DepthOf(), kMaxChannels); ++c) {
      length_table += getParalNumber(plane, c);
    }
  }
  length_table = Padded(length_table);

  const int place = line % kRowsInGroup;
  if (place == kRowsInGroup - 1 || &row == &row_bytes_.back()) {
    int64_t group = kRowsInGroup * length_table;
    for (int k = 0; k <= place; ++k) group += row_bytes_[line - k].total;
    if (group >= four_line_budget_) {
      std::fprintf(stderr,
                   "Over 4-Line compression ratio, line: %d, MaxLineByte: %d, LineBytes: %d \n",
                   line, four_line_budget_, static_cast<int>(group));
      return false;
    }
  }
  if (row.total + length_table >= kRowByteLimit) {
    std::fprintf(stderr,
                 "Over 1-Line compression ratio, line: %d, MaxLineByte: %d, LineBytes: %d \n", line,
                 kRowByteLimit, static_cast<int>(row.total + length_table));
    return false;
  }
  return true;
}

void Image::setPlaneIdx(uint8_t plane) { MainFrame("Image::setPlaneIdx").setPlaneIdx(plane); }

void Image::setPlaneNum(uint8_t planes) { MainFrame("Image::setPlaneNum").setPlaneNum(planes); }

uint8_t Image::getParalNumber(int plane, int channel) const {
  return MainFrame("Image::getParalNumber").getParalNumber(plane, channel);
}

void Image::SetAddNear(int unused, int (*additions)[kMaxPlanes]) {
  MainFrame("Image::SetAddNear").SetAddNear(unused, additions);
}

void Image::SetPlaneBuffer() {
  MainFrame("Image::SetPlaneBuffer").SettingPlaneWidth();
  frame_->CreateBuffer();
}

}  // namespace vorkel
