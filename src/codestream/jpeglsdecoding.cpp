// The line decoder: most of the instructions of a LUT decode are spent here.

#include "tools/report.hpp"
#include "vorkel/codestream/jpeglsscan.hpp"
#include "vorkel/tools/line.hpp"

namespace vorkel {
namespace {

// The name under which clients know these warnings.
constexpr char kSource[] = "include/codestream/jpeglsscan";

uint32_t DecodeBypassBits(TDecBinCABAC& engine, uint32_t count) {
  uint32_t value = 0;
  // One by one, since each bin counts towards the engine's cycles.
  for (uint32_t bin = 0; count > 0; --count) {
    engine.decodeBinEP(bin);
    value = value << 1 | bin;
  }
  return value;
}

// The zeros in front of the next 1, modulo 256, counting on from those that have been decoded.
int32_t DecodeUnary(TDecBinCABAC& engine, JPEGLSScan::QMContextSet& contexts, int32_t zeros) {
  constexpr int32_t kModels = std::tuple_size_v<decltype(contexts.models)>;
  for (uint32_t bin = 0;; zeros = 0) {
#pragma GCC unroll 8
    for (int32_t i = 0; i < kModels; ++i) {
      if (i < zeros) continue;
      engine.decodeBin(bin, contexts.models[i]);
      if (bin) return i;
    }
    for (int32_t i = kModels; i < 256; ++i) {
      engine.decodeBinEP(bin);
      if (bin) return i;
    }
  }
}

}  // namespace

void JPEGLSScan::SetDecBACStream(ByteStream** streams, Checksum* checksum) {
  for (SubStream& sub_stream : UsedSubStreams()) {
    sub_stream.decoder.init(*streams++, checksum);
    Bound(sub_stream.decoder).start();
  }
}

void JPEGLSScan::DecFinish() {
  for (SubStream& sub_stream : UsedSubStreams()) {
    uint32_t last = 0;
    Bound(sub_stream.decoder).decodeBinTrm(last);
    if (last) sub_stream.decoder.finish();
  }
}

inline uint32_t JPEGLSScan::ParameterOf(const GolombStatistics& statistics,
                                        const TDecBinCABAC* engine) {
  const uint32_t k = statistics.ParameterOf();
  if (k != GolombStatistics::kOutOfBounds) [[likely]] {
    return k;
  }
  if (engine != nullptr) engine->ShowWindow();
  Warning(ErrorMalformedStream, "JPEGLSScan::GolombParameter",
          "Golomb coding parameter of JPEG LS stream run out of bounds, synchronization lost");
  return 0;
}

// The value of the Golomb code that starts with this prefix.
inline int32_t JPEGLSScan::DecodeSuffix(TDecBinCABAC& engine, int32_t prefix, uint32_t k,
                                        int32_t limit) {
  if (prefix < limit) [[likely]] {
    return static_cast<int32_t>(prefix << k | DecodeBypassBits(engine, k));
  }
  if (prefix == limit) return static_cast<int32_t>(DecodeBypassBits(engine, parameters_.qbpp) + 1);
  engine.ShowWindow();
  Warning(ErrorMalformedStream, "JPEGLSScan::GolombDecode", "found invalid Golomb code");
  return 0;
}

uint8_t JPEGLSScan::GolombParameter(uint16_t context) {
  return static_cast<uint8_t>(ParameterOf(StatisticsOf(context)));
}

int32_t JPEGLSScan::GolombDecode(uint8_t k, int32_t limit, int sub_stream) {
  SubStream& source = SubStreamOf(sub_stream);
  const int32_t prefix = DecodeUnary(Bound(source.decoder), source.contexts, 0);
  return DecodeSuffix(source.decoder, prefix, k & 31, limit);
}

int32_t JPEGLSScan::InverseErrorMapping(int32_t mapped, int32_t offset) {
  const int32_t error = (mapped >> 1) ^ -(mapped & 1);
  return offset == 0 ? error : offset > 0 ? ~error : -error;
}

// Decodes the errors of one sub-stream into every P-th of `columns` entries, which hold 0.
// Flattened, because one call that stayed out of line would force the copies back into memory.
[[gnu::flatten]] void JPEGLSScan::DecodeErrors(uint32_t sub_stream, int32_t* errors,
                                               uint32_t columns) {
  SubStream& source = sub_streams_[sub_stream];
  TDecBinCABAC engine = source.decoder;
  engine.HoldWindow();
  GolombStatistics statistics = statistics_[sub_stream];
  const size_t stride = sub_stream_count_;
  const int32_t limit = parameters_.escape_prefix, reset = parameters_.reset;

  const uint32_t count = CeilDiv(columns, sub_stream_count_);
  for (uint32_t i = 0; i < count; ++i) {
    // Most of a well-predicted plane: an error of 0 is a single bin and changes next to nothing.
    const bool quiet = statistics.isQuiet();
    if (quiet) {
      const uint32_t zeros = engine.decodeOnes(source.contexts.models[0], count - i);
      statistics.UpdateQuietly(zeros, reset);
      i += zeros;
      if (i == count) break;
    }
    const uint32_t k = ParameterOf(statistics, &engine);
    const int32_t mapped =
        DecodeSuffix(engine, DecodeUnary(engine, source.contexts, quiet), k, limit);
    const int32_t error = InverseErrorMapping(mapped, 0);
    statistics.Update(error, reset);
    errors[i * stride] = error;
  }
  engine.GiveWindowBack();
  source.decoder = engine;
  statistics_[sub_stream] = statistics;
}

// Turns the errors into samples in place.
void JPEGLSScan::ReconstructSamples(int32_t* samples, uint32_t count, int shift) {
  Neighbourhood& lines = neighbourhoods_[0];
  const LSParameters parameters = parameters_;
  const int32_t* above = lines.AboveOf();
  int32_t* current = lines.CurrentOf();

  const ptrdiff_t size = count;
  // Three loops, because the first and the last can be vectorised.
  for (ptrdiff_t x = 0; x < size; ++x) current[x] = SumAbove(above[x], above[x - 1], above[x + 1]);
  int32_t a = current[-2], left = current[-1];
#pragma GCC unroll 4
  for (ptrdiff_t x = 0; x < size; ++x) {
    current[x] = parameters.Reconstruct(Predict(a, current[x]), samples[x]);
    a = std::exchange(left, current[x]);
  }
  for (ptrdiff_t x = 0; x < size; ++x) samples[x] = current[x] << shift;
  current[size] = left;
  lines.x += count;
}

// Errors do not depend on neighbouring samples, so each sub-stream decodes its share in one go.
void JPEGLSScan::DecodeSamples(int32_t* line, uint32_t column, uint32_t count, int shift) {
  int32_t* samples = line + column;
  std::fill_n(samples, count, 0);
  for (uint32_t i = 0; i < std::min(count, sub_stream_count_); ++i) {
    DecodeErrors((column + i) % sub_stream_count_, samples + i, count - i);
  }
  ReconstructSamples(samples, count, shift);
}

bool SingleComponentLSScan::ParseMCU() {
  Neighbourhood& lines = NeighbourhoodOf(0);
  if (lines.isComplete()) return false;
  const std::span<SubStream> sources = UsedSubStreams();
  for (SubStream& source : sources) Bound(source.decoder);
  int32_t* line = CurrentLine(0)->data;
  const int shift = SampleShiftOf();

  ++lines.lines_done;
  StartLine(0);
  if (!expectsMarkers()) {
    DecodeSamples(line, 0, lines.width, shift);
  } else if (BeginReadMCU(sources[0].decoder.ByteStreamOf())) {
    // A marker may stand in front of any sample.
    for (uint32_t x = 0; x < lines.width; ++x) {
      ByteStream* stream = sources[x % sources.size()].decoder.ByteStreamOf();
      if (BeginReadMCU(stream)) DecodeSamples(line, x, 1, shift);
    }
  }
  EndLine(0);
  return false;
}

}  // namespace vorkel
