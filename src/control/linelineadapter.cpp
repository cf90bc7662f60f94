/*
 * Serves a frame's line buffer through the line interface of the hierarchy. BuildCommon sets up
 * both bases and one cursor per component, after which AllocateLine hands out the buffer's own
 * lines from the top down.
 */
#include "vorkel/control/linelineadapter.hpp"

#include "tools/report.hpp"

namespace vorkel {

constexpr char kSource[] = "control/linelineadapter";

void LineLineAdapter::BuildCommon() {
  LineBuffer::BuildCommon();
  LineAdapter::BuildCommon();
  cursors_.resize(ChannelCountOf());
}

void LineLineAdapter::PostImageHeight(uint32_t height) {
  LineBuffer::PostImageHeight(height);
  LineAdapter::PostImageHeight(height);
}

Line* LineLineAdapter::AllocateLine(uint8_t component) {
  Channel& channel = ChannelOf(component);
  Widen(component, channel.width);
  const auto provide = [&lines = LinesOf(component)](Line*& cell) { return lines.Provide(cell); };
  Line* line =
      provide(cursors_.at(component).Reach(LinesOf(component).Head(), channel.read, provide));
  // Counted only once the line exists, so that after a failed allocation the next call asks for
  // the same line.
  ++channel.read;
  return line;
}

void LineLineAdapter::ResetToStartOfImage() {
  // Only the counts go back; the lines stay in the buffer, and AllocateLine hands them out again.
  for (uint8_t c = 0; c < ChannelCountOf(); ++c) ChannelOf(c).read = ChannelOf(c).pushed = 0;
}

bool LineLineAdapter::isNextMCULineReady() const {
  for (uint8_t c = 0; c < ChannelCountOf(); ++c) {
    if (!hasMCURow(c, StateOf(c).lines_passed)) return false;
  }
  return true;
}

uint32_t LineLineAdapter::BufferedLines(uint8_t component) const {
  return LinesUpToMCURow(component, StateOf(component).lines_passed, FrameHeightOf());
}

uint32_t LineLineAdapter::BufferedLines(const RectangleRequest*) const {
  Fail(ErrorUnsupportedFeature, "LineLineAdapter::BufferedLines", nullptr);
}

}  // namespace vorkel
