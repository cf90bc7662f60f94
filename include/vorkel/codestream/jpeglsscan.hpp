#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "vorkel/codestream/cabacdecoder.hpp"
#include "vorkel/codestream/cabacencoder.hpp"
#include "vorkel/codestream/entropyparser.hpp"
#include "vorkel/codestream/lscoding.hpp"
#include "vorkel/marker/lutgeometry.hpp"
#include "vorkel/marker/scan.hpp"

namespace vorkel {

class LineBuffer;
class Thresholds;
struct Line;

// The near-lossless line coder of LUT planes. A sample is predicted as the mean of four neighbours:
//
//        c b d
//      a . x
//
// Its error is binarised as a Golomb code and coded with CABAC. Column x belongs to sub-stream
// x mod P, and every sub-stream has its own engine, models and statistics.
//
// Damaged data gives warnings, never errors. Calls out of order raise ErrorNotDefined, and indices
// beyond the tables ErrorOutOfRange. `c` is a component's position in the scan.
class JPEGLSScan : public EntropyParser {
 public:
  // The models of a sub-stream, one for each of the first bins of a unary prefix.
  struct QMContextSet {
    void Init();

    std::array<ContextModel, 8> models;
  };

  // `mapping` holds four mapping table identifiers, which must be 0; `paral` may be 0 for now.
  JPEGLSScan(Frame* frame, Scan* scan, uint8_t near, const uint8_t* mapping, uint8_t point,
             uint8_t paral);
  // Gives back the lines of every component, then the own thresholds.
  ~JPEGLSScan() override;

  void Flush(bool final) override;
  // The engines go on where they are.
  void Restart() override;
  void StartParseScan(ByteStream* stream, Checksum* checksum, BufferCtrl* buffer) override;
  void StartWriteScan(ByteStream* stream, Checksum* checksum, BufferCtrl* buffer) override;
  // Takes five streams, of which those beyond the sub-stream count may be null.
  void SetEncBACStream(ByteStream** streams, Checksum* checksum, int) override;
  void SetDecBACStream(ByteStream** streams, Checksum* checksum) override;
  void SetBACParalNum(int count) override;
  void WriteFrameType(ByteStream* stream) override;
  // These two and the two Optimize operations raise ErrorUnsupportedFeature.
  void StartMeasureScan(BufferCtrl* buffer) override;
  void StartOptimizeScan(BufferCtrl* buffer) override;
  bool StartMCURow() override;
  void OptimizeBlock(int32_t, int32_t, uint8_t, double, DCT*, int32_t*) override;
  void OptimizeDC() override;
  // Takes effect when the scan is next started.
  void SetNear(int near) override;
  void DecFinish() override;
  uint32_t getNumCABACWrittenBits(int sub_stream) override;
  uint32_t getCABACBinsCoded(int sub_stream) override;

  // Takes sizes and coding parameters from the frame, and starts all state afresh.
  virtual void FindComponentDimensions();
  // Starts the statistics and the neighbourhood afresh.
  virtual void InitMCU();

  // Walking along a line.
  Line* CurrentLine(uint8_t c);
  void StartLine(uint8_t c);
  void GetContext(uint8_t c, int32_t& a, int32_t& b, int32_t& above_left, int32_t& d);
  void UpdateContext(uint8_t c, int32_t sample);
  void EndLine(uint8_t c);

  // Coding one sample. The line coder uses the number of the sub-stream as the context.
  int32_t QuantizedGradient(int32_t gradient) const;
  uint8_t GolombParameter(uint16_t context);
  int32_t GolombDecode(uint8_t k, int32_t limit, int sub_stream);
  void UpdateState(uint16_t context, int32_t error);
  int32_t QuantizePredictionError(int32_t error) const;
  int32_t Reconstruct(const bool& negative, int32_t prediction, int32_t error) const;
  static int32_t ErrorMappingOffset(uint16_t /*context*/, uint8_t /*k*/) { return 0; }
  static int32_t ErrorMapping(int32_t error, int32_t offset);
  static int32_t InverseErrorMapping(int32_t mapped, int32_t offset);

 protected:
  static constexpr int kContexts = 407;

