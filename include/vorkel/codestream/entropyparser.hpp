#pragma once

#include <array>
#include <cstdint>

#include "vorkel/tools/object.hpp"

namespace vorkel {

class BufferCtrl;
class ByteStream;
class Checksum;
class Component;
class DCT;
class Frame;
class Scan;

// What a Scan knows of its coder, and the handling of restart and DNL markers that coders share.
class EntropyParser : public JKeeper {
 public:
  virtual ~EntropyParser() = default;

  // The end of a restart interval or of the scan, when encoding and when decoding.
  virtual void Flush(bool final) = 0;
  virtual void Restart() = 0;

  virtual void StartParseScan(ByteStream* stream, Checksum* checksum, BufferCtrl* buffer) = 0;
  // Has a body, which starts the restart markers afresh; the JPEG LS coder does not call it.
  virtual void StartWriteScan(ByteStream* stream, Checksum* checksum, BufferCtrl* buffer) = 0;
  virtual void SetEncBACStream(ByteStream** streams, Checksum* checksum, int) = 0;
  virtual void SetDecBACStream(ByteStream** streams, Checksum* checksum) = 0;
  // The number of parallel sub-streams; comes before the streams themselves.
  virtual void SetBACParalNum(int count) = 0;
  virtual void WriteFrameType(ByteStream* stream) = 0;
  virtual void StartMeasureScan(BufferCtrl* buffer) = 0;
  virtual void StartOptimizeScan(BufferCtrl* buffer) = 0;

  // False when the scan has no row left.
  virtual bool StartMCURow() = 0;
  // True while more of the row remains.
  virtual bool ParseMCU() = 0;
  virtual bool WriteMCU() = 0;
  virtual void OptimizeBlock(int32_t bx, int32_t by, uint8_t position, double slope, DCT* dct,
                             int32_t* block) = 0;
  virtual void OptimizeDC() = 0;
  virtual void SetNear(int near) = 0;
  virtual void DecFinish() = 0;
  virtual uint32_t getNumCABACWrittenBits(int sub_stream) = 0;
  virtual uint32_t getCABACBinsCoded(int sub_stream) = 0;

  // Null for a position that the scan or its frame does not have.
  Component* ComponentOf(uint8_t position) const {
    return position < components_.size() ? components_[position] : nullptr;
  }
  uint8_t FractionalColorBitsOf() const;

  // Called before each unit, to read or write the marker that is due. False: skip this unit.
  bool BeginReadMCU(ByteStream* stream);
  void BeginWriteMCU(ByteStream* stream);

  // Accepts the restart marker that is due, or searches for the next usable one.
  void ParseRestartMarker(ByteStream* stream);
  // Whether a DNL marker has been read, now or earlier.
  bool ParseDNLMarker(ByteStream* stream);
  void WriteRestartMarker(ByteStream* stream);

 protected:
  EntropyParser(Frame* frame, Scan* scan);

  // If not, BeginReadMCU does nothing and answers true.
  bool expectsMarkers() const { return dnl_expected_ || restart_interval_ != 0; }
  bool hasFoundDNL() const { return dnl_found_; }

  Frame* const frame_;
  Scan* const scan_;

 private:
  void ResetRestartMarkers();
  int32_t Resynchronize(ByteStream* stream);
  void BeginNextInterval();

  std::array<Component*, 4> components_{};
  uint32_t restart_interval_ = 0;  // in units; 0 without restart markers
  uint32_t units_to_go_ = 0;
  uint16_t next_marker_ = 0;
  bool segment_valid_ = true;
  bool dnl_expected_;
  bool dnl_found_ = false;
};

}  // namespace vorkel
