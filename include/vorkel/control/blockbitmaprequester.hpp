#pragma once

#include "vorkel/control/bitmaprequester.hpp"
#include "vorkel/control/blockbuffer.hpp"
#include "vorkel/dct/deringer.hpp"

namespace vorkel {

class ResidualBlockHelper;

// The buffer of a DCT frame, and of the residual that JPEG XT merges into it.
class BlockBitmapRequester : public BlockBuffer, public BitmapRequester {
 public:
  Environ* EnvironOf() const { return BitmapRequester::EnvironOf(); }

  explicit BlockBitmapRequester(Frame* frame) : BlockBuffer(frame), BitmapRequester(frame) {}

  void BuildCommon();
  void PrepareForEncoding() override;
  void PrepareForDecoding() override;
  void PostImageHeight(uint32_t height) override;
  bool isLineBased() const override { return false; }
  uint32_t BufferedLines(const RectangleRequest* request) const override {
    return BlockBuffer::BufferedLines(request);
  }
  bool isNextMCULineReady() const override;
  void ResetToStartOfImage() override;

  // Adds the residual that this borrowed helper codes.
  void SetBlockHelper(ResidualBlockHelper* helper);

 private:
  void PrepareResidual();

  void FetchBlock(uint8_t component, int32_t bx, int32_t by, int32_t* block) override {
    DecodeBlock(component, bx, by, block);
  }
  void ForgetReadAhead() override;
  void PullRData(const RectangleRequest* request, const RectAngle<int32_t>& row) override;
  int32_t** FetchResiduals(const RectangleRequest* request, const Piece& piece) override;
  Frame* ResidualFrameOf() const override;
  void DecodeResidual(uint8_t component, int32_t bx, int32_t by, int32_t* block);

  void EncodeBlockRow(const RectAngle<int32_t>& row) override;
  void TransformPiece(const Piece& piece, ColorTrafo* trafo) override;
  void StoreBlock(uint8_t component, int32_t bx, int32_t by, const int32_t* block) override;
  void LoopBack(uint8_t component, int32_t bx, int32_t by, const int32_t* block);
  void EncodeResidual(const Piece& piece, ColorTrafo* trafo) override;
  void EncodeUnsampled(const Piece& piece, ColorTrafo* trafo);
  void AdvanceRRows(ColorTrafo* trafo);
  void EncodeDelayedResidual(const Piece& piece, ColorTrafo* trafo);
  void StoreResidual(uint8_t component, int32_t bx, int32_t by, const int32_t* block,
                     const int32_t* base);

  ResidualBlockHelper* helper_ = nullptr;
  Resamplers residual_resamplers_;
  // With subsampling, the encoder can take the residual of a row only when the base image has come
  // back through its upsamplers. Until then the client's pixels wait in downsamplers of factor 1.
  Resamplers loop_;
  Blocks base_, residuals_;

  std::array<std::unique_ptr<DeRinger>, kMaxComponents> deringers_;
  bool open_loop_ = false;  // the residual is taken against the base image before it is quantised
  bool optimize_ = false;
};

// The residual rows of such a buffer, as the residual frame sees them: as its own.
class ResidualBuffer : public BlockCtrl, public BufferCtrl {
 public:
  Environ* EnvironOf() const { return BufferCtrl::EnvironOf(); }

  explicit ResidualBuffer(BlockBitmapRequester* requester)
      : BlockCtrl(requester->EnvironOf()),
        BufferCtrl(requester->EnvironOf()),
        requester_(requester) {}

  QuantizedRow* CurrentQuantizedRow(uint8_t component) override {
    return requester_->CurrentResidualRow(component);
  }
  bool StartMCUQuantizerRow(Scan* scan) override { return requester_->StartMCUResidualRow(scan); }
  void ResetToStartOfScan(Scan* scan) override { requester_->ResetToStartOfScan(scan); }
  bool isLineBased() const override { return false; }
  void PrepareForEncoding() override { requester_->PrepareForEncoding(); }
  void PrepareForDecoding() override { requester_->PrepareForDecoding(); }
  void PostImageHeight(uint32_t height) override { requester_->PostImageHeight(height); }

 private:
  BlockBitmapRequester* requester_;
};

}  // namespace vorkel
