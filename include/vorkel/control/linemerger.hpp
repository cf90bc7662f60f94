#pragma once

#include "vorkel/control/lineadapter.hpp"

namespace vorkel {

// Joins the pyramid below (the low pass) and the differences of a frame (the high pass) into that
// frame's level. Both are borrowed.
//
// Reading gives the expanded low pass plus the differences. Written lines are reduced into the low
// pass and kept until GenerateDifferentialImage, which needs the low pass as it has been coded.
class LineMerger : public LineAdapter {
 public:
  LineMerger(Frame* frame, LineAdapter* low, LineAdapter* high, bool expand_h, bool expand_v);

  void BuildCommon();
  void PrepareForEncoding() override { Prepare(&LineAdapter::PrepareForEncoding); }
  void PrepareForDecoding() override { Prepare(&LineAdapter::PrepareForDecoding); }
  void PostImageHeight(uint32_t height) override;
  bool isLineBased() const override { return true; }
  LineAdapter* LowPassOf() const override { return low_; }
  LineAdapter* HighPassOf() const override { return high_; }

  Line* GetNextLine(uint8_t component) override;
  void ReleaseLine(Line* line, uint8_t component) override { FreeLine(line, component); }
  Line* AllocateLine(uint8_t component) override;
  void PushLine(Line* line, uint8_t component) override;
  void DropLine(Line* line, uint8_t component) override { Drop(line, component); }

  void ResetToStartOfImage() override;
  bool isImageComplete() const override { return low_->isImageComplete(); }
  bool isNextMCULineReady() const override { return low_->isNextMCULineReady(); }
  uint32_t BufferedLines(uint8_t component) const override {
    return high_->BufferedLines(component);
  }
  int32_t DCOffsetOf() const override { return 0; }
  bool isLossless() const override { return high_->isLossless(); }

  bool isHorizontallyExpanding() const { return expand_h_; }
  bool isVerticallyExpanding() const { return expand_v_; }

  // Pushes into the high pass what the low pass misses of the lines that were written.
  void GenerateDifferentialImage();

 private:
  struct Filter {
    // Reading: the newest line of the low pass, and the mean of it and the one before.
    Line* top = nullptr;
    Line* between = nullptr;
    // Writing: the last odd and the last even line, both still in the queue; the line of the low
    // pass being made, and the line of the level below that it is being reduced into.
    const Line* odd = nullptr;
    const Line* even = nullptr;
    Line* pending = nullptr;
    Line* reduced = nullptr;
    bool restarted = true;  // the next line written replaces all that were kept
  };

  void Prepare(void (LineAdapter::*prepare)());
  Filter& FilterOf(uint8_t component);
  Line* GetNextLowpassLine(uint8_t component);
  const Line* GetNextExpandedLowPassLine(uint8_t component);
  void PushReduced(const Line* line, uint8_t component);

  LineAdapter* low_;
  LineAdapter* high_;
  bool expand_h_, expand_v_;
  EnvVector<Filter> filters_;
};

}  // namespace vorkel
