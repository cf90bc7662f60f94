#include "vorkel/control/linebitmaprequester.hpp"

#include <algorithm>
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

// The widest LUT, not the component's own: a narrower subsampled component takes part in every
// piece up to there, so resamplers of its own width would be given blocks beyond their lines. The
// two agree wherever every subsampled component is as wide as the widest.
uint32_t LineBitmapRequester::ResampledWidthOf(uint8_t) const {
  return *std::max_element(lut_widths_.begin(), lut_widths_.begin() + depth_);
}

// The buffer may have been built for planes. Where the components are transformed together, each
// holds the samples of the widest: the transformer reads all of them at every pixel.
LineList& LineBitmapRequester::FullLinesOf(uint8_t component) {
  const uint32_t width = subsampled_ ? ResampledWidthOf(component) : WidthOf(Checked(component));
  Widen(component, CeilDiv(width, frame_->ComponentOf(component)->SubXOf()));
  return LinesOf(component);
}

Line*& LineBitmapRequester::LinesAt(uint8_t component, ListCursor<Line>& cursor, uint32_t first) {
  LineList& lines = FullLinesOf(component);
  Line*& cell = cursor.Reach(lines.Head(), first, [&](Line*& gap) { lines.Provide(gap); });
  // Lines that are there are kept as they are, however few: a plane may end within the row.
  lines.ProvideAll(cell, 8);
  lines.Provide(cell);
  return cell;
}

Line* LineBitmapRequester::Start8Lines(uint8_t component) {
  return LinesAt(component, cursors_[Checked(component)], encoded_lines_[component]);
}

// Everything that a block row allocates, in the order in which storing it would: the downsamplers'
// lines, the lines of the others, then those of each block row that a downsampler gives out.
// Storing the row then changes nothing before it is whole, so that it can be made again after a
// refusal.
void LineBitmapRequester::ProvideBlockRow(const RectAngle<int32_t>& row) {
  for (const auto& downsampler : resamplers_.down) {
    if (downsampler) downsampler->SetBufferedRegion(row);
  }
  for (uint8_t c = 0; c < depth_; ++c) {
    if (!resamplers_.down[c]) Start8Lines(c);
  }
  for (uint8_t c = 0; c < depth_; ++c) {
    if (!resamplers_.down[c]) continue;
    RectAngle<int32_t> ready{};
    resamplers_.down[c]->GetCollectedBlocks(ready);
    for (int32_t by = ready.min_y; by <= ready.max_y; ++by) {
      LinesAt(c, ahead_[c], encoded_lines_[c] + 8 * static_cast<uint32_t>(by - ready.min_y));
    }
  }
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
  if (subsampled_) {
    ColorTrafo* trafo = ColorTrafoOf(true, false);
    ProvideBlockRow(row);
    return PullSourceData(row, trafo);
  }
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
