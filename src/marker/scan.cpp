// A scan's header, and its dealings with its coder.

#include "vorkel/marker/scan.hpp"

#include "tools/report.hpp"
#include "vorkel/codestream/jpeglsscan.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/control/bufferctrl.hpp"
#include "vorkel/marker/actable.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/huffmantable.hpp"
#include "vorkel/marker/marker.hpp"

namespace vorkel {

constexpr char kSource[] = "marker/scan";

Scan::Scan(Frame* frame) : JKeeper(frame->EnvironOf()), frame_(frame) {}

// In this order, which a client's memory hook can see.
Scan::~Scan() {
  coder_.reset();
  huffman_.reset();
  conditioning_.reset();
}

// Only the direct successor is renumbered, so scans have to be tagged on in order. The number
// selects the component in ParseMarker and is passed on in the table look-ups.
void Scan::TagOn(Scan* next) {
  next_ = next;
  if (next) next->number_ = number_ + 1;
}

Scan::Position& Scan::PositionOf(uint8_t position) {
  if (position >= kMaxComponents) {
    Fail(ErrorOutOfRange, "Scan::PositionOf", "a scan has at most four components");
  }
  return positions_[position];
}

Component* Scan::ComponentOf(uint8_t position) {
  Position& entry = PositionOf(position);
  // Looked up by id on first use and kept from then on.
  if (!entry.component) entry.component = frame_->FindComponent(entry.id);
  return entry.component;
}

Thresholds* Scan::FindThresholds() const { return frame_->TablesOf()->ThresholdsOf(); }

void Scan::ParseMarker(ByteStream* stream) { ParseMarker(stream, frame_->ScanTypeOf()); }

void Scan::ParseMarker(ByteStream* stream, ScanType type) {
  const auto next_byte = [&] {
    const int32_t byte = stream->Get();
    // The end must be tested before the cast, while it can still be told from a data byte.
    if (byte == EndOfStream) {
      Fail(ErrorMalformedStream, "Scan::ParseMarker", "SOS marker run out of data");
    }
    return static_cast<uint8_t>(byte);
  };
  component_count_ = 1;
  // The header names no component, so the scan number selects it: with a depth of 3, scan 4
  // belongs to component 1. The maximum keeps a depth of 0 from dividing by zero.
  positions_[0].id = static_cast<uint8_t>(number_ % std::max<uint32_t>(frame_->DepthOf(), 1));

  const uint8_t first = next_byte();
  // For near lossless scans the byte is an error bound, not a frequency, and may take any value.
  if (first > kLastFrequency && type != LSNearLossless) {
    Fail(ErrorMalformedStream, "Scan::ParseMarker",
         "start of scan index is out of range, must be between 0 and 63");
  }
  // One field serves three purposes: the error bound in near lossless scans, the predictor in the
  // other lossless ones, and the start of the spectral selection elsewhere.
  near_ = first;
  interleave_ = point_transform_ = 0;
  hidden_bits_ = frame_->TablesOf()->HiddenDCTBitsOf();
  if (frame_->PlaneIdxOf() != 0) {
    // Only frames with a plane index other than 0 carry offsets, one signed byte each. WriteMarker
    // follows the same rule, and both must agree or the data behind the header is misread.
    for (int8_t& offset : pel_offsets_) offset = static_cast<int8_t>(next_byte());
  }
  if (type != LSNearLossless) CheckParsedParameters(type);
}

// The header gives the first parameter only and implies 0 for the others.
void Scan::CheckParsedParameters(ScanType type) const {
  const Requirement require(EnvironOf(), ErrorMalformedStream, "Scan::ParseMarker", kSource);
  const ScanTraits traits = TraitsOf(type);
  // The stop is implied as 0, so any later start would lie behind it. Residual types are caught
  // here first, even the sequential ones.
  if (traits.residual || traits.mode == ScanTraits::Mode::kProgressive) {
    require(near_ == 0, "end of scan is lower than start of scan");
  } else if (traits.mode != ScanTraits::Mode::kLossless) {
    // A sequential scan would need a stop of 63, which the implied 0 cannot give, so it is refused
    // whatever its first byte was.
    require(traits.mode != ScanTraits::Mode::kSequential,
            "scan start must be zero and scan stop must be 63 for the sequential operating modes");
  } else if (traits.differential) {
    require(near_ == 0, "predictor for the differential lossless mode must be zero");
  } else {
    require(near_ != 0, "predictor for the lossless mode must be between 1 and 7");
  }
}

void Scan::WriteMarker(ByteStream* stream) {
  // The tables precede the parameters, and an empty Huffman table gets no marker at all.
  if (huffman_ && !huffman_->isEmpty()) {
    stream->PutWord(Marker::kDht);
    huffman_->WriteMarker(stream);
  }
  if (conditioning_) {
    stream->PutWord(Marker::kDac);
    conditioning_->WriteMarker(stream);
  }
  stream->Put(near_);
  if (frame_->PlaneIdxOf() == 0) return;
  for (const int8_t offset : pel_offsets_) stream->Put(static_cast<uint8_t>(offset));
}

EntropyParser* Scan::CreateParser() {
  // Finds the components up front, because OptimizeDCTBlock skips a position whose pointer is not
  // yet set.
  for (uint8_t i = 0; i < component_count_; ++i) ComponentOf(i);
  // Near lossless scans without interleaving are the only ones that get a coder; other types end
  // here, also when called from InstallDefaults.
  if (frame_->ScanTypeOf() != LSNearLossless || interleave_ != 0) {
    Fail(ErrorUnsupportedFeature, "Scan::CreateParser",
         "sorry, the coding mode in the codestream is currently not supported");
  }
  if (component_count_ != 1) {
    Fail(ErrorMalformedStream, "Scan::CreateParser",
         "invalid codestream, found a single comonent scan containing more than one component");
  }
  constexpr uint8_t kNoMappingTables[kMaxComponents] = {};
  // The coder gets one shift for both: a point transform of 1 and 2 hidden bits give 3.
  const auto point = static_cast<uint8_t>(point_transform_ + hidden_bits_);
  coder_ = MakeOwned<SingleComponentLSScan>(EnvironOf(), frame_, this, near_, kNoMappingTables,
                                            point, sub_streams_);
  return coder_.get();
}

EntropyParser& Scan::Coder() const {
  // Makes a call that comes too early an error instead of a null access. The forwarding methods
  // below rely on it.
  if (!coder_) Fail(ErrorNotDefined, "Scan::Coder", "the scan has no coder yet");
  return *coder_;
}

void Scan::StartParseScan(ByteStream* stream, Checksum* checksum, BufferCtrl* buffer) {
  // A scan set up by InstallDefaults already has its coder, while a parsed one may get it here.
  // Parameters must be in place by then, since the coder takes them when it is made.
  if (!coder_) CreateParser();
  buffer->PrepareForDecoding();
  coder_->StartParseScan(stream, checksum, buffer);
}

void Scan::StartWriteScan(ByteStream* stream, Checksum* checksum, BufferCtrl* buffer) {
  if (huffman_) huffman_->AdjustToStatistics();
  buffer->PrepareForEncoding();
  if (sub_streams_ == 0) {  // nobody chose a count, so the frame's applies
    // The frame's count goes to the coder only. The field stays 0, so the frame is asked again at
    // the next start.
    Coder().SetBACParalNum(frame_->getParalNumber(frame_->PlaneIdxOf(), ComponentOf(0)->IndexOf()));
  }
  Coder().StartWriteScan(stream, checksum, buffer);
}

void Scan::StartMeasureScan(BufferCtrl* buffer) {
  buffer->PrepareForEncoding();
  Coder().StartMeasureScan(buffer);
}

void Scan::StartOptimizeScan(BufferCtrl* buffer) {
  buffer->PrepareForEncoding();
  Coder().StartOptimizeScan(buffer);
}

// The count is a byte: 259 gives 3.
void Scan::SetBACParalNum(int count) {
  // Narrowed once, so that coder and field agree. A count of 256 becomes 0, which StartWriteScan
  // takes as no choice. Without a coder the call fails before the field changes.
  const auto sub_streams = static_cast<uint8_t>(count);
  Coder().SetBACParalNum(sub_streams);
  sub_streams_ = sub_streams;
}

void Scan::SetDecBACStream(ByteStream** streams, Checksum* checksum) {
  // Needs CreateParser to have run; this call does not make a coder by itself.
  Coder().SetDecBACStream(streams, checksum);
}

void Scan::SetEncBACStream(ByteStream** streams, Checksum* checksum, int count) {
  Coder().SetEncBACStream(streams, checksum, count);
}

void Scan::SetNear(int near) {
  // The coder holds its own bound, and WriteMarker writes near_, so both have to be changed
  // together.
  Coder().SetNear(near);
  near_ = static_cast<uint8_t>(near);
}

void Scan::WriteFrameType(ByteStream* stream) { Coder().WriteFrameType(stream); }
bool Scan::StartMCURow() { return Coder().StartMCURow(); }
bool Scan::ParseMCU() { return Coder().ParseMCU(); }
bool Scan::WriteMCU() { return Coder().WriteMCU(); }
void Scan::OptimizeDC() { Coder().OptimizeDC(); }

void Scan::OptimizeDCTBlock(int32_t bx, int32_t by, uint8_t component, double slope, DCT* dct,
                            int32_t* block) {
  // The caller counts components within the frame, the coder within the scan, so the index is
  // translated here. A component that is not part of this scan is passed over silently.
  for (uint8_t i = 0; i < component_count_; ++i) {
    const Component* known = positions_[i].component;
    if (known && known->IndexOf() == component) {
      return Coder().OptimizeBlock(bx, by, i, slope, dct, block);
    }
  }
}

void Scan::DecFinish() {
  // Finishing a scan that never got a coder does nothing, unlike the calls that go through
  // Coder(). Flush behaves the same way.
  if (coder_) coder_->DecFinish();
}

void Scan::Flush() {
  if (coder_) coder_->Flush(true);
}

uint32_t Scan::getNumCABACWrittenBits(int sub_stream) {
  return Coder().getNumCABACWrittenBits(sub_stream);
}

uint32_t Scan::getCABACBinsCoded(int sub_stream) { return Coder().getCABACBinsCoded(sub_stream); }

}  // namespace vorkel
