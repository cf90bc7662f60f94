// The byte budget of a LUT file, and the plane settings of its encoder.

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "tools/report.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel {
namespace {

// Records how many bytes the rows and planes of a LUT file take, and judges each row against two
// limits. setLineByteSize fills one table for each sub-stream, channel and plane, and TestLineByte
// adds those tables up for one row, so the sizes of a row have to be recorded before it is tested.
// Both limits count padded row bytes plus a table of lengths. The remaining methods hand plane
// settings to the main frame.
constexpr char kSource[] = "codestream/image";

constexpr int kMaxChunkBytes = 255 * kChunkUnit;
constexpr int kRowByteLimit = 15360;
constexpr int kRowsInGroup = 4;

}  // namespace

// Creates the table on first use, with the height of that moment and every row at 0, so a row that
// was never recorded counts as empty.
EnvVector<int32_t>& Image::RowsOf(RowCounts& counts, int line, const char* object) {
  const uint32_t height = HeightOf();
  if (line >= 0 && static_cast<uint32_t>(line) < height) {
    if (!counts) counts.emplace(height, 0, EnvironOf());
    // A table made while the height was still smaller has no place for the row.
    if (static_cast<uint32_t>(line) < counts->size()) return *counts;
  }
  Fail(ErrorOutOfRange, object, "there is no such row");
}

// The table of this sub-stream of the current scan.
int Image::CountTableOf(int sub_stream, const char* object) const {
  const Frame& frame = MainFrame(object);
  const int channel = frame.CurrentChannelOf();
  if (sub_stream < 0 || sub_stream >= kMaxSubStreams || channel >= kMaxChannels) {
    Fail(ErrorOutOfRange, object, "there is no such sub-stream");
  }
  // The plane varies fastest, then the channel, then the sub-stream. Sub-stream 1, channel 2,
  // plane 3 lands at (kMaxChannels + 2) * kMaxPlanes + 3.
  return (sub_stream * kMaxChannels + channel) * kMaxPlanes + frame.PlaneIdxOf();
}

void Image::setLineByteSize(int line, int sub_stream, int bytes) {
  constexpr const char* kObject = "Image::setLineByteSize";
  // The size is stored before it is checked, so a chunk over the limit stays in the table although
  // the call fails.
  RowsOf(line_bytes_[CountTableOf(sub_stream, kObject)], line, kObject)[line] = bytes;
  if (bytes > kMaxChunkBytes) {
    Fail(ErrorInvalidRequest, kObject,
         "The bytes of the each block exceed the max block bytes. 'Near' needs to be changed");
  }
}

void Image::setPlaneByteSize(int sub_stream, int bytes) {
  plane_bytes_[CountTableOf(sub_stream, "Image::setPlaneByteSize")] = bytes;
}

// Clears only the sizes of single sub-streams. The row totals and the plane sizes keep their
// values, and the tables stay allocated at the height they were made with.
void Image::resetLineByteSize() {
  for (RowCounts& table : line_bytes_) {
    if (table) std::ranges::fill(*table, 0);
  }
}

bool Image::TestLineByte(int line, int) {
  EnvVector<int32_t>& totals = RowsOf(line_totals_, line, "Image::TestLineByte");
  int64_t total = 0;
  for (const RowCounts& table : line_bytes_) {
    if (table && static_cast<size_t>(line) < table->size()) total += (*table)[line];
  }
  // Held in 32 bits; a sum beyond them stays over every limit rather than wrapping below one.
  totals[line] = static_cast<int32_t>(std::min<int64_t>(Padded(total), INT32_MAX));

  int64_t length_table = 0;
  for (int plane = 0; plane < PlaneNumOf(); ++plane) {
    for (int c = 0; c < std::min<int>(DepthOf(), kMaxChannels); ++c) {
      length_table += getParalNumber(plane, c);
    }
  }
  // Equals ((8 N + 127) / 128) * 16: one byte a sub-stream, rounded up to whole units.
  length_table = Padded(length_table);

  const int place = line % kRowsInGroup;
  if (place == kRowsInGroup - 1 || static_cast<size_t>(line) + 1 == totals.size()) {
    int64_t group = kRowsInGroup * length_table;
    for (int k = 0; k <= place; ++k) group += totals[line - k];
    // Reaching the budget exactly is already a failure, as it is for the limit of a single row
    // below.
    if (group >= four_line_budget_) {
      std::fprintf(stderr,
                   "Over 4-Line compression ratio, line: %d, MaxLineByte: %d, LineBytes: %d \n",
                   line, four_line_budget_, static_cast<int>(group));
      return false;
    }
  }
  if (totals[line] + length_table >= kRowByteLimit) {
    std::fprintf(stderr,
                 "Over 1-Line compression ratio, line: %d, MaxLineByte: %d, LineBytes: %d \n", line,
                 kRowByteLimit, static_cast<int>(totals[line] + length_table));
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
