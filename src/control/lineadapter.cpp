/*
 * Keeps, for each component of a frame, a pool of lines, a queue and the counts that tell how far
 * the level has been filled. BuildCommon has to run before a component is used, or ChannelOf
 * fails. The completeness tests compare the lines pushed with the component's height, which
 * PostImageHeight replaces once the real one is known.
 */
#include "vorkel/control/lineadapter.hpp"

#include <algorithm>
#include <utility>

#include "tools/report.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {

constexpr char kSource[] = "control/lineadapter";

// So that a filter can look one sample past the end.
constexpr uint32_t kSpareSamples = 2;

LineAdapter::LineAdapter(Frame* frame)
    : BufferCtrl(frame->EnvironOf()), level_(frame), channels_(frame->EnvironOf()) {}

void LineAdapter::BuildCommon() {
  // Starts at the channels already there, so a repeated call adds none twice. A width of 17
  // subsampled by 2 gives 9 samples, and lines of 16 + 2.
  for (uint8_t c = ChannelCountOf(); c < level_->DepthOf(); ++c) {
    const Component& component = *level_->ComponentOf(c);
    const uint32_t width = CeilDiv(level_->WidthOf(), component.SubXOf());
    channels_.push_back({LinePool(EnvironOf(), 8 * CeilDiv(width, 8) + kSpareSamples), width,
                         CeilDiv(level_->HeightOf(), component.SubYOf())});
  }
}

const LineAdapter::Channel& LineAdapter::ChannelOf(uint8_t component) const {
  if (component >= channels_.size()) Fail(ErrorNotDefined, "LineAdapter::ChannelOf", kNotPrepared);
  return channels_[component];
}

LineAdapter::Channel& LineAdapter::ChannelOf(uint8_t component) {
  return const_cast<Channel&>(std::as_const(*this).ChannelOf(component));
}

void LineAdapter::PostImageHeight(uint32_t height) {
  for (uint8_t c = 0; c < ChannelCountOf(); ++c) {
    channels_[c].height = CeilDiv(height, level_->ComponentOf(c)->SubYOf());
  }
}

void LineAdapter::Drop(Line* line, uint8_t component) {
  LineQueue& queue = ChannelOf(component).queue;
  // The queue is rebuilt without the line, in the same order, before the line is freed; otherwise
  // the queue would still lead to it.
  LineQueue kept;
  while (Line* next = queue.Pop()) {
    if (next != line) kept.Push(next);
  }
  queue = kept;
  FreeLine(line, component);
}

bool LineAdapter::isImageComplete() const {
  return std::ranges::all_of(
      channels_, [](const Channel& channel) { return channel.pushed >= channel.height; });
}

bool LineAdapter::hasMCURow(uint8_t component, uint32_t row_start) const {
  const Channel& channel = ChannelOf(component);
  return channel.pushed >= LinesUpToMCURow(component, row_start, channel.height);
}

uint32_t LineAdapter::LinesUpToMCURow(uint8_t component, uint32_t row_start, uint32_t limit) const {
  return std::min(row_start + 8 * level_->ComponentOf(component)->MCUHeightOf(), limit);
}

}  // namespace vorkel
