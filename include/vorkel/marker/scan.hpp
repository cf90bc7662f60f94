#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "vorkel/marker/scantype.hpp"
#include "vorkel/tools/object.hpp"

namespace vorkel {

class ACTable;
class ACTemplate;
class BufferCtrl;
class ByteStream;
class Checksum;
class Component;
class DCT;
class EntropyParser;
class Frame;
class HuffmanCoder;
class HuffmanDecoder;
class HuffmanStatistics;
class HuffmanTable;
class HuffmanTemplate;
class Thresholds;

// Encoder settings of one scan.
inline constexpr uint32_t LutTagScanNear = 0x80000207;
inline constexpr uint32_t ScanTagComponent = 0x80000301;  // + position in the scan
inline constexpr uint32_t ScanTagSpectralStart = 0x80000306;
inline constexpr uint32_t ScanTagSpectralStop = 0x80000307;
inline constexpr uint32_t ScanTagApproxLow = 0x80000308;
inline constexpr uint32_t ScanTagApproxHigh = 0x80000309;
inline constexpr uint32_t ScanTagPointTransform = 0x8000030A;
inline constexpr uint32_t ScanTagInterleave = 0x8000030B;

// One scan of a frame; in a LUT frame, one plane of one channel. It holds the scan's header and
// owns the coder that does the work.
class Scan : public JKeeper {
 public:
  static constexpr int kMaxComponents = 4;
  static constexpr int kPelOffsets = 256;

  explicit Scan(Frame* frame);
  virtual ~Scan();

  Scan* NextOf() const { return next_; }
  // Links the next scan of the frame and numbers it.
  void TagOn(Scan* next);

  uint8_t ComponentsInScan() const { return component_count_; }
  Component* ComponentOf(uint8_t position);
  uint8_t getParalNumber() const { return sub_streams_; }
  // Hidden scans go to refinement boxes. No coder of this library makes one.
  bool isHidden() const { return false; }
  Thresholds* FindThresholds() const;

  // What is added to a sample of the reference plane to predict this plane, by that sample's value.
  int8_t PelOffsetOf(int value) const { return pel_offsets_[static_cast<uint8_t>(value)]; }
  void setPelOffsetOf(int value, int8_t offset) {
    pel_offsets_[static_cast<uint8_t>(value)] = offset;
  }

  // The LUT scan header: NEAR, and for every plane but the first the pel offsets.
  void ParseMarker(ByteStream* stream);
  void ParseMarker(ByteStream* stream, ScanType type);
  void WriteMarker(ByteStream* stream);

  // Sets a scan of `count` components up for encoding, coder included.
  void InstallDefaults(uint8_t count, uint32_t tag_offset, const JPG_TagItem* tags);
  // Only JPEG-LS scans of one component have a coder.
  EntropyParser* CreateParser();

  // Forwarded to the coder (see EntropyParser). StartParseScan creates it, DecFinish and Flush do
  // nothing without it, and the others raise ErrorNotDefined.
  void StartParseScan(ByteStream* stream, Checksum* checksum, BufferCtrl* buffer);
  void StartWriteScan(ByteStream* stream, Checksum* checksum, BufferCtrl* buffer);
  void StartMeasureScan(BufferCtrl* buffer);
  void StartOptimizeScan(BufferCtrl* buffer);
  void SetBACParalNum(int count);
  void SetDecBACStream(ByteStream** streams, Checksum* checksum);
  void SetEncBACStream(ByteStream** streams, Checksum* checksum, int count);
  void SetNear(int near);
  void WriteFrameType(ByteStream* stream);
  bool StartMCURow();
  bool ParseMCU();
  bool WriteMCU();
  void OptimizeDCTBlock(int32_t bx, int32_t by, uint8_t component, double slope, DCT* dct,
                        int32_t* block);
  void OptimizeDC();
  void DecFinish();
  void Flush();
  uint32_t getNumCABACWrittenBits(int sub_stream);
  uint32_t getCABACBinsCoded(int sub_stream);

  // The code tables of a position in the scan. Decoders come from the frame's tables, coders and
  // statistics from the scan's own. A conditioner may be null.
  HuffmanDecoder* DCHuffmanDecoderOf(uint8_t position);
  HuffmanDecoder* ACHuffmanDecoderOf(uint8_t position);
  HuffmanCoder* DCHuffmanCoderOf(uint8_t position);
  HuffmanCoder* ACHuffmanCoderOf(uint8_t position);
  HuffmanStatistics* DCHuffmanStatisticsOf(uint8_t position);
  HuffmanStatistics* ACHuffmanStatisticsOf(uint8_t position);
  ACTemplate* DCConditionerOf(uint8_t position);
  ACTemplate* ACConditionerOf(uint8_t position);

 private:
  static constexpr int kLastFrequency = 63;

  struct Position {
    uint8_t id = 0;
    uint8_t dc_table = 0;
    uint8_t ac_table = 0;
    Component* component = nullptr;  // looked up on first use
  };

  Position& PositionOf(uint8_t position);
  EntropyParser& Coder() const;
  void CheckParsedParameters(ScanType type) const;
  void InstallProgressiveParameters(uint32_t tag_offset, const JPG_TagItem* tags);
  void InstallLosslessParameters(uint32_t tag_offset, const JPG_TagItem* tags);
  template <typename Owner, typename Lookup>
  auto LookUp(Owner* owner, Lookup lookup, uint8_t table) const;
  HuffmanTemplate* OwnDCTemplateOf(uint8_t position, const char* object);
  HuffmanTemplate* OwnACTemplateOf(uint8_t position, const char* object);

  Frame* frame_;
  Scan* next_ = nullptr;
  uint32_t number_ = 0;  // in the frame

  uint8_t component_count_ = 0;
  std::array<Position, kMaxComponents> positions_{};
  uint8_t near_ = 0;  // the first parameter byte, in other processes a predictor or a frequency
  uint8_t interleave_ = 0;
  uint8_t point_transform_ = 0;
  uint8_t hidden_bits_ = 0;
  uint8_t sub_streams_ = 0;
  std::array<int8_t, kPelOffsets> pel_offsets_{};

  std::unique_ptr<HuffmanTable> huffman_;
  std::unique_ptr<ACTable> conditioning_;
  std::unique_ptr<EntropyParser> coder_;
};

}  // namespace vorkel
