/*
 * Puts the line interface of a hierarchical level on top of block storage, so that callers see
 * only lines: those being written wait in a queue for each component, and those that were read go
 * back to that component's pool.
 */
#pragma once

#include "vorkel/control/blockbuffer.hpp"
#include "vorkel/control/lineadapter.hpp"

namespace vorkel {

// A DCT level. It transforms between its rows of blocks and lines, eight at a time.
class BlockLineAdapter : public BlockBuffer, public LineAdapter {
 public:
  // Names one base's accessor, as an unqualified call would be ambiguous between the two.
  Environ* EnvironOf() const { return LineAdapter::EnvironOf(); }

  explicit BlockLineAdapter(Frame* frame) : BlockBuffer(frame), LineAdapter(frame) {}

  void BuildCommon();
  void PrepareForEncoding() override;
  void PrepareForDecoding() override { BuildCommon(); }
  void PostImageHeight(uint32_t height) override;
  bool isLineBased() const override { return false; }

  Line* GetNextLine(uint8_t component) override;
  void ReleaseLine(Line* line, uint8_t component) override { FreeLine(line, component); }
  Line* AllocateLine(uint8_t component) override {
    // Queued before it is filled, so DropLine has to unlink the line as well, while ReleaseLine
    // only returns it to the pool.
    return ChannelOf(component).queue.Push(AllocLine(component));
  }
  void PushLine(Line* line, uint8_t component) override;
  void DropLine(Line* line, uint8_t component) override { Drop(line, component); }

  void ResetToStartOfImage() override;
  bool isNextMCULineReady() const override;
  uint32_t BufferedLines(uint8_t component) const override;
  // Raises ErrorUnsupportedFeature: regions are served by the requester above.
  uint32_t BufferedLines(const RectangleRequest*) const override;
  int32_t DCOffsetOf() const override;
  // A LineMerger with this level as its high pass hands the answer on, so differences keep their
  // fractional bits.
  bool isLossless() const override { return false; }

 private:
  void DecodeStripe(uint8_t component);
  void EncodeStripe(uint8_t component, uint32_t lines);
};

}  // namespace vorkel
