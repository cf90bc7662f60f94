// The encoding half of the scan coder.

#include <cstdio>

#include "tools/report.hpp"
#include "vorkel/codestream/jpeglsscan.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/marker.hpp"
#include "vorkel/tools/line.hpp"

namespace vorkel {
namespace {

// Predicts and quantises the lines of a JPEG LS scan and checks that the bins of its CABAC
// sub-streams stay within a budget. WriteMCU handles one line per call and deals its columns out
// to the sub-streams in turn. It puts the reconstructed samples back into the line and the
// neighbourhood, so that later predictions rest on what a decoder will have. SetEncBACStream has
// to run before the first line.
constexpr char kSource[] = "codestream/jpeglsscan";

// The budget models a decoder that takes a cycle of bins from each sub-stream while it puts out
// some pixels, and can save up the credit of five groups of columns.
constexpr int kInitialBinBudget = 360;
constexpr uint32_t kWidestGroup = 48;
constexpr uint32_t kGroupsSaved = 5;

constexpr char kNoOptimization[] =
    "Rate-distortion optimization is not available for line-based coding modes";

}  // namespace

// The restart markers go on from where an earlier pass left them.
void JPEGLSScan::StartWriteScan(ByteStream*, Checksum*, BufferCtrl* buffer) { Start(buffer); }

// Sets up every sub-stream, not only those in use, so `streams` needs an entry for each element of
// sub_streams_.
void JPEGLSScan::SetEncBACStream(ByteStream** streams, Checksum* checksum, int) {
  for (SubStream& sub_stream : sub_streams_) {
    TEncBinCABAC& encoder = sub_stream.encoder;
    encoder.init(*streams++, checksum);
    encoder.setBinCountingEnableFlag(true);
    encoder.setBinsCoded(0);
    encoder.setStreamNum(static_cast<int>(sub_stream_count_));
    encoder.start();
  }
}

// Ends the encoders in use, then puts contexts, statistics and neighbours back to their first
// state, so that whatever follows does not depend on earlier samples.
void JPEGLSScan::Flush(bool) {
  for (uint32_t n = 0; n < sub_stream_count_; ++n) Bound(sub_streams_[n].encoder).flush();
  JPEGLSScan::Restart();
}

void JPEGLSScan::WriteFrameType(ByteStream* stream) { stream->PutWord(Marker::kSofLs); }

void JPEGLSScan::StartMeasureScan(BufferCtrl*) {
  Fail(ErrorUnsupportedFeature, "LosslessScan::StartMeasureScan",
       "JPEG LS is not based on Huffman coding and does not require a measurement phase");
}

void JPEGLSScan::StartOptimizeScan(BufferCtrl*) {
  Fail(ErrorUnsupportedFeature, "LosslessScan::StartOptimizeScan",
       "JPEG LS is not based on Huffman coding and does not support R/D optimization");
}

void JPEGLSScan::OptimizeBlock(int32_t, int32_t, uint8_t, double, DCT*, int32_t*) {
  Fail(ErrorUnsupportedFeature, "JPEGLSScan::OptimizeBlock", kNoOptimization);
}

void JPEGLSScan::OptimizeDC() {
  Fail(ErrorUnsupportedFeature, "JPEGLSScan::OptimizeDC", kNoOptimization);
}

uint32_t JPEGLSScan::getNumCABACWrittenBits(int sub_stream) {
  return SubStreamOf(sub_stream).encoder.getNumWrittenBits();
}

uint32_t JPEGLSScan::getCABACBinsCoded(int sub_stream) {
  return SubStreamOf(sub_stream).encoder.getBinsCoded();
}

int32_t JPEGLSScan::QuantizePredictionError(int32_t error) const {
  const LSParameters& p = parameters_;
  // Division truncates towards 0, so `near` is added away from 0 first to round to the nearest
  // step. With near 1 and step 3, an error of 5 gives 6 / 3 = 2, and -5 gives -2.
  int32_t quantized = WrapAdd(error, error > 0 ? p.near : -p.near) / p.step;
  // Folds the result into `range` values around 0. A range of 86 gives upper = 43 and keeps -43 to
  // 42, so 43 becomes -43.
  const int32_t upper = (p.range + 1) >> 1;
  if (quantized < upper - p.range) quantized += p.range;
  if (quantized >= upper) quantized -= p.range;
  return quantized;
}

// Interleaves the signs: with offset 0 the errors 0, -1, 1, -2 become 0, 1, 2, 3.
// InverseErrorMapping undoes this.
int32_t JPEGLSScan::ErrorMapping(int32_t error, int32_t offset) {
  return error < 0 ? WrapSub(~(error << 1), offset) : WrapAdd(error << 1, offset);
}

void JPEGLSScan::InitBinBudget() {
  for (SubStream& sub_stream : sub_streams_) sub_stream.bin_budget = kInitialBinBudget;
  const Component* component = ComponentOf(0);
  const uint32_t most = frame_->getMaxPixelPerCycle();
  const uint32_t own = component ? frame_->getPixelPerCycle(component->IndexOf()) : 0;
  // If either rate is 0, or there is no component, the group becomes 0 as well and SettleBinBudget
  // lets every column pass.
  pixels_per_cycle_ = most != 0 && own != 0 ? own : 0;
  // A channel faster than the fastest in use has no group: no budget is kept for it.
  const uint32_t ratio = pixels_per_cycle_ != 0 ? most / pixels_per_cycle_ : 0;
  // A slower channel gets a narrower group: with 4 pixels a cycle at most and 2 of its own, the
  // ratio is 2 and the group 48 / 2 = 24 columns.
  budget_group_ = ratio != 0 ? kWidestGroup / ratio : 0;
}

bool JPEGLSScan::SettleBinBudget(uint32_t column, const Neighbourhood& lines) {
  // The group in columns of one sub-stream: 48 columns over 4 sub-streams give 12. Then columns 44
  // to 47 each settle their own sub-stream, and so do the last columns of a line.
  const uint32_t per_group = budget_group_ / sub_stream_count_;
  if (per_group == 0) return true;
  const bool group_ends = column / sub_stream_count_ % per_group == per_group - 1;
  if (!group_ends && column + sub_stream_count_ < lines.width) return true;

  // The columns take columns / pixels_per_cycle_ cycles, each worth kBinsPerCycle bins.
  // Multiplying first keeps the division from dropping part of a cycle too early.
  const auto credit = [this](uint32_t columns) -> int64_t {
    return kBinsPerCycle * columns / pixels_per_cycle_;
  };
  const uint32_t index = column % sub_stream_count_;
  SubStream& sub_stream = sub_streams_[index];
  const uint32_t bins = sub_stream.encoder.getBinsCoded();
  int64_t& budget = sub_stream.bin_budget;
  // A group cut off by the end of the line earns only for its own columns: a width of 100 with
  // groups of 48 leaves 4.
  budget += credit(group_ends ? budget_group_ : lines.width % budget_group_);
  budget -= bins - sub_stream.bins_at_last_check;
  // Capped after the bins are paid for, so a long cheap stretch cannot save up for more than five
  // groups.
  budget = std::min(budget, credit(kGroupsSaved * budget_group_));
  if (budget < 0) {
    std::fprintf(stderr, "IdxY: %d, MaxBuffer: %d, LeftBinCntBAC%d: %d \n",
                 static_cast<int>(lines.lines_done - 1), kInitialBinBudget, static_cast<int>(index),
                 static_cast<int>(budget));
    return false;
  }
  sub_stream.bins_at_last_check = bins;
  return true;
}

// Returns true if the line had to be given up, because an encoder failed or a budget ran out, and
// false once it is done. SettleBinBudget answers the other way round.
bool SingleComponentLSScan::WriteMCU() {
  Neighbourhood& lines = NeighbourhoodOf(0);
  if (lines.isComplete()) {
    Fail(ErrorInvalidRequest, "SingleComponentLSScan::WriteMCU", "the scan has no line left");
  }
  const std::span<SubStream> sinks = UsedSubStreams();
  // Bins coded before this line are not charged to it; the budget itself carries over from line to
  // line.
  for (SubStream& sink : sinks) sink.bins_at_last_check = sink.encoder.getBinsCoded();
  int32_t* line = CurrentLine(0)->data;
  const int shift = SampleShiftOf();

  ++lines.lines_done;
  StartLine(0);
  for (uint32_t x = 0; x < lines.width; ++x) {
    const auto n = static_cast<uint16_t>(x % sinks.size());
    BeginWriteMCU(sinks[n].encoder.ByteStreamOf());

    int32_t a = 0, b = 0, c = 0, d = 0;
    GetContext(0, a, b, c, d);
    const int32_t prediction = Predict(a, SumAbove(b, c, d));
    // The shift drops the low bits, and they come back as 0 below: with a shift of 2 and no loss,
    // 13 is coded as 3 and stored as 12.
    const int32_t error = QuantizePredictionError(WrapSub(line[x] >> shift, prediction));
    const int32_t sample = Reconstruct(false, prediction, error);
    // Also moves on to the next column, so it has to run once per sample and after GetContext.
    UpdateContext(0, sample);

    GolombParameter(n);  // for its warning: no bins are coded with it
    if (sinks[n].encoder.TestBacFail()) return true;
    UpdateState(n, error);
    line[x] = sample << shift;
    if (!SettleBinBudget(x, lines)) return true;
  }
  EndLine(0);
  return false;
}

}  // namespace vorkel