  // The last two lines of a component, each between guard samples: two to the left, and to the
  // right a repeat of the last sample. The lines are made at the first start and kept for the life
  // of the coder; a later start makes them again only if the component has grown wider.
  struct Neighbourhood {
    static constexpr int kGuard = 2;

    explicit Neighbourhood(Environ* env) : current(env), above(env) {}
    void Size(uint32_t columns, uint32_t rows);

    // Both at the next column.
    int32_t* AboveOf() { return &above[kGuard + x]; }
    int32_t* CurrentOf() { return &current[kGuard + x]; }
    bool isComplete() const { return height != 0 && lines_done == height; }

    EnvVector<int32_t> current, above;
    uint32_t width = 0;
    uint32_t height = 0;  // 0 if a DNL marker is to tell
    uint32_t x = 0;
    uint32_t lines_done = 0;
  };

  struct SubStream {
    TDecBinCABAC decoder;
    TEncBinCABAC encoder;
    QMContextSet contexts;
    int64_t bin_budget = 0;
    uint32_t bins_at_last_check = 0;
  };

  static int32_t SumAbove(int32_t b, int32_t c, int32_t d) { return b + c + d + 2; }
  static int32_t Predict(int32_t a, int32_t sum_above) { return (a + sum_above) >> 2; }

  Neighbourhood& NeighbourhoodOf(uint8_t c);
  std::span<SubStream> UsedSubStreams();
  // The bits that a sample is shifted up by in the line buffer.
  int SampleShiftOf() const { return (point_transform_ + FractionalColorBitsOf()) & 31; }

  // The engine, which must have been given its stream.
  template <typename Engine>
  Engine& Bound(Engine& engine) const {
    CheckStream(engine.ByteStreamOf());
    return engine;
  }

  // Decodes the next `count` samples of component 0, which lie at `column` of the output line.
  void DecodeSamples(int32_t* line, uint32_t column, uint32_t count, int shift);

  // Settles the bin budget of the column's sub-stream if a group ends there; false if overdrawn.
  bool SettleBinBudget(uint32_t column, const Neighbourhood& lines);

 private:
  void Start(BufferCtrl* buffer);
  void InitBinBudget();
  void CheckStream(const ByteStream* stream) const;
  LineBuffer& LineBufferOf() const;
  Neighbourhood& WithinLine(uint8_t c);
  SubStream& SubStreamOf(int index);
  GolombStatistics& StatisticsOf(uint16_t context);
  // Brings a held window up to date before a warning.
  uint32_t ParameterOf(const GolombStatistics& statistics, const TDecBinCABAC* engine = nullptr);
  int32_t DecodeSuffix(TDecBinCABAC& engine, int32_t prefix, uint32_t k, int32_t limit);
  void DecodeErrors(uint32_t sub_stream, int32_t* errors, uint32_t columns);
  void ReconstructSamples(int32_t* samples, uint32_t count, int shift);

  LineBuffer* line_buffer_ = nullptr;
  std::array<uint8_t, 4> mapping_tables_;
  uint8_t point_transform_;
  int32_t near_;
  LSParameters parameters_;
  std::array<Neighbourhood, Scan::kMaxComponents> neighbourhoods_;  // as many as a scan holds
  uint8_t components_ = 0;  // whose neighbourhoods are in use; 0 until the scan is started
  std::unique_ptr<Thresholds> own_thresholds_;  // the defaults, if the tables have none
  std::array<GolombStatistics, kContexts> statistics_;
  std::array<SubStream, kMaxSubStreams> sub_streams_;
  uint32_t sub_stream_count_ = 0;

  uint32_t pixels_per_cycle_ = 0;
  uint32_t budget_group_ = 0;  // columns
};

// The coder of a scan of one component, whose row is a single line.
class SingleComponentLSScan : public JPEGLSScan {
 public:
  using JPEGLSScan::JPEGLSScan;

  // Decodes the line; always false.
  bool ParseMCU() override;
  // A dry run: replaces the line by what a decoder would reconstruct, but codes no bins.
  // True if the line failed, because a sub-stream overdrew its budget or overflowed its window.
  bool WriteMCU() override;
};

}  // namespace vorkel
