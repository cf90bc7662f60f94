#include "vorkel/control/bitmaprequester.hpp"

#include <cstring>

#include "tools/report.hpp"
#include "vorkel/codestream/rectanglerequest.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/colortrafo/colortrafo.hpp"
#include "vorkel/marker/frame.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "control/bitmaprequester";

int32_t LastOf(uint32_t count) {
  return static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX)) - 1;
}

}  // namespace

void BitmapRequester::Resamplers::ProvideUp(const Component& component, uint32_t width,
                                            uint32_t height, bool centered) {
  auto& slot = up[component.IndexOf()];
  if (slot) return;
  slot.reset(UpsamplerBase::CreateUpsampler(component.EnvironOf(), component.SubXOf(),
                                            component.SubYOf(), width, height, centered));
}

void BitmapRequester::Resamplers::ProvideDown(const Component& component, uint32_t width,
                                              uint32_t height, bool interpolate) {
  auto& slot = down[component.IndexOf()];
  if (slot) return;
  slot.reset(DownsamplerBase::CreateDownsampler(component.EnvironOf(), component.SubXOf(),
                                                component.SubYOf(), width, height, interpolate));
}

void BitmapRequester::Resamplers::PostImageHeight(uint32_t height) {
  for (uint8_t c = 0; c < kMaxComponents; ++c) {
    if (up[c]) up[c]->PostImageHeight(height);
    if (down[c]) down[c]->PostImageHeight(height);
  }
}

void BitmapRequester::Resamplers::RewindUp() {
  for (const auto& upsampler : up) {
    if (upsampler) upsampler->Rewind();
  }
}

void BitmapRequester::Resamplers::RewindDown() {
  for (const auto& downsampler : down) {
    if (downsampler) downsampler->Rewind();
  }
}

void BitmapRequester::PrepareForEncoding() {
  for (uint8_t c = 0; c < depth_; ++c) {
    const Component& component = *frame_->ComponentOf(c);
    if (!component.isSubsampled()) continue;
    resamplers_.ProvideDown(component, WidthOf(c), height_,
                            frame_->TablesOf()->isDownsamplingInterpolated());
    subsampled_ = true;
  }
  can_encode_ = true;
}

void BitmapRequester::PrepareForDecoding() {
  for (uint8_t c = 0; c < depth_; ++c) {
    const Component& component = *frame_->ComponentOf(c);
    if (!component.isSubsampled()) continue;
    resamplers_.ProvideUp(component, WidthOf(c), height_, frame_->TablesOf()->isChromaCentered());
    subsampled_ = true;
  }
  can_decode_ = true;
  read_ahead_valid_ = false;  // a scan is about to change the buffer
}

void BitmapRequester::PostImageHeight(uint32_t height) {
  BitmapCtrl::PostImageHeight(height);
  resamplers_.PostImageHeight(height);
  read_ahead_valid_ = false;
}

void BitmapRequester::RestartEncoding() {
  lines_done_ = 0;
  resamplers_.RewindDown();
}

void BitmapRequester::ResetToStartOfImage() {
  RestartEncoding();
  read_ahead_valid_ = false;
}

bool BitmapRequester::hasMCURow(uint8_t component, uint32_t row_start) const {
  const Component& subject = *frame_->ComponentOf(component);
  return isImageComplete() ||
         lines_done_ >= subject.SubYOf() * (row_start + 8 * subject.MCUHeightOf());
}

ColorTrafo* BitmapRequester::ColorTrafoOf(bool encoding, bool keep_coded) {
  constexpr const char* kObject = "BitmapRequester::ColorTrafoOf";
  ColorTrafo* trafo = frame_->TablesOf()->ColorTrafoOf(frame_, ResidualFrameOf(), PixelTypeOf(),
                                                       encoding, keep_coded);
  if (PixelTypeOf() != 0 && PixelTypeOf() != trafo->PixelTypeOf()) {
    Fail(ErrorInvalidRequest, kObject, "the pixel type differs from that of the first request");
  }
  if (encoding && !trafo->canEncode())
    Fail(ErrorInvalidRequest, kObject, "the image was first used for decoding");
  return trafo;
}

// Decoding.

void BitmapRequester::RequestUserDataForDecoding(BitMapHook* hook, RectAngle<int32_t>& region,
                                                 const RectangleRequest* request, bool alpha) {
  if (!can_decode_)
    Fail(ErrorNotDefined, "BitmapRequester::RequestUserDataForDecoding", kNotPrepared);
  ResetBitmaps();
  for (uint8_t c = 0; c < depth_; ++c) {
    if (request->includesComponent(c)) RequestUserData(hook, region, c, alpha);
  }
}

// The samples of a component that exist and that the client has memory for.
RectAngle<int32_t> BitmapRequester::WritablePartOf(const RectangleRequest* request,
                                                   uint8_t component) const {
  const ImageBitMap& bitmap = BitmapOf(component);
  if (!request->includesComponent(component) || !bitmap.base || bitmap.pixel_type == 0)
    return {0, 0, -1, -1};
  RectAngle<int32_t> all = {0, 0, LastOf(WidthOf(component)), INT32_MAX};
  SubsampledRegion(all, request);
  return all.Intersected({0, 0, LastOf(bitmap.width), LastOf(bitmap.height)});
}

