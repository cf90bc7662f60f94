/*
 * Keeps the units of a scan in step with its restart markers, for reading and writing, and picks
 * up a frame height that arrives late in a DNL marker. BeginReadMCU and BeginWriteMCU go before
 * each unit and share one countdown and one next marker. A lost interval is reported through
 * BeginReadMCU's result until a due marker is found.
 */
#include "vorkel/codestream/entropyparser.hpp"

#include "tools/report.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/io/bytestream.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/marker.hpp"
#include "vorkel/marker/scan.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "codestream/entropyparser";

// Drops one byte at a time, not the whole word, because the second byte may be the first of the
// marker itself.
int32_t PeekPastFillBytes(ByteStream* stream) {
  while (stream->PeekWord() == Marker::kFill) stream->Get();
  return stream->PeekWord();
}

}  // namespace

EntropyParser::EntropyParser(Frame* frame, Scan* scan)
    : JKeeper(scan->EnvironOf()),
      frame_(frame),
      scan_(scan),
      dnl_expected_(frame->HeightOf() == 0) {
  for (uint8_t i = 0; i < scan->ComponentsInScan() && i < components_.size(); ++i) {
    ExceptionStack(EnvironOf()).Run([&] { components_[i] = scan->ComponentOf(i); });
  }
  ResetRestartMarkers();
}

void EntropyParser::StartWriteScan(ByteStream*, Checksum*, BufferCtrl*) { ResetRestartMarkers(); }

void EntropyParser::ResetRestartMarkers() {
  // An interval of 0 means no restart markers, and the countdown is then left alone.
  units_to_go_ = restart_interval_ = frame_->TablesOf()->RestartIntervalOf();
  next_marker_ = Marker::kRst0;
}

void EntropyParser::BeginNextInterval() {
  next_marker_ = next_marker_ == Marker::kRst7 ? Marker::kRst0 : next_marker_ + 1;
  units_to_go_ = restart_interval_;
}

uint8_t EntropyParser::FractionalColorBitsOf() const {
  return frame_->TablesOf()->FractionalColorBitsOf(frame_->DepthOf(), frame_->isDCTBased());
}

bool EntropyParser::BeginReadMCU(ByteStream* stream) {
  // Looked for before each unit, since without a height nothing else tells where the last line
  // ends.
  if (dnl_expected_ && ParseDNLMarker(stream)) return false;
  if (restart_interval_ != 0) {
    // The marker is dealt with first because it refills the countdown that the next line takes
    // this unit from.
    if (units_to_go_ == 0) ParseRestartMarker(stream);
    --units_to_go_;
  }
  return segment_valid_;
}

bool EntropyParser::ParseDNLMarker(ByteStream* stream) {
  // Once the marker was read, each later call ends the scan as well.
  if (dnl_found_) return true;
  if (PeekPastFillBytes(stream) != Marker::kDnl) return false;

  stream->GetWord();
  if (stream->GetWord() != Marker::kDnlLength) {
    Fail(ErrorMalformedStream, "EntropyParser::ParseDNLMarker",
         "DNL marker size is out of range, must be exactly four bytes long");
  }
  const int32_t height = stream->GetWord();
  if (height == EndOfStream) {
    Fail(ErrorStreamTruncated, "EntropyParser::ParseDNLMarker",
         "stream is truncated, could not read the DNL marker");
  }
  if (height == 0) {
    Fail(ErrorMalformedStream, "EntropyParser::ParseDNLMarker",
         "frame height as indicated by the DNL marker is corrupt, must be > 0");
  }
  frame_->PostImageHeight(height);
  dnl_found_ = true;
  return true;
}

void EntropyParser::ParseRestartMarker(ByteStream* stream) {
  int32_t marker = PeekPastFillBytes(stream);
  if (marker == Marker::kDnl && dnl_expected_) {
    ParseDNLMarker(stream);
    return;
  }
  if (marker != next_marker_) marker = Resynchronize(stream);

  // A marker that is not due stays in the stream, and the interval is lost.
  segment_valid_ = marker == next_marker_;
  if (segment_valid_) {
    stream->GetWord();
    Restart();
  }
  // Moves on even when the interval was lost, so that the marker left in the stream can match at a
  // later interval.
  BeginNextInterval();
}

// Stops in front of the next marker that does not belong to an interval already passed.
int32_t EntropyParser::Resynchronize(ByteStream* stream) {
  Warning(ErrorMalformedStream, "EntropyParser::ParseRestartMarker",
          "entropy coder is out of sync, trying to advance to the next marker");
  for (;;) {
    const int32_t word = stream->PeekWord();
    // Distances are taken modulo 8. With RST2 due, RST1 is 7 ahead and counts as passed, while
    // RST4 is 2 ahead and stops the search.
    const bool passed = Marker::isRestart(word) && ((word - next_marker_) & 7) >= 4;
    if (word >= Marker::kSof0 && word <= Marker::kApp15 && !passed) return word;
    if (stream->Get() == EndOfStream) {
      Fail(ErrorStreamTruncated, "EntropyParser::ParseRestartMarker",
           "run into end of file while trying to resync the entropy parser");
    }
  }
}

void EntropyParser::BeginWriteMCU(ByteStream* stream) {
  if (restart_interval_ == 0) return;
  if (units_to_go_ == 0) WriteRestartMarker(stream);
  --units_to_go_;
}

void EntropyParser::WriteRestartMarker(ByteStream* stream) {
  // Comes before the marker, so that whatever the flush writes belongs to the interval it ends.
  Flush(false);
  units_to_go_ = restart_interval_;
  // Without a stream the countdown starts again but the marker number stays.
  if (!stream) return;
  stream->PutWord(next_marker_);
  BeginNextInterval();
}

}  // namespace vorkel
