#include "vorkel/control/linebitmaprequester.hpp"

#include <cstring>

#include "tools/report.hpp"
#include "vorkel/colortrafo/colortrafo.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "control/linebitmaprequester";

// The view starts at the part's top left sample. The rest of the block is left as it was.
template <typename Sample>
void CopyToBlock(const RectAngle<int32_t>& part, const ImageBitMap& view, int32_t* block) {
  for (int32_t y = part.min_y; y <= part.max_y; ++y) {
    for (int32_t x = part.min_x; x <= part.max_x; ++x) {
      Sample sample;
      std::memcpy(&sample, view.AddressOf(x - part.min_x, y - part.min_y), sizeof(sample));
      block[(x & 7) + 8 * (y & 7)] = static_cast<int32_t>(sample) << kColorBits;
    }
  }
}

}  // namespace

LineBitmapRequester::LineBitmapRequester(Frame* frame) : LineBuffer(frame), BitmapRequester(frame) {
  for (uint8_t c = 0; c < kMaxComponents; ++c) lut_widths_[c] = frame->LutWidthOf(c);
}

void LineBitmapRequester::BuildCommon() {
  BitmapRequester::BuildCommon();
  LineBuffer::BuildCommon();
}

void LineBitmapRequester::PrepareForEncoding() {
  BuildCommon();
  BitmapRequester::PrepareForEncoding();
}

void LineBitmapRequester::PrepareForDecoding() {
  BuildCommon();
  BitmapRequester::PrepareForDecoding();
}

void LineBitmapRequester::PostImageHeight(uint32_t height) {
  LineBuffer::PostImageHeight(height);
  BitmapRequester::PostImageHeight(height);
}

void LineBitmapRequester::ResetToStartOfImage() {
  BitmapRequester::ResetToStartOfImage();
  encoded_lines_ = {};
}

bool LineBitmapRequester::isNextMCULineReady() const {
  for (uint8_t c = 0; c < depth_; ++c) {
    if (!hasMCURow(c, StateOf(c).lines_passed)) return false;
  }
  return true;
}

// The buffer may have been built for planes.
LineList& LineBitmapRequester::FullLinesOf(uint8_t component) {
  Widen(component, CeilDiv(WidthOf(Checked(component)), frame_->ComponentOf(component)->SubXOf()));
  return LinesOf(component);
}

Line* LineBitmapRequester::Start8Lines(uint8_t component) {
  LineList& lines = FullLinesOf(component);
  Line*& cell = cursors_[component].Reach(lines.Head(), encoded_lines_[component],
                                          [&](Line*& gap) { lines.Provide(gap); });
  // Lines that are there are kept as they are, however few: a plane may end within the row.
  if (!cell) lines.Provide(cell, 8);
  return lines.Provide(cell);
}

void LineBitmapRequester::StoreBlock(uint8_t component, int32_t bx, int32_t, const int32_t* block) {
  DefineRegion(bx, Start8Lines(component), block, component);
}

void LineBitmapRequester::FetchBlock(uint8_t component, int32_t bx, int32_t by, int32_t* block) {
  LineList& lines = FullLinesOf(component);
  std::fill_n(block, 64, 0);
  if (static_cast<uint32_t>(bx) >= lines.LengthOf() / 8) return;
  FetchRegion(bx, cursors_[component].Find(lines.Head(), 8 * by), block);
}

// No transformer is asked for when copying: it would be kept, and transform on the way back.
void LineBitmapRequester::EncodeBlockRow(const RectAngle<int32_t>& row) {
  if (subsampled_) return BitmapRequester::EncodeBlockRow(row);
  if (PixelTypeOf() != PixelTypeU8 && PixelTypeOf() != PixelTypeU16) {
    Fail(ErrorInvalidRequest, "LineBitmapRequester::EncodeRegion",
         "only 8-bit and 16-bit samples can be encoded");
  }
  PullSourceData(row, nullptr);
}

// Each component within its own width. Where a narrower one ends inside a block, the rest of the
// block still holds the samples of the piece to the left.
void LineBitmapRequester::TransformPiece(const Piece& piece, ColorTrafo* trafo) {
  if (trafo) return BitmapRequester::TransformPiece(piece, trafo);
  const auto copy = PixelTypeOf() == PixelTypeU8 ? CopyToBlock<uint8_t> : CopyToBlock<uint16_t>;
  for (uint8_t c = 0; c < depth_; ++c) {
    const RectAngle<int32_t> part = piece.rect.Intersected({0, 0, LastOf(WidthOf(c)), INT32_MAX});
    if (part.IsEmpty()) continue;
    ExtractBitmap(&views_.At(c), part, c);
    copy(part, views_.At(c), blocks_[c]);
  }
}

}  // namespace vorkel
