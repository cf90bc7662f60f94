// From the client's pixels to the blocks of a buffer.

#include <cstring>

#include "tools/report.hpp"
#include "vorkel/colortrafo/colortrafo.hpp"
#include "vorkel/control/bitmaprequester.hpp"
#include "vorkel/marker/lutgeometry.hpp"

namespace vorkel {

constexpr char kSource[] = "control/bitmaprequester";

// ClipToImage comes first, then the start is pulled back to the first row not yet encoded. With 16
// rows done, a region that begins at row 20 is moved to 16, because RowsToEncode refuses one that
// begins after the rows done.
void BitmapRequester::CropEncodingRegion(RectAngle<int32_t>& region, const RectangleRequest*) {
  ClipToImage(region);
  region.min_y = std::min(region.min_y, static_cast<int32_t>(lines_done_));
}

void BitmapRequester::RequestUserDataForEncoding(BitMapHook* hook, RectAngle<int32_t>& region,
                                                 bool alpha) {
  if (!can_encode_) {
    Fail(ErrorNotDefined, "BitmapRequester::RequestUserDataForEncoding", kNotPrepared);
  }
  ResetBitmaps();
  for (uint8_t c = 0; c < depth_; ++c) {
    // Components can differ in width, so the right edge is set anew for each one before its pixels
    // are requested.
    region.max_x = LastOf(WidthOf(c));
    RequestUserData(hook, region, c, alpha);
    // The region never grows again here, so a later component is asked for no rows beyond the end
    // of an earlier bitmap.
    region.max_y = std::min(region.max_y, LastOf(BitmapOf(c).height));
  }
}

// The whole block rows of the region that are still missing.
RectAngle<int32_t> BitmapRequester::RowsToEncode(const RectAngle<int32_t>& region) const {
  constexpr const char* kObject = "BitmapRequester::EncodeRegion";
  RectAngle<int32_t> rows = {0, static_cast<int32_t>(lines_done_), -1,
                             std::min(region.max_y, kMaxDimension - 1)};
  // Encoding goes strictly downwards from lines_done_. A region may overlap rows already done,
  // which are then not encoded again, but must not leave a gap.
  if (region.min_x > 0 || region.min_y > rows.min_y) {
    Fail(ErrorInvalidRequest, kObject, "the region to be encoded leaves out pixels before it");
  }
  for (uint8_t c = 0; c < depth_; ++c) {
    rows.max_x = std::max(rows.max_x, LastOf(WidthOf(c)));
    // Without an LDR image the same bitmap is listed twice, which merely repeats the check.
    for (const ImageBitMap* bitmap :
         {&BitmapOf(c), hasLDRImage() ? &LDRBitmapOf(c) : &BitmapOf(c)}) {
      if (!bitmap->base || bitmap->pixel_type == 0 || bitmap->width < WidthOf(c)) {
        Fail(ErrorInvalidRequest, kObject,
             "a bitmap to be encoded does not cover the width of the image");
      }
      rows.max_y = std::min(rows.max_y, LastOf(bitmap->height));
    }
  }
  // Only the last block row of the image may be incomplete. At a height of 20, bitmaps with 13
  // rows give 7 here, so rows 8 to 12 wait for a later call, while bitmaps with 20 rows give 19.
  // While the height is still 0, whole block rows alone are taken.
  rows.max_y =
      height_ != 0 && rows.max_y >= LastOf(height_) ? LastOf(height_) : ((rows.max_y + 1) & ~7) - 1;
  return rows;
}

void BitmapRequester::EncodeRegion(const RectAngle<int32_t>& region) {
  if (!can_encode_) Fail(ErrorNotDefined, "BitmapRequester::EncodeRegion", kNotPrepared);
  // The next ReconstructRegion will thus forget what it had read ahead before this encoding.
  read_ahead_valid_ = false;
  ForEachBlockRow(RowsToEncode(region), [this](const RectAngle<int32_t>& row) {
    EncodeBlockRow(row);
    // A short last row counts as eight too. At a height of 20 the count ends at 24, so that
    // another call finds no rows left.
    lines_done_ += 8;
  });
}

void BitmapRequester::EncodeBlockRow(const RectAngle<int32_t>& row) {
  PullSourceData(row, ColorTrafoOf(true, false));
}

// Downsamplers must know the row before DefineRegion hands them its blocks. The other components
// go straight to StoreBlock, and AdvanceQRows ends the row once all pieces are in.
void BitmapRequester::PullSourceData(const RectAngle<int32_t>& row, ColorTrafo* trafo) {
  for (const auto& downsampler : resamplers_.down) {
    if (downsampler) downsampler->SetBufferedRegion(row);
  }
  ForEachPiece(row, [&](const Piece& piece) {
    TransformPiece(piece, trafo);
    for (uint8_t c = 0; c < depth_; ++c) {
      // Transformed, every component holds the piece: it took part in the others' samples.
      if (!trafo && piece.rect.min_x > LastOf(WidthOf(c))) continue;
      if (resamplers_.down[c]) {
        resamplers_.down[c]->DefineRegion(piece.bx, piece.by, blocks_[c]);
      } else {
        StoreBlock(c, piece.bx, piece.by, blocks_[c]);
      }
    }
    EncodeResidual(piece, trafo);
  });
  AdvanceQRows();
}

void BitmapRequester::AdvanceQRows() {
  for (uint8_t c = 0; c < depth_; ++c) {
    const auto finish = [&] { FinishBlockRow(c); };
    if (resamplers_.down[c]) {
      // Blocks of a subsampled component are stored only here, as Drain hands them out, whereas
      // the other components have stored theirs already and need just the end of the row.
      Drain(
          *resamplers_.down[c],
          [&](int32_t bx, int32_t by, int32_t* block) { StoreBlock(c, bx, by, block); }, finish);
    } else {
      finish();
    }
  }
}

void BitmapRequester::TransformPiece(const Piece& piece, ColorTrafo* trafo) {
  ViewSource(piece);
  trafo->RGB2YCbCr(piece.rect, views_, blocks_);
}

void BitmapRequester::ViewSource(const Piece& piece) {
  for (uint8_t c = 0; c < depth_; ++c) {
    // The bitmap has no pixels to the right of the component's last column, so a piece that
    // reaches past it is viewed through a padded copy.
    if (piece.rect.max_x > LastOf(WidthOf(c))) {
      PadView(piece, c);
    } else {
      ExtractBitmap(&views_.At(c), piece.rect, c);
    }
  }
}

// A component that is narrower than the others is seen with its last column repeated.
void BitmapRequester::PadView(const Piece& piece, uint8_t component) {
  const ImageBitMap& bitmap = BitmapOf(component);
  const int32_t last_column = LastOf(WidthOf(component));
  ImageBitMap& view = views_.At(component);
  view.DefineBitMap(padded_[component].data(), bitmap.pixel_type, {0, 0, 7, 7});
  // If the last column is 9, a piece over columns 8 to 15 gets columns 8 and 9, then column 9 six
  // more times. A component of width zero has no column to repeat, and nothing is copied.
  for (int32_t y = piece.rect.min_y; y <= piece.rect.max_y && last_column >= 0; ++y) {
    for (int32_t x = piece.rect.min_x; x <= piece.rect.max_x; ++x) {
      std::memcpy(view.AddressOf(x & 7, y & 7), bitmap.AddressOf(std::min(x, last_column), y),
                  view.bytes_per_pixel);
    }
  }
}

}  // namespace vorkel
