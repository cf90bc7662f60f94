#pragma once

#include <cstdint>

#include "vorkel/tools/line.hpp"

namespace vorkel {

class Frame;
class RectangleRequest;
class Scan;

// The samples of a line-based frame: a chain of lines for each component, with a cursor on the row
// that a scan is working on. Lines are made on demand, hold 0 until written and serve every later
// scan. A component that BuildCommon has not set up raises ErrorNotDefined.
class LineBuffer : public JKeeper {
 public:
  explicit LineBuffer(Frame* frame);
  virtual ~LineBuffer();

  // Moves the scan's components to their next row; false when one of them has none left.
  virtual bool StartMCUQuantizerRow(Scan* scan);
  // Raises ErrorUnsupportedFeature.
  virtual void StartMCUResidualRow();
  // The full-resolution lines that are complete in all requested components.
  virtual uint32_t BufferedLines(const RectangleRequest* request) const;
  // Rewinds the scan's components; without a scan, all of them.
  virtual void ResetToStartOfScan(Scan* scan);
  virtual bool isLineBased() const { return true; }
  virtual void PostImageHeight(uint32_t height) { frame_height_ = height; }

  // Sets the components up. May be repeated.
  void BuildCommon();
  // Provides a whole image's lines for every component, from its current row on.
  void CreateBuffer();
  // Makes room for this many samples in the lines of a component, if it was built narrower.
  void Widen(uint8_t component, uint32_t width);

  // The first line of the current row (null where the chain ends), and the cell that holds it.
  Line* CurrentLineOf(uint8_t component) const { return *StateOf(component).row_start; }
  Line** CurrentOf(uint8_t component) { return StateOf(component).row_start; }
  LineList& LinesOf(uint8_t component) { return StateOf(component).lines; }

  // Copy an 8x8 block to and from block column `bx` of up to eight lines. Storing at the right
  // edge repeats the last sample to the end of the line.
  void DefineRegion(int32_t bx, Line* line, const int32_t* block, uint8_t component);
  static void FetchRegion(int32_t bx, const Line* line, int32_t* block);

 protected:
  struct ComponentLines {
    LineList lines;
    uint32_t width;
    Line** row_start = nullptr;
    uint32_t lines_passed = 0;  // in front of row_start
    uint32_t row_end = 0;       // lines up to the end of the current row
  };

  const ComponentLines& StateOf(uint8_t component) const;
  ComponentLines& StateOf(uint8_t component);
  // 0 while unknown.
  uint32_t FrameHeightOf() const { return frame_height_; }

 private:
  uint32_t LineLengthFor(uint8_t component, uint32_t width) const;

  Frame* owner_;
  uint32_t frame_width_;
  uint32_t frame_height_;
  uint8_t count_;
  EnvVector<ComponentLines> components_;
};

}  // namespace vorkel
