#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "vorkel/interface/splitfiles.hpp"
#include "vorkel/io/iostream.hpp"
#include "vorkel/marker/lutgeometry.hpp"
#include "vorkel/tools/environment.hpp"

namespace vorkel {

class Decoder;
class Frame;
class Image;
class Scan;

inline constexpr uint32_t LutTagBitstreamFile = 0x80000B0E;  // the path of the compressed file
inline constexpr uint32_t LutTagChannelWidthFlag = 0x80000226;
inline constexpr uint32_t LutTagOutputFile0 = 0x80000B05;
inline constexpr uint32_t LutTagOutputFile1 = 0x80000B0C;
inline constexpr uint32_t LutTagOutputFile2 = 0x80000B0D;

// The points at which a read returns early, ORed together. The next read goes on from there.
inline constexpr uint32_t DecodeTagStopFlags = 0x80000F20;
inline constexpr int32_t StopAfterMCU = 0x01;  // within a row, which a LUT scan never splits
inline constexpr int32_t StopAfterMCURow = 0x02;
inline constexpr int32_t StopAfterScanStart = 0x04;
inline constexpr int32_t StopAfterFrameStart = 0x08;
inline constexpr int32_t StopAfterHeader = 0x10;

// One codec, good for one compressed LUT file. No exception leaves it: an operation answers 1, or 0
// and LastError tells why. Codecs share nothing, unless two of them read the same path.
class JPEG {
 public:
  // The tags are those of an Environ and may be null. Null when out of memory. The list itself may
  // go, but its memory and message hooks are kept by address, as is their user data: they must
  // last until Destruct has returned, since the codec gives its memory back through them.
  static JPEG* Construct(JPG_TagItem* tags);
  static void Destruct(JPEG* jpeg);

  // Decodes the file. The first read needs the tags of LutGeometry, LutTagBitstreamFile, the open
  // FILE as StreamTagHandle, and as StreamTagHook a hook that reads the FILE in its client data,
  // such as FileHook. After a completed decode it does nothing, after a failed one it fails again.
  // The hook is copied. The StreamTagHandle and StreamTagBuffer of the read that starts a decode
  // stay with the stream that reads the headers until Destruct: the handle goes with each of its
  // calls, and the buffer, if given, must last as long. Nothing else of the list is kept.
  int Read(JPG_TagItem* tags);
  // Writes the tables of a completed decode to LutTagOutputFile0 and so on, one for each channel.
  int DisplayDecLut(JPG_TagItem* tags);
  // The code of the last error, and its reason.
  int LastError(const char*& reason);

  // Gives up a decode that has stopped within a scan, so that the next read starts over. Each plane
  // of a channel gets two retries.
  int reTestNear(int plane);

 private:
  enum class State { kFresh, kDecoding, kComplete, kFailed };

  JPEG();
  ~JPEG();
  void doConstruct(Environ& origin) { env_ = origin; }
  void doDestruct();
  Environ* EnvironOf() { return &env_; }

  void ReadInternal(JPG_TagItem* tags);
  void InternalDecReMapBitstream(JPG_TagItem* tags);
  void InternalDisplayDecLut(JPG_TagItem* tags);
  void StartDecoding(JPG_TagItem* tags);
  int32_t Step(const JPG_TagItem* tags);
  void StartFrame(const JPG_TagItem* tags);
  bool StartScan();
  void EndScan();
  void StopDecoding();

  Environ env_;
  State state_ = State::kFresh;
  Exception failure_;
  std::optional<SplitFiles> files_;  // held here, so that the split asks for no memory
  std::unique_ptr<IOStream> header_stream_;
  std::array<std::unique_ptr<IOStream>, kMaxSubStreams> sub_streams_;
  std::unique_ptr<Decoder> decoder_;

  // How far the decode has come: what is null or false is the next thing to start.
  uint8_t plane_ = 0;
  Image* image_ = nullptr;
  Frame* frame_ = nullptr;
  Scan* scan_ = nullptr;
  bool row_started_ = false;

  std::array<std::array<int, kMaxPlanes>, kMaxChannels> retries_{};
};

}  // namespace vorkel