void BitmapRequester::ReconstructRegion(const RectAngle<int32_t>& region,
                                        const RectangleRequest* request) {
  if (!can_decode_) Fail(ErrorNotDefined, "BitmapRequester::ReconstructRegion", kNotPrepared);
  ColorTrafo* trafo = ColorTrafoOf(false, !request->wantsColorTransform());
  RectAngle<int32_t> wanted = region;
  ClipToImage(wanted);
  SubsampledRegion(wanted, request);
  int32_t last_row = -1;
  for (uint8_t c = 0; c < depth_; ++c)
    last_row = std::max(last_row, WritablePartOf(request, c).max_y);
  wanted.max_y = std::min(wanted.max_y, last_row);

  // A request for the first pixel starts a new pass. One that fails leaves rows half defined.
  if (!std::exchange(read_ahead_valid_, false) || (wanted.min_x == 0 && wanted.min_y == 0))
    ForgetReadAhead();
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
    if (!request->includesComponent(c) || piece.rect.min_x > LastOf(WidthOf(c))) {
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

// Encoding.

void BitmapRequester::CropEncodingRegion(RectAngle<int32_t>& region, const RectangleRequest*) {
  ClipToImage(region);
  region.min_y = std::min(region.min_y, static_cast<int32_t>(lines_done_));
}

void BitmapRequester::RequestUserDataForEncoding(BitMapHook* hook, RectAngle<int32_t>& region,
                                                 bool alpha) {
  if (!can_encode_)
    Fail(ErrorNotDefined, "BitmapRequester::RequestUserDataForEncoding", kNotPrepared);
  ResetBitmaps();
  for (uint8_t c = 0; c < depth_; ++c) {
    region.max_x = LastOf(WidthOf(c));
    RequestUserData(hook, region, c, alpha);
    region.max_y = std::min(region.max_y, LastOf(BitmapOf(c).height));
    if (hasLDRImage()) region.max_y = std::min(region.max_y, LastOf(LDRBitmapOf(c).height));
  }
}

// The whole block rows of the region that are still missing.
RectAngle<int32_t> BitmapRequester::RowsToEncode(const RectAngle<int32_t>& region) const {
  constexpr const char* kObject = "BitmapRequester::EncodeRegion";
  RectAngle<int32_t> rows = {0, static_cast<int32_t>(lines_done_), -1,
                             std::min(region.max_y, kMaxDimension - 1)};
  if (region.min_x > 0 || region.min_y > rows.min_y) {
    Fail(ErrorInvalidRequest, kObject, "the region to be encoded leaves out pixels before it");
  }
  for (uint8_t c = 0; c < depth_; ++c) {
    rows.max_x = std::max(rows.max_x, LastOf(WidthOf(c)));
    for (const ImageBitMap* bitmap :
         {&BitmapOf(c), hasLDRImage() ? &LDRBitmapOf(c) : &BitmapOf(c)}) {
      if (!bitmap->base || bitmap->pixel_type == 0 || bitmap->width < WidthOf(c)) {
        Fail(ErrorInvalidRequest, kObject,
             "a bitmap to be encoded does not cover the width of the image");
      }
      rows.max_y = std::min(rows.max_y, LastOf(bitmap->height));
    }
  }
  rows.max_y =
      height_ != 0 && rows.max_y >= LastOf(height_) ? LastOf(height_) : ((rows.max_y + 1) & ~7) - 1;
  return rows;
}

void BitmapRequester::EncodeRegion(const RectAngle<int32_t>& region) {
  if (!can_encode_) Fail(ErrorNotDefined, "BitmapRequester::EncodeRegion", kNotPrepared);
  read_ahead_valid_ = false;
  ForEachBlockRow(RowsToEncode(region), [this](const RectAngle<int32_t>& row) {
    EncodeBlockRow(row);
    lines_done_ += 8;
  });
}

void BitmapRequester::EncodeBlockRow(const RectAngle<int32_t>& row) {
  PullSourceData(row, ColorTrafoOf(true, false));
}

void BitmapRequester::PullSourceData(const RectAngle<int32_t>& row, ColorTrafo* trafo) {
  for (const auto& downsampler : resamplers_.down) {
    if (downsampler) downsampler->SetBufferedRegion(row);
  }
  ForEachPiece(row, [&](const Piece& piece) {
    TransformPiece(piece, trafo);
    for (uint8_t c = 0; c < depth_; ++c) {
      if (piece.rect.min_x > LastOf(WidthOf(c))) continue;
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
  for (int32_t y = piece.rect.min_y; y <= piece.rect.max_y && last_column >= 0; ++y) {
    for (int32_t x = piece.rect.min_x; x <= piece.rect.max_x; ++x) {
      std::memcpy(view.AddressOf(x & 7, y & 7), bitmap.AddressOf(std::min(x, last_column), y),
                  view.bytes_per_pixel);
    }
  }
}

}  // namespace vorkel
