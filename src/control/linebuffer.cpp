/*
 * Holds the samples of a frame as one linked list of lines per component and moves a window down
 * each list, one MCU row at a time. BuildCommon creates the lists, ResetToStartOfScan puts the
 * windows back at the top, and StartMCUQuantizerRow advances them and adds lines that are missing.
 * DefineRegion and FetchRegion then copy 8x8 blocks to and from the lines of a window.
 */
#include "vorkel/control/linebuffer.hpp"

#include <algorithm>
#include <utility>

#include "tools/report.hpp"
#include "vorkel/codestream/rectanglerequest.hpp"
#include "vorkel/control/bufferctrl.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/scan.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {

constexpr char kSource[] = "control/linebuffer";

LineBuffer::LineBuffer(Frame* frame)
    : JKeeper(frame->EnvironOf()),
      owner_(frame),
      frame_width_(frame->WidthOf()),
      frame_height_(frame->HeightOf()),
      count_(frame->DepthOf()),
      components_(frame->EnvironOf()) {}

LineBuffer::~LineBuffer() = default;

const LineBuffer::ComponentLines& LineBuffer::StateOf(uint8_t component) const {
  if (component >= components_.size()) {
    Fail(ErrorNotDefined, "LineBuffer::StateOf", kNotPrepared);
  }
  return components_[component];
}

LineBuffer::ComponentLines& LineBuffer::StateOf(uint8_t component) {
  return const_cast<ComponentLines&>(std::as_const(*this).StateOf(component));
}

// Whole blocks, so that one can be stored at the right edge.
uint32_t LineBuffer::LineLengthFor(uint8_t component, uint32_t width) const {
  // Leaves at least MCUWidthOf samples beyond the width: 17 samples with an MCU width of 2 give
  // 26, cut to 24.
  return (width + owner_->ComponentOf(component)->MCUWidthOf() + 7) & ~7u;
}

void LineBuffer::BuildCommon() {
  components_.reserve(count_);  // row_start points into the elements
  for (auto c = static_cast<uint8_t>(components_.size()); c < count_; ++c) {
    const uint32_t width = CeilDiv(frame_width_, owner_->ComponentOf(c)->SubXOf());
    components_.push_back({LineList(EnvironOf(), LineLengthFor(c, width)), width});
    components_.back().row_start = &components_.back().lines.Head();
  }
}

void LineBuffer::Widen(uint8_t component, uint32_t width) {
  ComponentLines& state = StateOf(component);
  // Lines only grow, so samples already stored keep their place.
  if (width <= state.width) return;
  state.lines.Lengthen(LineLengthFor(component, width));
  state.width = width;
}

void LineBuffer::ResetToStartOfScan(Scan* scan) {
  // A null scan resets the whole frame. The lines stay in their lists; only the positions go back.
  for (uint8_t i = 0; i < (scan ? scan->ComponentsInScan() : count_); ++i) {
    ComponentLines& state = StateOf(scan ? scan->ComponentOf(i)->IndexOf() : i);
    state.row_start = &state.lines.Head();
    state.lines_passed = state.row_end = 0;
  }
}

bool LineBuffer::StartMCUQuantizerRow(Scan* scan) {
  bool more = true;
  for (uint8_t i = 0; i < scan->ComponentsInScan(); ++i) {
    const Component* component = scan->ComponentOf(i);
    ComponentLines& state = StateOf(component->IndexOf());
    const uint32_t start = state.row_end;
    uint32_t end = start + (scan->ComponentsInScan() == 1 ? 1 : 8 * component->MCUHeightOf());
    // Clips the row to the component: 30 image lines subsampled by 2 are 15. A frame height of 0
    // is not known yet and clips nothing.
    if (frame_height_ != 0) end = std::min(end, CeilDiv(frame_height_, component->SubYOf()));

    if (start < end) {
      // lines_passed still marks the top of the previous row, so the walk covers that row.
      // row_start is the address of a link, not a line, which lets Provide append where the list
      // ends.
      for (; *state.row_start && state.lines_passed < start; ++state.lines_passed) {
        state.row_start = &(*state.row_start)->next;
      }
      state.lines.Provide(*state.row_start, end - start);
    } else {
      more = false;
    }
    state.row_end = end;
  }
  return more;
}

void LineBuffer::StartMCUResidualRow() {
  Fail(ErrorUnsupportedFeature, "LineBuffer::StartMCUResidualRow",
       "residual coding not implemented (and not necessary) for line based processes");
}

void LineBuffer::CreateBuffer() {
  for (uint8_t c = 0; c < count_; ++c) LinesOf(c).Provide(*CurrentOf(c), frame_height_);
}

uint32_t LineBuffer::BufferedLines(const RectangleRequest* request) const {
  uint32_t lines = frame_height_;
  for (uint8_t c = 0; c < count_; ++c) {
    if (!request->includesComponent(c)) continue;
    // lines_passed is the top of the current row, so lines of the row still being worked on do not
    // count.
    lines = std::min(lines,
                     owner_->ComponentOf(c)->CompleteLines(StateOf(c).lines_passed, frame_height_));
  }
  return lines;
}

void LineBuffer::DefineRegion(int32_t bx, Line* line, const int32_t* block, uint8_t component) {
  const ComponentLines& state = StateOf(component);
  const uint32_t x = 8 * static_cast<uint32_t>(bx);
  // The cast turns a negative index into a huge one, so this test catches both ends.
  if (static_cast<uint32_t>(bx) >= state.lines.LengthOf() / 8) {
    Fail(ErrorOutOfRange, "LineBuffer::DefineRegion", "the block lies outside the line");
  }
  for (int y = 0; y < 8 && line; ++y, line = line->next) {
    int32_t* samples = line->data;
    std::copy_n(block + 8 * y, 8, samples + x);
    // Repeats the last real sample through the padding. With a width of 17 and a length of 24,
    // block 2 fills samples 16 to 23, then 17 to 23 are overwritten with sample 16.
    if (x + 8 >= state.width && state.width > 0) {
      std::fill(samples + state.width, samples + state.lines.LengthOf(), samples[state.width - 1]);
    }
  }
}

void LineBuffer::FetchRegion(int32_t bx, const Line* line, int32_t* block) {
  // Where the list ends early, the remaining rows of the block are left untouched, so the caller
  // has to clear it first.
  for (int y = 0; y < 8 && line; ++y, line = line->next) {
    std::copy_n(line->data + 8 * bx, 8, block + 8 * y);
  }
}

}  // namespace vorkel
