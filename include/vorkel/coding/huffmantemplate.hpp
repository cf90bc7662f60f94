#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "vorkel/coding/huffmancodes.hpp"
#include "vorkel/io/bytestream.hpp"
#include "vorkel/marker/scantype.hpp"

namespace vorkel {

// One Huffman table as the DHT segment has it: the number of codes of each length, and the symbols.
class HuffmanTemplate : public JKeeper {
 public:
  explicit HuffmanTemplate(Environ* env) : JKeeper(env), symbols_(env) {}
  ~HuffmanTemplate();

  // The counts and the symbols; MarkerOverhead bytes.
  void ParseMarker(ByteStream* stream);
  void WriteMarker(ByteStream* stream) const;
  uint32_t MarkerOverhead() const;

  // Leaves no codes, and room for exactly this many symbols. The statistics stay.
  void ResetEntries(uint32_t count);

  // Only the scan type and the precision count. Where there is no default, the table has no codes.
  void InitDCLuminanceDefault(ScanType type, uint8_t precision, uint8_t, uint8_t);
  void InitDCChrominanceDefault(ScanType type, uint8_t precision, uint8_t, uint8_t);
  void InitACLuminanceDefault(ScanType type, uint8_t precision, uint8_t, uint8_t);
  void InitACChrominanceDefault(ScanType type, uint8_t precision, uint8_t, uint8_t);

  // Built on first request and valid until the table changes. No symbols give no coder or decoder.
  HuffmanCoder* EncoderOf();
  HuffmanDecoder* DecoderOf();
  HuffmanStatistics* StatisticsOf(bool dc);
  void BuildEncoder();
  void BuildDecoder();
  void BuildStatistics(bool dc);

  // If there are statistics, uses them up to become the table that is optimal for them.
  void AdjustToStatistics();

 private:
  uint32_t CodeCountOf() const;
  void DefineSizes(const uint8_t* sizes);
  void DefineDefault(const CodeSizes* sizes);

  std::array<uint8_t, kMaxCodeLength> counts_{};
  EnvVector<uint8_t> symbols_;
  std::unique_ptr<HuffmanCoder> coder_;
  std::unique_ptr<HuffmanDecoder> decoder_;
  std::unique_ptr<HuffmanStatistics> statistics_;
};

}  // namespace vorkel
