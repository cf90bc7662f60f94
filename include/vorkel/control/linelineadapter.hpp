#pragma once

#include "vorkel/control/lineadapter.hpp"
#include "vorkel/control/linebuffer.hpp"

namespace vorkel {

// A lossless level. It hands out the very lines that its scans work on; reading and writing share
// one position, and lines that no scan has reached are zeros.
class LineLineAdapter : public LineBuffer, public LineAdapter {
 public:
  Environ* EnvironOf() const { return LineAdapter::EnvironOf(); }

  explicit LineLineAdapter(Frame* frame)
      : LineBuffer(frame), LineAdapter(frame), cursors_(EnvironOf()) {}

  void BuildCommon();
  void PrepareForEncoding() override { BuildCommon(); }
  void PrepareForDecoding() override { BuildCommon(); }
  void PostImageHeight(uint32_t height) override;
  bool isLineBased() const override { return true; }

  Line* GetNextLine(uint8_t component) override { return LineLineAdapter::AllocateLine(component); }
  void ReleaseLine(Line*, uint8_t) override {}
  Line* AllocateLine(uint8_t component) override;
  void PushLine(Line*, uint8_t component) override { ++ChannelOf(component).pushed; }
  void DropLine(Line*, uint8_t) override {}

  void ResetToStartOfImage() override;
  bool isNextMCULineReady() const override;
  uint32_t BufferedLines(uint8_t component) const override;
  // Raises ErrorUnsupportedFeature: regions are served by the requester above.
  uint32_t BufferedLines(const RectangleRequest*) const override;
  int32_t DCOffsetOf() const override { return 0; }
  bool isLossless() const override { return true; }

 private:
  EnvVector<ListCursor<Line>> cursors_;
};

}  // namespace vorkel
