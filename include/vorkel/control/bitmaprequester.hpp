#pragma once

#include <memory>

#include "vorkel/control/pieces.hpp"
#include "vorkel/upsampling/downsamplerbase.hpp"
#include "vorkel/upsampling/upsamplerbase.hpp"

namespace vorkel {

class ColorTrafo;
class Component;

// The way between the client's pixels and the 8x8 blocks of the components, through the colour
// transformer and the resamplers. Where the blocks are kept is up to the three kinds of requester.
//
// Any rectangle can be reconstructed at any time, as far as the client's bitmaps reach. Encoding
// goes from the top down in whole block rows; rows short of one are asked for again.
// Either raises ErrorNotDefined unless the buffer has been prepared for it.
class BitmapRequester : public BitmapCtrl {
 public:
  using BitmapCtrl::BitmapCtrl;

  void PrepareForEncoding() override;
  void PrepareForDecoding() override;
  void PostImageHeight(uint32_t height) override;
  void CropEncodingRegion(RectAngle<int32_t>& region, const RectangleRequest*) override;
  void RequestUserDataForEncoding(BitMapHook* hook, RectAngle<int32_t>& region,
                                  bool alpha) override;
  void RequestUserDataForDecoding(BitMapHook* hook, RectAngle<int32_t>& region,
                                  const RectangleRequest* request, bool alpha) override;
  void EncodeRegion(const RectAngle<int32_t>& region) override;
  void ReconstructRegion(const RectAngle<int32_t>& region,
                         const RectangleRequest* request) override;
  void ResetToStartOfImage() override;
  bool isImageComplete() const override { return lines_done_ >= height_; }

  // Raises ErrorInvalidRequest if the frame's transformer was built for another pixel type than the
  // client has now, or only for decoding.
  ColorTrafo* ColorTrafoOf(bool encoding, bool keep_coded);

 protected:
  // The resamplers of the components of one frame, where they are needed.
  struct Resamplers {
    Resamplers() = default;
    Resamplers(const Resamplers&) = delete;
    // Gives back the downsamplers, then the upsamplers, each in the order of the components.
    ~Resamplers();

    void ProvideUp(const Component& component, uint32_t width, uint32_t height, bool centered);
    void ProvideDown(const Component& component, uint32_t width, uint32_t height, bool interpolate);
    void PostImageHeight(uint32_t height);
    void RewindUp();
    void RewindDown();

    std::array<std::unique_ptr<UpsamplerBase>, kMaxComponents> up;
    std::array<std::unique_ptr<DownsamplerBase>, kMaxComponents> down;
  };

  // Blocks are numbered on the component's own grid. They are stored in order, and a row is
  // finished after its last; one that is fetched without having been stored is all zeros.
  virtual void FetchBlock(uint8_t component, int32_t bx, int32_t by, int32_t* block) = 0;
  virtual void StoreBlock(uint8_t component, int32_t bx, int32_t by, const int32_t* block) = 0;
  virtual void FinishBlockRow(uint8_t /*component*/) {}
  // In pixels.
  virtual uint32_t WidthOf(uint8_t /*component*/) const { return width_; }
  // The full-resolution width that a component's resamplers cover.
  virtual uint32_t ResampledWidthOf(uint8_t component) const { return WidthOf(component); }
  // Called when what has been read ahead may no longer be what the buffer holds.
  virtual void ForgetReadAhead() { resamplers_.RewindUp(); }

  // Decoding, a block row at a time. A requester with a residual adds it in the last three.
  void PullQData(const RectangleRequest* request, const RectAngle<int32_t>& row);
  void PushReconstructedData(const RectangleRequest* request, const RectAngle<int32_t>& row,
                             ColorTrafo* trafo);
  void ReconstructUnsampled(const RectangleRequest* request, const RectAngle<int32_t>& region,
                            ColorTrafo* trafo);
  virtual void PullRData(const RectangleRequest*, const RectAngle<int32_t>& /*row*/) {}
  virtual int32_t** FetchResiduals(const RectangleRequest*, const Piece&) { return nullptr; }
  virtual Frame* ResidualFrameOf() const { return nullptr; }

  // Encoding, a block row at a time.
  virtual void EncodeBlockRow(const RectAngle<int32_t>& row);
  void PullSourceData(const RectAngle<int32_t>& row, ColorTrafo* trafo);
  // Fills the blocks from the client's pixels; afterwards the views show those.
  virtual void TransformPiece(const Piece& piece, ColorTrafo* trafo);
  // Called for each piece once its blocks are stored or in the downsamplers.
  virtual void EncodeResidual(const Piece&, ColorTrafo*) {}
  void AdvanceQRows();
  void ViewSource(const Piece& piece);

  void RestartEncoding();
  // Whether the client has supplied the MCU row that starts at this line of the component.
  bool hasMCURow(uint8_t component, uint32_t row_start) const;

  // Gives the upsampler the rows that these pixels need, from fetch(bx, by, block). Rows stay in it
  // for later requests, so they are defined across the whole width.
  template <typename Fetch>
  static void Feed(UpsamplerBase& upsampler, RectAngle<int32_t> row, Fetch fetch) {
    row = {0, row.min_y & ~7, INT32_MAX - 1, row.max_y | 7};
    upsampler.SetBufferedImageRegion(row);
    for (int32_t by = row.min_y; by <= row.max_y; ++by) {
      for (int32_t bx = row.min_x; bx <= row.max_x; ++bx) {
        Block block;
        fetch(bx, by, block.data());
        upsampler.DefineRegion(bx, by, block.data());
      }
    }
  }

  // Takes what is ready out of the downsampler, for store(bx, by, block) and finish().
  template <typename Store, typename Finish>
  static void Drain(DownsamplerBase& downsampler, Store store, Finish finish) {
    RectAngle<int32_t> ready{};
    downsampler.GetCollectedBlocks(ready);
    for (int32_t by = ready.min_y; by <= ready.max_y; ++by) {
      for (int32_t bx = ready.min_x; bx <= ready.max_x; ++bx) {
        Block block;
        downsampler.DownsampleRegion(bx, by, block.data());
        store(bx, by, block.data());
      }
      downsampler.RemoveBlocks(static_cast<uint32_t>(by));
      finish();
    }
  }

  static int32_t LastOf(uint32_t count) {
    return static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX)) - 1;
  }

  Resamplers resamplers_;
  Blocks blocks_;
  Views views_;  // of the client's bitmaps, for one piece
  bool subsampled_ = false;
  bool can_encode_ = false, can_decode_ = false;

 private:
  void ReconstructPiece(const RectangleRequest* request, const Piece& piece, bool upsample,
                        ColorTrafo* trafo);
  RectAngle<int32_t> WritablePartOf(const RectangleRequest* request, uint8_t component) const;
  int32_t LastWholeRowOf(const RectangleRequest* request) const;
  RectAngle<int32_t> RowsToEncode(const RectAngle<int32_t>& region) const;
  void PadView(const Piece& piece, uint8_t component);

  uint32_t lines_done_ = 0;
  bool read_ahead_valid_ = false;
  std::array<std::array<uint16_t, 64>, kMaxComponents> padded_{};
};

}  // namespace vorkel
