/*
 * Stores the coefficients of an image as one list of block rows per component, with separate lists
 * for quantized and residual data. A scan moves a window of lines, row_start to row_end, down
 * these lists and creates rows as it reaches them. Blocks can also be looked up or created by
 * their coordinates, and decoding runs the inverse transform on what is found. BuildCommon must
 * come before any access to a component, and ResetToStartOfScan before the first StartMCURow of a
 * scan.
 */
#include "vorkel/control/blockbuffer.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "tools/report.hpp"
#include "vorkel/codestream/rectanglerequest.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/control/bufferctrl.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/scan.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {

constexpr char kSource[] = "control/blockbuffer";

BlockBuffer::BlockBuffer(Frame* frame)
    : BlockCtrl(frame->EnvironOf()),
      owner_(frame),
      frame_width_(frame->WidthOf()),
      frame_height_(frame->HeightOf()),
      count_(frame->DepthOf()),
      components_(frame->EnvironOf()) {}

BlockBuffer::~BlockBuffer() {
  for (ComponentRows& rows : components_) rows.transform.reset();
  for (ComponentRows& rows : components_) {
    rows.quantized.list.Clear();
    rows.residual.list.Clear();
  }
}

void BlockBuffer::BuildCommon() { components_.resize(count_); }

const BlockBuffer::ComponentRows& BlockBuffer::RowsOf(uint8_t component) const {
  // The list is empty until BuildCommon has run, so an early call ends here too.
  if (component >= components_.size()) Fail(ErrorNotDefined, "BlockBuffer::RowsOf", kNotPrepared);
  return components_[component];
}

BlockBuffer::ComponentRows& BlockBuffer::RowsOf(uint8_t component) {
  // The cast only removes the const that was added for the call, as this overload runs on an
  // object that is not const.
  return const_cast<ComponentRows&>(std::as_const(*this).RowsOf(component));
}

int32_t BlockBuffer::LevelOf() const { return owner_->LevelOf(); }

void BlockBuffer::ResetToStartOfScan(Scan* scan) {
  // Without a scan, all components of the frame are reset.
  for (uint8_t i = 0; i < (scan ? scan->ComponentsInScan() : count_); ++i) {
    Component* component = scan ? scan->ComponentOf(i) : owner_->ComponentOf(i);
    ComponentRows& rows = RowsOf(component->IndexOf());
    // Built once per component. Later scans go on with the same transform, and pointers to it stay
    // valid.
    if (!rows.transform) {
      rows.transform.reset(
          owner_->TablesOf()->BuildDCT(component, count_, owner_->HiddenPrecisionOf()));
    }
    // The rows themselves stay, so that a further scan can work on the coefficients of the earlier
    // ones.
    rows.row_start = rows.row_end = 0;
    rows.quantized.current = rows.residual.current = nullptr;
  }
}

// A row is linked only once it holds its blocks, so that a refusal leaves the list as it was.
QuantizedRow* BlockBuffer::ProvideRow(QuantizedRow*& cell, const Component& component) {
  // Rounded up, so that 17 samples at a subsampling of 2 still give 9.
  const uint32_t samples = CeilDiv(frame_width_, component.SubXOf());
  if (!cell) {
    std::unique_ptr<QuantizedRow> row = MakeOwned<QuantizedRow>(EnvironOf(), EnvironOf());
    row->AllocateRow(samples);
    // The owning pointer lets go only after the allocation succeeded, and frees the row otherwise.
    cell = row.release();
  }
  cell->AllocateRow(samples);
  return cell;
}

QuantizedRow* BlockBuffer::BuildImageRow(QuantizedRow** cell, const Frame* frame, int component) {
  return ProvideRow(*cell, *frame->ComponentOf(static_cast<uint8_t>(component)));
}

// The rows of every component of the scan are made before any component moves on, so that a
// refusal leaves them all where they were.
bool BlockBuffer::StartMCURow(Scan* scan, Rows ComponentRows::*kind) {
  struct Next {
    uint32_t start, end;
    QuantizedRow** cell;
  };
  std::array<Next, Scan::kMaxComponents> next{};
  for (uint8_t i = 0; i < scan->ComponentsInScan(); ++i) {
    const Component& component = *scan->ComponentOf(i);
    ComponentRows& state = RowsOf(component.IndexOf());
    const uint32_t start = state.row_end;
    // A scan with a single component advances by one block row, whatever the MCU height of that
    // component is.
    uint32_t end = start + 8 * (scan->ComponentsInScan() == 1 ? 1 : component.MCUHeightOf());
    // For 20 lines without subsampling, single steps give 0 to 8, 8 to 16 and 16 to 20. The next
    // call starts at 20 and finds nothing left. Only the last end can miss a multiple of 8, so
    // start / 8 is exact for each row that is made.
    if (frame_height_ != 0) end = std::min(end, CeilDiv(frame_height_, component.SubYOf()));
    next[i] = {start, end, nullptr};
    if (start >= end) continue;

    Rows& rows = state.*kind;
    const auto provide = [&](QuantizedRow*& cell) { return ProvideRow(cell, component); };
    // The address of the link is kept rather than the row, as the link may still be null and is
    // filled in place.
    QuantizedRow** cell = next[i].cell = &rows.cursor.Reach(rows.list.Head(), start / 8, provide);
    // An MCU height of 2 makes two rows here, while the window remembers only the first.
    for (uint32_t y = start; y < end; y += 8) cell = &provide(*cell)->NextOf();
  }

  bool more = true;
  for (uint8_t i = 0; i < scan->ComponentsInScan(); ++i) {
    ComponentRows& state = RowsOf(scan->ComponentOf(i)->IndexOf());
    if (next[i].start < next[i].end) {
      (state.*kind).current = next[i].cell;
      state.row_start = next[i].start;
    } else {
      // One component without lines left is enough to report the end, though the others still move
      // on.
      more = false;
    }
    state.row_end = next[i].end;
  }
  return more;
}

uint32_t BlockBuffer::BufferedLines(const RectangleRequest* request) const {
  uint32_t lines = frame_height_;
  for (uint8_t c = 0; c < count_; ++c) {
    if (!request->includesComponent(c)) continue;
    lines =
        std::min(lines, owner_->ComponentOf(c)->CompleteLines(RowsOf(c).row_start, frame_height_));
  }
  return lines;
}

const int32_t* BlockBuffer::FindBlock(Rows& rows, int32_t bx, int32_t by) {
  // Looks up only. A row that does not exist yields null and is not created, unlike in
  // ProvideBlock.
  QuantizedRow* row = rows.cursor.Find(rows.list.Head(), by);
  return row ? row->BlockAt(bx) : nullptr;
}

int32_t* BlockBuffer::ProvideBlock(Rows& rows, const Frame* frame, uint8_t component, int32_t bx,
                                   int32_t by) {
  const auto provide = [&](QuantizedRow*& cell) { return BuildImageRow(&cell, frame, component); };
  return provide(rows.cursor.Reach(rows.list.Head(), by, provide))->BlockAt(bx);
}

void BlockBuffer::DecodeBlock(uint8_t component, int32_t bx, int32_t by, int32_t* samples) {
  ComponentRows& rows = RowsOf(component);
  if (rows.transform) {
    return rows.transform->InverseTransformBlock(samples, FindBlock(rows.quantized, bx, by),
                                                 LevelOf());
  }
  // No transform was built for this component, so its samples read as zero.
  std::fill_n(samples, 64, 0);
}

}  // namespace vorkel
