#pragma once

#include <cstdint>

#include "vorkel/control/bufferctrl.hpp"
#include "vorkel/tools/linepool.hpp"

namespace vorkel {

class Frame;

// One level of a hierarchical image, as a source and a sink of whole lines from the top down.
//
// A reader takes a line with GetNextLine and gives it back with ReleaseLine. A writer takes one
// with AllocateLine, fills it and commits it with PushLine, or gives it back with DropLine. Lines
// belong to the adapter. A component that BuildCommon has not set up raises ErrorNotDefined.
class LineAdapter : public BufferCtrl {
 public:
  explicit LineAdapter(Frame* frame);

  void PostImageHeight(uint32_t height) override;
  // The two sides of a LineMerger.
  virtual LineAdapter* LowPassOf() const { return nullptr; }
  virtual LineAdapter* HighPassOf() const { return nullptr; }

  virtual Line* GetNextLine(uint8_t component) = 0;
  virtual void ReleaseLine(Line* line, uint8_t component) = 0;
  virtual Line* AllocateLine(uint8_t component) = 0;
  virtual void PushLine(Line* line, uint8_t component) = 0;
  virtual void DropLine(Line* line, uint8_t component) = 0;

  virtual void ResetToStartOfImage() = 0;
  virtual bool isImageComplete() const;
  virtual bool isNextMCULineReady() const = 0;
  virtual uint32_t BufferedLines(uint8_t component) const = 0;
  // What stands for a difference of 0 in its lines.
  virtual int32_t DCOffsetOf() const = 0;
  // Whether its differences are taken without the fractional bits.
  virtual bool isLossless() const = 0;

  // Sets the components up. May be repeated.
  void BuildCommon();
  Frame* FrameOf() const { return level_; }
  // In samples of the component.
  uint32_t WidthOf(uint8_t component) const { return ChannelOf(component).width; }

  // The adapter's own stock of lines, which have room for whole blocks.
  Line* AllocLine(uint8_t component) { return ChannelOf(component).pool.Take(); }
  void FreeLine(Line* line, uint8_t component) { ChannelOf(component).pool.Give(line); }

 protected:
  struct Channel {
    LinePool pool;
    uint32_t width;
    uint32_t height;  // 0 while unknown
    uint32_t pushed = 0;
    uint32_t read = 0;
    LineQueue queue{};
  };

  uint8_t ChannelCountOf() const { return static_cast<uint8_t>(channels_.size()); }
  const Channel& ChannelOf(uint8_t component) const;
  Channel& ChannelOf(uint8_t component);

  // For a scan whose MCU row starts at this line of the component.
  bool hasMCURow(uint8_t component, uint32_t row_start) const;
  uint32_t LinesUpToMCURow(uint8_t component, uint32_t row_start, uint32_t limit) const;
  // Takes a line out of the queue, and frees it.
  void Drop(Line* line, uint8_t component);

 private:
  Frame* level_;
  EnvVector<Channel> channels_;
};

}  // namespace vorkel
