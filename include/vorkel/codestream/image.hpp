#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "vorkel/marker/lutgeometry.hpp"
#include "vorkel/marker/scantype.hpp"
#include "vorkel/tools/object.hpp"
#include "vorkel/tools/ownedlist.hpp"

namespace vorkel {

class BitmapCtrl;
class Box;
class BitMapHook;
class BufferCtrl;
class ByteStream;
class Checksum;
class DataBox;
class Frame;
class HierarchicalBitmapRequester;
class MemoryStream;
class RectangleRequest;
class ResidualBuffer;
class Tables;

// The bytes that four coded rows of a LUT file must stay below.
inline constexpr uint32_t LutTagMax4LineBytes = 0x80000225;

// The root of one codestream: its tables, its frames, their buffers, and the residual and alpha
// images of JPEG XT, which are codestreams of their own inside boxes of this one.
class Image : public JKeeper {
 public:
  explicit Image(Environ* env);
  ~Image();

  Tables* TablesOf();

  // All raise ErrorNotDefined until a frame is set up.
  uint32_t WidthOf() const;
  uint32_t HeightOf() const;
  uint8_t DepthOf() const;
  uint8_t PlaneNumOf() const;

  bool isHierarchical() const { return levels_.Head() != nullptr; }
  // The lowest level of a hierarchical image, else the one frame; null until there is one.
  Frame* FirstFrameOf() const;

  // Decoding. No frame header is ever read: the geometry comes from InstallDefaultCfg. The levels
  // of a hierarchical image and the child images have the geometry of the main frame.

  void InstallDefaultCfg(const JPG_TagItem* tags) { geometry_ = LutGeometry(tags); }
  // Sets the LUT frame up, or gives the current frame again until ParseTrailer has ended it.
  Frame* StartParseFrame(ByteStream* stream);
  Frame* ParseFrameHeader(ByteStream* stream) { return CreateFrameBuffer(stream, LSNearLossless); }
  // Sets up a frame of this type and its buffers. A differential frame becomes the next level;
  // for HierarchicalDHP the result is the first level, whose marker is read from the stream.
  Frame* CreateFrameBuffer(ByteStream* stream, ScanType type);
  // Whether another frame follows, in the stream or in a child image.
  bool ParseTrailer(ByteStream* stream);
  // The next frame of the child image in this box, or null when it has ended.
  Frame* ParseResidualStream(DataBox* box);
  Frame* ParseAlphaChannel(DataBox* box);
  void writeLut(const char** paths);

  ScanType FrameMarkerToScanType(int32_t marker) const;
  static bool isDifferentialType(ScanType type) { return TraitsOf(type).differential; }

  // Encoding. Frames are written innermost first: the alpha image's residual, the alpha image, the
  // residual, this image.

  void InstallDefaultParameters(uint32_t* widths, uint32_t height, uint8_t depth, uint8_t precision,
                                ScanType type, uint8_t levels, bool scale, bool write_dnl,
                                const uint8_t* sub_x, const uint8_t* sub_y, uint32_t tag_offset,
                                const JPG_TagItem* tags);
  // The children belong to this image, which has at most one of each.
  Image* CreateResidualImage();
  Image* CreateAlphaChannel();
  // The residual rows of a block buffer, as a buffer of their own.
  BufferCtrl* CreateResidualBuffer(BufferCtrl* buffer);

  void WriteHeader(ByteStream* stream);
  Frame* StartWriteFrame(ByteStream* stream);
  Frame* StartMeasureFrame();
  Frame* StartOptimizeFrame() { return StartMeasureFrame(); }
  void WriteImageAndFrameHeader(Frame* frame, ByteStream* stream);
  // Ends a child image and writes its box.
  void FlushSideChannel(ByteStream* stream);
  void WriteTrailer(ByteStream* stream);

  Frame* FindFirstWriteFrame() const;
  // Null after the last.
  Frame* NextFrame();
  void ResetToFirstFrame();

  // Where the scans of the current frame are read and written, and what checksums them.

  ByteStream* InputStreamOf(ByteStream* stream) const;
  ByteStream* OutputStreamOf(ByteStream* stream) const;
  // The box that holds a child image; null for any other.
  DataBox* OutputBufferOf();
  Checksum* ChecksumOf() const;
  Checksum* CreateChecksumWhenNeeded(Checksum* checksum);

