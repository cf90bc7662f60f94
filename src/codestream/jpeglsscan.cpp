// The set-up of the scan coder and the steps that both directions share.

#include "vorkel/codestream/jpeglsscan.hpp"

#include "tools/report.hpp"
#include "vorkel/control/bufferctrl.hpp"
#include "vorkel/control/linebuffer.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/scan.hpp"
#include "vorkel/marker/thresholds.hpp"

namespace vorkel {
namespace {

// Sets a JPEG LS scan up and holds the steps that both directions share. Start binds the line
// buffer, derives the parameters, sizes a neighbourhood for each component and ends in Restart.
// For each line, StartMCURow provides the row, StartLine prepares the left edge, GetContext and
// UpdateContext walk along the samples, and EndLine turns the line into the one above. The
// accessors check their index or pointer, so steps taken before Start fail.
constexpr char kSource[] = "codestream/jpeglsscan";

// What stands in for the neighbours above the first line, whatever the precision.
constexpr int32_t kNeutralSample = 128;

}  // namespace

void JPEGLSScan::QMContextSet::Init() {
  for (ContextModel& model : models) model.init(0, 10);  // even odds, leaning to 1
}

// `mapping` has to point to four entries. They are only stored here; one that is not 0 is refused
// when the scan starts and its component is reached.
JPEGLSScan::JPEGLSScan(Frame* frame, Scan* scan, uint8_t near, const uint8_t* mapping,
                       uint8_t point, uint8_t paral)
    : EntropyParser(frame, scan),
      mapping_tables_{mapping[0], mapping[1], mapping[2], mapping[3]},
      point_transform_(point),
      near_(near),
      neighbourhoods_{Neighbourhood(EnvironOf()), Neighbourhood(EnvironOf()),
                      Neighbourhood(EnvironOf()), Neighbourhood(EnvironOf())} {
  // With 0 the count is left to a later SetBACParalNum. The qualified name keeps the call in this
  // class, as a constructor cannot reach an override of a derived one.
  if (paral != 0) JPEGLSScan::SetBACParalNum(paral);
}

JPEGLSScan::~JPEGLSScan() {
  for (Neighbourhood& lines : neighbourhoods_) {
    // Swapping with an empty vector gives the memory back at once, which clear() would not do.
    EnvVector<int32_t>(EnvironOf()).swap(lines.current);
    EnvVector<int32_t>(EnvironOf()).swap(lines.above);
  }
  own_thresholds_.reset();
}

void JPEGLSScan::Neighbourhood::Size(uint32_t columns, uint32_t rows) {
  // The guard entries at both ends take the reads at x - 2, x - 1 and x + 1 at the borders, so the
  // inner loops need no test. Storage only grows: a narrower scan keeps the longer vectors.
  const size_t length = size_t{columns} + 2 * kGuard;
  if (current.size() < length) {
    current.assign(length, 0);
    above.assign(length, 0);
  }
  width = columns;
  height = rows;
  x = lines_done = 0;
}

// The count is a byte, so 261 gives 5; 0 and 256 are refused.
void JPEGLSScan::SetBACParalNum(int count) {
  const auto sub_streams = static_cast<uint8_t>(count);
  if (sub_streams < 1 || sub_streams > kMaxSubStreams) {
    Fail(ErrorOutOfRange, "JPEGLSScan::SetBACParalNum",
         "the number of parallel sub-streams must be between 1 and 5");
  }
  sub_stream_count_ = sub_streams;
}

// Takes effect at the next start of a scan, where the parameters are derived from it.
void JPEGLSScan::SetNear(int near) {
  if (near < 0 || near > UINT16_MAX) {
    Fail(ErrorOutOfRange, "JPEGLSScan::SetNear", "NEAR must be between 0 and 65535");
  }
  near_ = near;
}

// Refusing a count of 0 here also protects the callers, which take columns modulo the size of this
// span.
std::span<JPEGLSScan::SubStream> JPEGLSScan::UsedSubStreams() {
  if (sub_stream_count_ == 0) {
    Fail(ErrorOutOfRange, "JPEGLSScan::UsedSubStreams", "the number of sub-streams is not set");
  }
  return {sub_streams_.data(), sub_stream_count_};
}

void JPEGLSScan::CheckStream(const ByteStream* stream) const {
  if (!stream) Fail(ErrorNotDefined, "JPEGLSScan::CheckStream", "a sub-stream has no byte stream");
}

// Checks against the maximum, not against the count in use, so an unused sub-stream can be asked
// for as well.
JPEGLSScan::SubStream& JPEGLSScan::SubStreamOf(int index) {
  if (index < 0 || index >= kMaxSubStreams) {
    Fail(ErrorOutOfRange, "JPEGLSScan::SubStreamOf", "there is no such sub-stream");
  }
  return sub_streams_[index];
}

GolombStatistics& JPEGLSScan::StatisticsOf(uint16_t context) {
  if (context >= kContexts) {
    Fail(ErrorOutOfRange, "JPEGLSScan::StatisticsOf", "there is no such context");
  }
  return statistics_[context];
}

JPEGLSScan::Neighbourhood& JPEGLSScan::NeighbourhoodOf(uint8_t c) {
  // components_ grows as FindComponentDimensions sizes each neighbourhood, so one that has no size
  // yet is never handed out.
  if (c >= components_) {
    Fail(ErrorNotDefined, "JPEGLSScan::NeighbourhoodOf", "the scan has not been started");
  }
  return neighbourhoods_[c];
}

void JPEGLSScan::StartParseScan(ByteStream*, Checksum*, BufferCtrl* buffer) { Start(buffer); }

void JPEGLSScan::Start(BufferCtrl* buffer) {
  line_buffer_ = dynamic_cast<LineBuffer*>(buffer);
  // The cast gives null both for a missing buffer and for one that is not line-based.
  if (!line_buffer_) {
    Fail(ErrorInvalidRequest, "JPEGLSScan::Start", "a JPEG LS scan needs a line-based buffer");
  }
  FindComponentDimensions();
  line_buffer_->ResetToStartOfScan(scan_);
}

void JPEGLSScan::FindComponentDimensions() {
  // Thresholds known to the scan win. Otherwise defaults are computed from the precision and
  // near_, in an object that later scans use again.
  const Thresholds* thresholds = scan_->FindThresholds();
  if (!thresholds) {
    if (!own_thresholds_) own_thresholds_ = MakeOwned<Thresholds>(EnvironOf(), EnvironOf());
    own_thresholds_->InstallDefaults(frame_->PrecisionOf(), static_cast<uint16_t>(near_));
    thresholds = own_thresholds_.get();
  }
  parameters_ = LSParameters(*thresholds, near_);

  components_ = 0;
  for (uint8_t c = 0; c < scan_->ComponentsInScan(); ++c) {
    const Component* component = scan_->ComponentOf(c);
    // Rounds up, so a partial column at the edge counts: 101 columns subsampled by 2 give 51.
    neighbourhoods_[c].Size(CeilDiv(frame_->WidthOf(), component->SubXOf()),
                            CeilDiv(frame_->HeightOf(), component->SubYOf()));
    components_ = c + 1;
    if (mapping_tables_[c] != 0) {
      Fail(ErrorUnsupportedFeature, "JPEGLSSScan::FindComponentDimensions",
           "mapping tables are not implemented by this code, sorry");
    }
  }
  InitBinBudget();
  // Has to follow the loop, because InitMCU fills only the lines of the first components_
  // neighbourhoods.
  JPEGLSScan::Restart();
}

// Leaves x and lines_done alone, so a restart within a scan goes on at the same place with fresh
// contexts, statistics and neighbours.
void JPEGLSScan::Restart() {
  for (SubStream& sub_stream : sub_streams_) sub_stream.contexts.Init();
  InitMCU();
}

void JPEGLSScan::InitMCU() {
  statistics_.fill(GolombStatistics(parameters_));
  for (Neighbourhood& lines : std::span(neighbourhoods_).first(components_)) {
    // Fills the guard entries too, so the first line predicts from the neutral sample at its
    // borders as well.
    std::ranges::fill(lines.above, kNeutralSample);
    std::ranges::fill(lines.current, kNeutralSample);
  }
}

// False means that the scan has no further line, either here or because the line buffer has no
// further row.
bool JPEGLSScan::StartMCURow() {
  const Neighbourhood& lines = NeighbourhoodOf(0);
  // A plane buffer is not told a height that comes from a DNL marker, and would never end the scan.
  if (hasFoundDNL() || lines.isComplete()) return false;
  // A DNL marker holds a height of 16 bits, so a frame without a height that has found none by then
  // never will; a known height may be larger.
  if (lines.height == 0 && lines.lines_done > kMaxDimension) {
    Fail(ErrorMalformedStream, "JPEGLSScan::StartMCURow", "found no DNL marker within 65535 lines");
  }
  return LineBufferOf().StartMCUQuantizerRow(scan_);
}

LineBuffer& JPEGLSScan::LineBufferOf() const {
  if (!line_buffer_) Fail(ErrorNotDefined, "JPEGLSScan::LineBufferOf", "the scan has no buffer");
  return *line_buffer_;
}

// `c` counts the components within the scan, while the line buffer goes by their index in the
// frame.
Line* JPEGLSScan::CurrentLine(uint8_t c) {
  const uint32_t width = NeighbourhoodOf(c).width;
  const uint8_t index = scan_->ComponentOf(c)->IndexOf();
  LineBufferOf().Widen(index, width);
  Line* line = line_buffer_->CurrentLineOf(index);
  if (!line || !line->data) Fail(ErrorNotDefined, "JPEGLSScan::CurrentLine", "no row was started");
  return line;
}

void JPEGLSScan::StartLine(uint8_t c) {
  Neighbourhood& lines = NeighbourhoodOf(c);
  lines.x = 0;
  // The left neighbour is read two columns back, so the first two columns reach over the edge:
  // column 0 reads entry -2 and column 1 entry -1. Both get the sample above column 0.
  lines.CurrentOf()[-2] = lines.CurrentOf()[-1] = lines.AboveOf()[0];
}

// Swaps the vectors instead of copying. The old line above becomes the current one and is
// overwritten by the next line, so pointers into either must not be kept across this call.
void JPEGLSScan::EndLine(uint8_t c) {
  Neighbourhood& lines = NeighbourhoodOf(c);
  lines.above.swap(lines.current);
}

// Stops a read or write past the last column, where the guard entries would soon run out.
JPEGLSScan::Neighbourhood& JPEGLSScan::WithinLine(uint8_t c) {
  Neighbourhood& lines = NeighbourhoodOf(c);
  if (lines.x >= lines.width) Fail(ErrorOutOfRange, "JPEGLSScan::WithinLine", "the line has ended");
  return lines;
}

void JPEGLSScan::GetContext(uint8_t c, int32_t& a, int32_t& b, int32_t& above_left, int32_t& d) {
  Neighbourhood& lines = WithinLine(c);
  // Two columns back, not one: the sample directly to the left takes no part in the context.
  a = lines.CurrentOf()[-2];
  b = lines.AboveOf()[0];
  above_left = lines.AboveOf()[-1];
  d = lines.AboveOf()[1];
}

void JPEGLSScan::UpdateContext(uint8_t c, int32_t sample) {
  Neighbourhood& lines = WithinLine(c);
  // The second write matters at the end of the line, where it repeats the last sample as the upper
  // right neighbour for the next line. Elsewhere the next sample overwrites it.
  lines.CurrentOf()[0] = lines.CurrentOf()[1] = sample;
  ++lines.x;
}

// Sorts a gradient into nine classes that are symmetric around 0. With near 0 and thresholds 3, 7
// and 21, a gradient of 2 gives 1, 3 gives 2, -3 gives -2 and 21 gives 4.
int32_t JPEGLSScan::QuantizedGradient(int32_t gradient) const {
  const LSParameters& p = parameters_;
  if (gradient <= -p.t3) return -4;
  if (gradient <= -p.t2) return -3;
  if (gradient <= -p.t1) return -2;
  if (gradient < -p.near) return -1;
  if (gradient <= p.near) return 0;
  if (gradient < p.t1) return 1;
  if (gradient < p.t2) return 2;
  return gradient < p.t3 ? 3 : 4;
}

void JPEGLSScan::UpdateState(uint16_t context, int32_t error) {
  StatisticsOf(context).Update(error, parameters_.reset);
}

// With `negative` the error is turned round before it is applied. WrapSub does this without
// overflow even for the smallest 32-bit value, which a plain minus could not.
int32_t JPEGLSScan::Reconstruct(const bool& negative, int32_t prediction, int32_t error) const {
  return parameters_.Reconstruct(prediction, negative ? WrapSub(0, error) : error);
}

}  // namespace vorkel
