#include "vorkel/control/linebitmaprequester.hpp"

#include "tools/report.hpp"
#include "vorkel/colortrafo/trivialtrafo.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "control/linebitmaprequester";

template <typename Sample>
void CopyToBlock(Environ* env, const Piece& piece, const ImageBitMap* view, int32_t* block) {
  TrivialTrafo<int32_t, Sample, 1>(env, 0, 0).RGB2RGB(piece.rect, &view, &block);
  for (int i = 0; i < 64; ++i) block[i] <<= kColorBits;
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
  lines.Provide(cell, 8);
  return cell;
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

void LineBitmapRequester::TransformPiece(const Piece& piece, ColorTrafo* trafo) {
  if (trafo) return BitmapRequester::TransformPiece(piece, trafo);
  ViewSource(piece);
  const auto copy = PixelTypeOf() == PixelTypeU8 ? CopyToBlock<uint8_t> : CopyToBlock<uint16_t>;
  for (uint8_t c = 0; c < depth_; ++c) copy(EnvironOf(), piece, views_[c], blocks_[c]);
}

}  // namespace vorkel
