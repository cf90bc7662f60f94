// From the blocks of a buffer to the client's pixels.

#include "tools/report.hpp"
#include "vorkel/codestream/rectanglerequest.hpp"
#include "vorkel/colortrafo/colortrafo.hpp"
#include "vorkel/control/bitmaprequester.hpp"

namespace vorkel {

constexpr char kSource[] = "control/bitmaprequester";

void BitmapRequester::RequestUserDataForDecoding(BitMapHook* hook, RectAngle<int32_t>& region,
                                                 const RectangleRequest* request, bool alpha) {
  if (!can_decode_) {
    Fail(ErrorNotDefined, "BitmapRequester::RequestUserDataForDecoding", kNotPrepared);
  }
  ResetBitmaps();
  for (uint8_t c = 0; c < depth_; ++c) {
    if (request->includesComponent(c)) RequestUserData(hook, region, c, alpha);
  }
}

// The samples of a component that exist and that the client has memory for.
RectAngle<int32_t> BitmapRequester::WritablePartOf(const RectangleRequest* request,
                                                   uint8_t component) const {
  const ImageBitMap& bitmap = BitmapOf(component);
  if (!request->includesComponent(component) || !bitmap.base || bitmap.pixel_type == 0) {
    return {0, 0, -1, -1};
  }
  RectAngle<int32_t> all = {0, 0, LastOf(WidthOf(component)), INT32_MAX};
  SubsampledRegion(all, request);
  return all.Intersected({0, 0, LastOf(bitmap.width), LastOf(bitmap.height)});
}

// The last row of the last block row that every bitmap holds whole. A bitmap that reaches the last
// row of the image, or has fewer than eight rows, sets no limit.
int32_t BitmapRequester::LastWholeRowOf(const RectangleRequest* request) const {
  int32_t last = INT32_MAX;
  for (uint8_t c = 0; c < depth_; ++c) {
    const ImageBitMap& bitmap = BitmapOf(c);
    if (!request->includesComponent(c) || !bitmap.base || bitmap.pixel_type == 0) continue;
    RectAngle<int32_t> image = {0, 0, 0, height_ != 0 ? LastOf(height_) : INT32_MAX};
    SubsampledRegion(image, request);
    const int64_t rows = bitmap.height;
    if (rows > image.max_y || rows < 8) continue;
    last = std::min(last, static_cast<int32_t>(rows & ~7) - 1);
  }
  return last;
}

void BitmapRequester::ReconstructRegion(const RectAngle<int32_t>& region,
                                        const RectangleRequest* request) {
  if (!can_decode_) Fail(ErrorNotDefined, "BitmapRequester::ReconstructRegion", kNotPrepared);
  ColorTrafo* trafo = ColorTrafoOf(false, !request->wantsColorTransform());
  RectAngle<int32_t> wanted = region;
  ClipToImage(wanted);
  SubsampledRegion(wanted, request);
  int32_t last_row = -1;
  for (uint8_t c = 0; c < depth_; ++c) {
    last_row = std::max(last_row, WritablePartOf(request, c).max_y);
  }
  wanted.max_y = std::min({wanted.max_y, last_row, LastWholeRowOf(request)});

  // A request for the first pixel starts a new pass. One that fails leaves rows half defined.
  if (!std::exchange(read_ahead_valid_, false) || (wanted.min_x == 0 && wanted.min_y == 0)) {
    ForgetReadAhead();
  }
  if (subsampled_ && request->wantsUpsampling()) {
    ForEachBlockRow(wanted, [&](const RectAngle<int32_t>& row) {
      PullQData(request, row);
      PullRData(request, row);
      PushReconstructedData(request, row, trafo);
    });
  } else {
    ReconstructUnsampled(request, wanted, trafo);
  }
  read_ahead_valid_ = true;
}

void BitmapRequester::PullQData(const RectangleRequest* request, const RectAngle<int32_t>& row) {
  for (uint8_t c = 0; c < depth_; ++c) {
    if (!resamplers_.up[c] || !request->includesComponent(c)) continue;
    Feed(*resamplers_.up[c], row,
         [&](int32_t bx, int32_t by, int32_t* block) { FetchBlock(c, bx, by, block); });
  }
}

void BitmapRequester::PushReconstructedData(const RectangleRequest* request,
                                            const RectAngle<int32_t>& row, ColorTrafo* trafo) {
  ForEachPiece(row, [&](const Piece& piece) { ReconstructPiece(request, piece, true, trafo); });
}

void BitmapRequester::ReconstructUnsampled(const RectangleRequest* request,
                                           const RectAngle<int32_t>& region, ColorTrafo* trafo) {
  ForEachPiece(region, [&](const Piece& piece) { ReconstructPiece(request, piece, false, trafo); });
}

void BitmapRequester::ReconstructPiece(const RectangleRequest* request, const Piece& piece,
                                       bool upsample, ColorTrafo* trafo) {
  std::array<RectAngle<int32_t>, kMaxComponents> parts{};
  for (uint8_t c = 0; c < depth_; ++c) {
    parts[c] = piece.rect.Intersected(WritablePartOf(request, c));
    // Upsampled, every component holds the piece, as encoding stored it for the transformer.
    if (!request->includesComponent(c) || (!upsample && piece.rect.min_x > LastOf(WidthOf(c)))) {
      blocks_.At(c).fill(0);
    } else if (upsample && resamplers_.up[c]) {
      resamplers_.up[c]->UpsampleRegion(piece.rect, blocks_[c]);
    } else {
      FetchBlock(c, piece.bx, piece.by, blocks_[c]);
    }
  }
  int32_t** residuals = FetchResiduals(request, piece);

  // One call for all components, unless their bitmaps end at different places within the piece.
  for (uint8_t first = 0; first < depth_; ++first) {
    const RectAngle<int32_t> part = parts[first];
    if (part.IsEmpty()) continue;
    for (uint8_t c = 0; c < depth_; ++c) {
      views_.At(c) = {};
      if (parts[c] != part) continue;
      ExtractBitmap(&views_.At(c), part, c);
      parts[c].max_x = -1;
    }
    trafo->YCbCr2RGB(part, views_, blocks_, residuals);
  }
}

}  // namespace vorkel