  // Exchanging pixels with the client's bitmaps.

  void ReconstructRegion(BitMapHook* hook, const RectangleRequest* request);
  // Takes the next rows that the client supplies.
  void EncodeRegion(BitMapHook* hook, const RectangleRequest* request);
  uint32_t BufferedLines(const RectangleRequest* request) const;
  bool isNextMCULineReady() const;
  bool isImageComplete() const;

  // The byte budget of a LUT file. Sizes are recorded for the current scan and plane.

  void setLineByteSize(int line, int sub_stream, int bytes);
  void setPlaneByteSize(int sub_stream, int bytes);
  void resetLineByteSize();
  // Whether a row is within budget; if not, says so on the standard error. Rows go in order.
  bool TestLineByte(int line, int);

  // Forwarded to the main frame.

  void setPlaneIdx(uint8_t plane);
  void setPlaneNum(uint8_t planes);
  uint8_t getParalNumber(int plane, int channel) const;
  void SetAddNear(int unused, int (*additions)[kMaxPlanes]);
  // Switches to the plane width and provides all lines.
  void SetPlaneBuffer();

 private:
  static constexpr int32_t kDefaultFourLineBudget = 200;

  static constexpr int kCountTables = kMaxSubStreams * kMaxChannels * kMaxPlanes;
  // One count a row, made on first use.
  using RowCounts = std::optional<EnvVector<int32_t>>;

  Frame& MainFrame(const char* object) const;
  bool isChild() const { return residual_master_ || alpha_master_; }
  DataBox* CurrentBoxOf() const;
  HierarchicalBitmapRequester* PyramidOf() const;

  LutGeometry GeometryOf() const;
  std::unique_ptr<Frame> MakeFrame(const LutGeometry& geometry, ScanType type, ByteStream* stream);
  void BuildBuffers();
  void PrepareBuffers(void (BufferCtrl::*prepare)(), bool planes);
  void SetWorkingWidths(void (Frame::*setting)());
  Frame* CreateFirstLevel(ByteStream* stream);
  Frame* CreateDifferentialLevel(ByteStream* stream, ScanType type);
  Frame* AppendLevel(ByteStream* stream, ScanType type, bool expand_h, bool expand_v);

  Frame* ParseChildren();
  void RequireLegacyImage(const char* object) const;
  Frame* StartChild(Image& child, ByteStream* stream, const char* object, const char* missing_soi);
  Frame* ContinueChild(Image& child, ByteStream* stream);

  void CheckInitialType(ScanType type, bool hierarchical) const;
  Frame* BeginFrames(const char* object);
  void WriteExpansion(Frame* level, ByteStream* stream);

  BitmapCtrl* AlphaBufferFor(const RectangleRequest& request, const char* object) const;
  int CountTableOf(int sub_stream, const char* object) const;
  EnvVector<int32_t>& RowsOf(RowCounts& counts, int line, const char* object);

  Image* residual_master_ = nullptr;
  Image* alpha_master_ = nullptr;
  LutGeometry geometry_;

  // The destructor releases these in an order of its own.
  std::unique_ptr<Tables> own_tables_;  // a child's belong to its master's
  Tables* tables_ = nullptr;
  std::unique_ptr<Frame> frame_;
  OwnedList<Frame> levels_;
  Frame* last_level_ = nullptr;
  Frame* current_ = nullptr;
  bool frame_header_parsed_ = false;

  std::unique_ptr<BitmapCtrl> buffer_;
  std::unique_ptr<BufferCtrl> current_plane_;
  std::unique_ptr<BufferCtrl> reference_plane_;
  std::unique_ptr<ResidualBuffer> residual_buffer_;

  std::unique_ptr<Image> residual_;
  std::unique_ptr<Image> alpha_;

  // With JPEG XT the scans are held back until their checksum can be written in front of them.
  std::unique_ptr<Checksum> checksum_;
  std::unique_ptr<MemoryStream> side_channel_;
  OwnedList<Box> checksum_boxes_;  // written by the trailer

  int32_t four_line_budget_ = kDefaultFourLineBudget;
  RowCounts line_totals_;
  std::array<RowCounts, kCountTables> line_bytes_;  // by sub-stream, channel and plane
  std::array<int32_t, kCountTables> plane_bytes_{};
};

}  // namespace vorkel
