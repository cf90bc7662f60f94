#pragma once

#include <array>
#include <memory>

#include "vorkel/control/blockrow.hpp"
#include "vorkel/dct/dct.hpp"
#include "vorkel/tools/ownedlist.hpp"

namespace vorkel {

class Component;
class Frame;
class RectangleRequest;
class Scan;

// How a block-based scan coder reaches its rows of blocks.
class BlockCtrl : public JKeeper {
 public:
  explicit BlockCtrl(Environ* env) : JKeeper(env) {}
  virtual ~BlockCtrl() = default;

  // The first row of the current MCU row; null before one has been started.
  virtual QuantizedRow* CurrentQuantizedRow(uint8_t component) = 0;
  // Moves the scan's components to their next MCU row; false when one of them has none left.
  virtual bool StartMCUQuantizerRow(Scan* scan) = 0;
  virtual void ResetToStartOfScan(Scan* scan) = 0;
};

// The coefficients of a DCT frame and of its residual, and the transform of each component. Rows
// are made on demand and serve every later scan. A component that BuildCommon has not set up raises
// ErrorNotDefined.
class BlockBuffer : public BlockCtrl {
 public:
  explicit BlockBuffer(Frame* frame);
  // Gives back the transforms of all components, then the rows.
  ~BlockBuffer() override;

  // Sets the components up. May be repeated.
  void BuildCommon();

  QuantizedRow* CurrentQuantizedRow(uint8_t component) override {
    return RowsOf(component).quantized.CurrentOf();
  }
  bool StartMCUQuantizerRow(Scan* scan) override {
    return StartMCURow(scan, &ComponentRows::quantized);
  }
  // Also builds the transforms. Without a scan, for all components.
  void ResetToStartOfScan(Scan* scan) override;

  QuantizedRow* CurrentResidualRow(uint8_t component) {
    return RowsOf(component).residual.CurrentOf();
  }
  virtual bool StartMCUResidualRow(Scan* scan) {
    return StartMCURow(scan, &ComponentRows::residual);
  }
  // The full-resolution lines that are complete in all requested components.
  virtual uint32_t BufferedLines(const RectangleRequest* request) const;
  virtual bool isLineBased() const { return false; }
  virtual void PostImageHeight(uint32_t height) { frame_height_ = height; }

  // The row in a link cell, made if need be for this component of this frame.
  QuantizedRow* BuildImageRow(QuantizedRow** cell, const Frame* frame, int component);

 protected:
  struct Rows {
    QuantizedRow* CurrentOf() const { return current ? *current : nullptr; }

    OwnedList<QuantizedRow> list;
    QuantizedRow** current = nullptr;  // the cell where the scan's MCU row starts
    ListCursor<QuantizedRow> cursor;   // for all other access
  };

  struct ComponentRows {
    Rows quantized, residual;
    std::unique_ptr<DCT> transform;
    uint32_t row_start = 0, row_end = 0;  // the lines of the scan's MCU row
  };

  const ComponentRows& RowsOf(uint8_t component) const;
  ComponentRows& RowsOf(uint8_t component);

  // Null if its row is not there yet.
  static const int32_t* FindBlock(Rows& rows, int32_t bx, int32_t by);
  int32_t* ProvideBlock(Rows& rows, const Frame* frame, uint8_t component, int32_t bx, int32_t by);
  // The samples of a block; zeros if its row or the transform is not there yet.
  void DecodeBlock(uint8_t component, int32_t bx, int32_t by, int32_t* samples);
  // The level of the samples, without their fractional bits.
  int32_t LevelOf() const;
  uint32_t FrameWidthOf() const { return frame_width_; }
  uint32_t FrameHeightOf() const { return frame_height_; }

 private:
  QuantizedRow* ProvideRow(QuantizedRow*& cell, const Component& component);
  bool StartMCURow(Scan* scan, Rows ComponentRows::*kind);

  Frame* owner_;
  uint32_t frame_width_, frame_height_;
  uint8_t count_;
  EnvVector<ComponentRows> components_;
};

}  // namespace vorkel
