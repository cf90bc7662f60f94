// The residual and alpha images of JPEG XT.

#include "tools/report.hpp"
#include "vorkel/boxes/databox.hpp"
#include "vorkel/codestream/image.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/control/blockbitmaprequester.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/marker.hpp"

namespace vorkel {

// Creates the residual and alpha images that belong to an image, and parses their codestreams out
// of data boxes. ParseChildren looks for a child that still has a frame to offer; the parser of
// that child opens it on the first call and goes on through ContinueChild on later ones. The frame
// of the legacy image has to exist first, because StartChild compares the dimensions of the child
// with it. A residual frame gets a buffer built on the block buffer of this image.
constexpr char kSource[] = "codestream/image";

Image* Image::CreateResidualImage() {
  // A residual image cannot have a residual image of its own, but an alpha channel can have one.
  if (residual_ || residual_master_) {
    Fail(ErrorAlreadyDefined, "Image::CreateResidualImage", "there is a residual image already");
  }
  residual_ = MakeOwned<Image>(EnvironOf(), EnvironOf());
  residual_->residual_master_ = this;
  // For the residual image of an alpha channel this is the main image; for that of the main image
  // it is null.
  residual_->alpha_master_ = alpha_master_;
  return residual_.get();
}

Image* Image::CreateAlphaChannel() {
  if (alpha_ || isChild()) {
    Fail(ErrorAlreadyDefined, "Image::CreateAlphaChannel",
         "only the main image has an alpha channel, and only one");
  }
  alpha_ = MakeOwned<Image>(EnvironOf(), EnvironOf());
  alpha_->alpha_master_ = this;
  return alpha_.get();
}

// The buffer is made once; later calls return it and ignore their argument. A null argument fails
// the cast too, and so ends in the same error as a line-based buffer.
BufferCtrl* Image::CreateResidualBuffer(BufferCtrl* buffer) {
  if (!residual_buffer_) {
    auto* requester = dynamic_cast<BlockBitmapRequester*>(buffer);
    if (!requester) {
      Fail(ErrorInvalidRequest, "Image::CreateResidualBuffer",
           "Line based coding modes do not support residual coding");
    }
    residual_buffer_ = MakeOwned<ResidualBuffer>(EnvironOf(), requester);
  }
  return residual_buffer_.get();
}

// A child's tables answer with the box of the child itself, which is no child of its own.
Frame* Image::ParseChildren() {
  if (residual_master_) return nullptr;
  // A null frame means that this child has nothing more to parse, so the search goes on with the
  // alpha channel and at last with the residual image of the alpha channel.
  if (DataBox* box = TablesOf()->ResidualDataOf()) {
    if (Frame* frame = ParseResidualStream(box)) return frame;
  }
  if (alpha_master_) return nullptr;
  if (DataBox* box = TablesOf()->AlphaDataOf()) {
    if (Frame* frame = ParseAlphaChannel(box)) return frame;
  }
  DataBox* box = alpha_ ? alpha_->TablesOf()->ResidualDataOf() : nullptr;
  return box ? alpha_->ParseResidualStream(box) : nullptr;
}

void Image::RequireLegacyImage(const char* object) const {
  if (!frame_) {
    Fail(ErrorMalformedStream, object,
         "No image found in legacy codestream, table-definitions only do not qualify a valid JPEG "
         "image");
  }
}

// Only peeks at the word, so that ParseTrailer still finds it in the stream. An EOI marker or the
// end of the data gives null, which lets ParseChildren turn to the next child.
Frame* Image::ContinueChild(Image& child, ByteStream* stream) {
  const int32_t word = stream->PeekWord();
  return word != Marker::kEoi && word != EndOfStream && child.ParseTrailer(stream) ? current_
                                                                                   : nullptr;
}

// Reads the start of a child in the fixed order of a codestream: SOI, tables, frame header. The
// tables go into the child's own set and leave those of the legacy image alone.
Frame* Image::StartChild(Image& child, ByteStream* stream, const char* object,
                         const char* missing_soi) {
  if (stream->GetWord() != Marker::kSoi) Fail(ErrorMalformedStream, object, missing_soi);
  child.TablesOf()->ParseTables(stream, nullptr, false, false);
  Frame* frame = child.ParseFrameHeader(stream);
  // The working widths will not do: they differ with the point that each frame has reached.
  if (frame->MaxLutWidthOf() != frame_->MaxLutWidthOf() ||
      frame->HeightOf() != frame_->HeightOf()) {
    Fail(ErrorMalformedStream, object,
         "Malformed stream - residual image dimensions do not match the dimensions of the legacy "
         "image");
  }
  return frame;
}

Frame* Image::ParseResidualStream(DataBox* box) {
  constexpr const char* kObject = "Image::ParseResidualStream";
  RequireLegacyImage(kObject);
  // Once the child exists its header has been read and checked, so only the words after the last
  // scan are left to look at.
  if (residual_) return ContinueChild(*residual_, box->DecoderBufferOf());

  Frame* frame = StartChild(*CreateResidualImage(), box->DecoderBufferOf(), kObject,
                            "Residual codestream is invalid, SOI marker missing.");
  if (frame->DepthOf() != DepthOf()) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed stream - number of components differ between residual and legacy image");
  }
  frame_->ExtendImageBuffer(buffer_.get(), frame);
  // This refuses a line-based buffer, so a residual stream on top of a line-based coding mode ends
  // here.
  BufferCtrl* buffer = CreateResidualBuffer(buffer_.get());
  frame->SetImageBuffer(buffer);
  buffer->PrepareForDecoding();
  return frame;
}

Frame* Image::ParseAlphaChannel(DataBox* box) {
  constexpr const char* kObject = "Image::ParseAlphaChannel";
  RequireLegacyImage(kObject);
  if (alpha_) return ContinueChild(*alpha_, box->DecoderBufferOf());

  Frame* frame = StartChild(*CreateAlphaChannel(), box->DecoderBufferOf(), kObject,
                            "Alpha channel codestream is invalid, SOI marker missing.");
  // A single component is what lets the region code select component 0 for the alpha channel,
  // whatever components the client has asked for.
  if (frame->DepthOf() != 1) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed stream - the alpha channel may only consist of a single component");
  }
  return frame;
}

}  // namespace vorkel
