#pragma once

#include "vorkel/control/bitmaprequester.hpp"
#include "vorkel/control/linebuffer.hpp"

namespace vorkel {

// The buffer of a line-based frame. Each component is as wide as its LUT. Unless a component is
// subsampled, encoding copies the client's samples without any colour transformation.
class LineBitmapRequester : public LineBuffer, public BitmapRequester {
 public:
  Environ* EnvironOf() const { return BitmapRequester::EnvironOf(); }

  explicit LineBitmapRequester(Frame* frame);

  void BuildCommon();
  void PrepareForEncoding() override;
  void PrepareForDecoding() override;
  void PostImageHeight(uint32_t height) override;
  bool isLineBased() const override { return true; }
  uint32_t BufferedLines(const RectangleRequest* request) const override {
    return LineBuffer::BufferedLines(request);
  }
  bool isNextMCULineReady() const override;
  void ResetToStartOfImage() override;

  // The first line of the block row that is being encoded. Eight are made where the chain ends
  // there, all or none; lines that are there are taken as they are. And the step past the block
  // row.
  Line* Start8Lines(uint8_t component);
  void Next8Lines(uint8_t component) { encoded_lines_[Checked(component)] += 8; }

 private:
  void FetchBlock(uint8_t component, int32_t bx, int32_t by, int32_t* block) override;
  void StoreBlock(uint8_t component, int32_t bx, int32_t by, const int32_t* block) override;
  void FinishBlockRow(uint8_t component) override { Next8Lines(component); }
  uint32_t WidthOf(uint8_t component) const override { return lut_widths_[component]; }
  uint32_t ResampledWidthOf(uint8_t component) const override;
  void EncodeBlockRow(const RectAngle<int32_t>& row) override;
  void TransformPiece(const Piece& piece, ColorTrafo* trafo) override;

  LineList& FullLinesOf(uint8_t component);
  // The row of lines from this line on, made as Start8Lines makes it.
  Line*& LinesAt(uint8_t component, ListCursor<Line>& cursor, uint32_t first);
  void ProvideBlockRow(const RectAngle<int32_t>& row);

  std::array<uint32_t, kMaxComponents> lut_widths_{};
  std::array<uint32_t, kMaxComponents> encoded_lines_{};
  std::array<ListCursor<Line>, kMaxComponents> cursors_;
  std::array<ListCursor<Line>, kMaxComponents> ahead_;  // for ProvideBlockRow
};

}  // namespace vorkel
