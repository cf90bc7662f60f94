/*
 * Gives line by line access to an image that is stored in blocks of eight by eight. When reading,
 * an empty queue triggers the decoding of the next eight lines; when writing, lines gather in the
 * queue until a stripe is full or the image ends, and are then transformed. Each component has its
 * own queue and its own counters, which also determine the block row. PrepareForEncoding must
 * precede PushLine, since it builds the transforms.
 */
#include "vorkel/control/blocklineadapter.hpp"

#include <algorithm>

#include "tools/report.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel {

constexpr char kSource[] = "control/blocklineadapter";

void BlockLineAdapter::BuildCommon() {
  BlockBuffer::BuildCommon();
  LineAdapter::BuildCommon();
}

void BlockLineAdapter::PrepareForEncoding() {
  BuildCommon();
  // Without a scan, the transforms of all components are built, which PushLine insists on.
  ResetToStartOfScan(nullptr);
}

void BlockLineAdapter::PostImageHeight(uint32_t height) {
  BlockBuffer::PostImageHeight(height);
  LineAdapter::PostImageHeight(height);
}

Line* BlockLineAdapter::GetNextLine(uint8_t component) {
  Channel& channel = ChannelOf(component);
  // The queue runs empty after each eight lines, so read is a multiple of 8 here and read / 8 is
  // the block row. It must not be advanced before the stripe is decoded.
  if (!channel.queue.Head()) DecodeStripe(component);
  ++channel.read;
  return channel.queue.Pop();
}

void BlockLineAdapter::DecodeStripe(uint8_t component) {
  Channel& channel = ChannelOf(component);
  for (int y = 0; y < 8; ++y) channel.queue.Push(AllocLine(component));
  // Whole blocks are written, so a width of 17 fills samples 0 to 23, and the lines need room for
  // that.
  for (uint32_t x = 0; x < channel.width; x += 8) {
    Block block;
    DecodeBlock(component, static_cast<int32_t>(x / 8), static_cast<int32_t>(channel.read / 8),
                block.data());
    const int32_t* row = block.data();
    for (Line& line : Chain(channel.queue.Head())) {
      // Copies one row of the block and moves on to the next, in step with the eight queued lines.
      std::copy_n(std::exchange(row, row + 8), 8, line.data + x);
    }
  }
}

void BlockLineAdapter::PushLine(Line*, uint8_t component) {
  Channel& channel = ChannelOf(component);
  // The line argument is not used. The work is done on the queue, so the line must already be in
  // it.
  if (!RowsOf(component).transform || !channel.queue.Head()) {
    Fail(ErrorNotDefined, "BlockLineAdapter::PushLine", kNotPrepared);
  }
  // Counts the lines in the current stripe, including this one. With a height of 19, the last line
  // comes at pushed = 18, which gives 3 and ends the stripe early.
  const uint32_t lines = channel.pushed % 8 + 1;
  if (lines == 8 || channel.pushed + 1 == channel.height) EncodeStripe(component, lines);
  // Advanced last, because EncodeStripe derives the block row from the old value: 18 / 8 is 2.
  ++channel.pushed;
}

// Beyond the edges, the last column and the last line are repeated.
void BlockLineAdapter::EncodeStripe(uint8_t component, uint32_t lines) {
  Channel& channel = ChannelOf(component);
  ComponentRows& rows = RowsOf(component);
  for (uint32_t left = 0; left < channel.width; left += 8) {
    Block block;
    const Line* line = channel.queue.Head();
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 8; ++x) {
        // At a width of 17, the block that starts at 16 takes sample 16 for all eight columns.
        block[8 * y + x] = line->data[std::min(left + x, channel.width - 1)];
      }
      // Stops at the last line of the stripe. With 3 lines, rows 2 to 7 of the block all read the
      // third.
      if (y + 1 < lines && line->next) line = line->next;
    }
    int32_t* coded =
        ProvideBlock(rows.quantized, FrameOf(), component, static_cast<int32_t>(left / 8),
                     static_cast<int32_t>(channel.pushed / 8));
    rows.transform->TransformBlock(block.data(), coded, LevelOf());
  }
  for (; lines > 0; --lines) FreeLine(channel.queue.Pop(), component);
}

void BlockLineAdapter::ResetToStartOfImage() {
  for (uint8_t c = 0; c < ChannelCountOf(); ++c) {
    Channel& channel = ChannelOf(c);
    // Lines of an unfinished stripe return to the pool, so that they cannot mix with the next
    // pass.
    channel.queue.GiveAllTo(channel.pool);
    channel.read = channel.pushed = 0;
  }
}

bool BlockLineAdapter::isNextMCULineReady() const {
  for (uint8_t c = 0; c < ChannelCountOf(); ++c) {
    if (!hasMCURow(c, RowsOf(c).row_start)) return false;
  }
  return true;
}

uint32_t BlockLineAdapter::BufferedLines(uint8_t component) const {
  return LinesUpToMCURow(component, RowsOf(component).row_start, FrameHeightOf());
}

uint32_t BlockLineAdapter::BufferedLines(const RectangleRequest*) const {
  // Requests by rectangle are refused here; progress is available per component only.
  Fail(ErrorUnsupportedFeature, "BlockLineAdapter::BufferedLines", nullptr);
}

int32_t BlockLineAdapter::DCOffsetOf() const {
  // The level is scaled like the samples: a level of 128 with 4 fractional bits gives 2048.
  return LevelOf() << FrameOf()->TablesOf()->FractionalColorBitsOf(FrameOf()->DepthOf(),
                                                                   FrameOf()->isDCTBased());
}

}  // namespace vorkel
