// The line decoder: nearly all the time of a LUT decode is spent here.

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

// The zeros in front of the next 1, modulo 256.
uint32_t DecodeUnary(TDecBinCABAC& engine, JPEGLSScan::QMContextSet& contexts) {
  for (uint8_t zeros = 0;; ++zeros) {
    uint32_t bin = 0;
    if (zeros < contexts.models.size()) [[likely]] {
      engine.decodeBin(bin, contexts.models[zeros]);
    } else {
      engine.decodeBinEP(bin);
    }
    if (bin) return zeros;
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

inline uint32_t JPEGLSScan::ParameterOf(const GolombStatistics& statistics) {
  const uint32_t k = statistics.ParameterOf();
  if (k != GolombStatistics::kOutOfBounds) [[likely]] {
    return k;
  }
  Warning(ErrorMalformedStream, "JPEGLSScan::GolombParameter",
          "Golomb coding parameter of JPEG LS stream run out of bounds, synchronization lost");
  return 0;
}

inline int32_t JPEGLSScan::DecodeGolomb(TDecBinCABAC& engine, QMContextSet& contexts, uint32_t k,
                                        int32_t limit) {
  const auto prefix = static_cast<int32_t>(DecodeUnary(engine, contexts));
  if (prefix < limit) [[likely]] {
    return static_cast<int32_t>(prefix << k | DecodeBypassBits(engine, k));
  }
  if (prefix == limit) return static_cast<int32_t>(DecodeBypassBits(engine, parameters_.qbpp) + 1);
  Warning(ErrorMalformedStream, "JPEGLSScan::GolombDecode", "found invalid Golomb code");
  return 0;
}

uint8_t JPEGLSScan::GolombParameter(uint16_t context) {
  return static_cast<uint8_t>(ParameterOf(StatisticsOf(context)));
}

int32_t JPEGLSScan::GolombDecode(uint8_t k, int32_t limit, int sub_stream) {
  SubStream& source = SubStreamOf(sub_stream);
  return DecodeGolomb(Bound(source.decoder), source.contexts, k & 31, limit);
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
  GolombStatistics statistics = statistics_[sub_stream];
  const size_t stride = sub_stream_count_;
  const int32_t limit = parameters_.escape_prefix, reset = parameters_.reset;

  const uint32_t count = CeilDiv(columns, sub_stream_count_);
  for (uint32_t i = 0; i < count; ++i) {
    // Most of a well-predicted plane: an error of 0 is a single bin and changes next to nothing.
    if (statistics.isQuiet() && source.contexts.models[0].isSettledOnOne()) {
      const uint32_t zeros = engine.decodeSettledOnes(count - i);
      statistics.UpdateQuietly(zeros, reset);
      i += zeros;
      if (i == count) break;
    }
    const int32_t mapped = DecodeGolomb(engine, source.contexts, ParameterOf(statistics), limit);
    const int32_t error = InverseErrorMapping(mapped, 0);
    statistics.Update(error, reset);
    errors[i * stride] = error;
  }
  source.decoder = engine;
  statistics_[sub_stream] = statistics;
}

// Turns the errors into samples in place.
void JPEGLSScan::ReconstructSamples(int32_t* samples, uint32_t count, int shift) {
  Neighbourhood& lines = neighbourhoods_[0];
  const LSParameters parameters = parameters_;
  const int32_t* above = lines.AboveOf();
  int32_t* current = lines.CurrentOf();

  int32_t a = current[-2], left = current[-1];
  for (ptrdiff_t x = 0; x < count; ++x) {
    const int32_t prediction = Predict(a, above[x], above[x - 1], above[x + 1]);
    a = left;
    current[x] = left = parameters.Reconstruct(prediction, samples[x]);
    samples[x] = left << shift;
  }
  current[count] = left;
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
