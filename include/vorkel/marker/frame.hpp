#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "vorkel/marker/component.hpp"
#include "vorkel/marker/lutgeometry.hpp"
#include "vorkel/marker/scantype.hpp"
#include "vorkel/tools/object.hpp"
#include "vorkel/tools/ownedlist.hpp"

namespace vorkel {

class BufferCtrl;
class ByteStream;
class Checksum;
class DataBox;
class DCT;
class Image;
class LineBuffer;
class ResidualBlockHelper;
class Scan;
class Tables;
struct Line;

// Encoder settings of a LUT frame.
inline constexpr uint32_t LutTagNear0 = 0x80000220;          // + plane
inline constexpr uint32_t LutTagNear1 = 0x80000261;          // + plane
inline constexpr uint32_t LutTagNear2 = 0x80000271;          // + plane
inline constexpr uint32_t LutTagPixelPerCycle = 0x80000290;  // + channel
// One scan of a progressive frame: a nested tag list.
inline constexpr uint32_t ScanTagParameters = 0x8000020E;
// In such a list: the scans cover all components but the first, if there are others.
inline constexpr uint32_t ScanTagChromaScans = 0x80000305;

// One frame of a codestream: its geometry, its components and its scans.
//
// A LUT frame has one component for each channel and one scan for each channel and plane. It works
// on three line buffers: a scan decodes into the current plane, which is predicted from the
// reference plane (the plane before it) and then dealt into every n-th column of the image.
class Frame : public JKeeper {
 public:
  Frame(Image* image, Tables* tables, ScanType type);
  ~Frame();

  Image* ImageOf() const { return image_; }
  Tables* TablesOf() const { return tables_; }
  ScanType ScanTypeOf() const { return type_; }
  bool isDCTBased() const;

  // The next level of a hierarchical image.
  Frame* NextOf() const { return next_; }
  void TagOn(Frame* next) { next_ = next; }

  // Geometry.

  // Stands in for a frame header. Refuses counts beyond the LUT tables, no channels or planes,
  // precisions of 32 bits and more and widths whose lines cannot be padded; a refused call
  // changes nothing.
  void SettingDefaultMarker(uint32_t* lut_widths, uint32_t height, uint8_t precision,
                            uint8_t planes, uint8_t (*paral)[kMaxPlanes], uint8_t depth);
  // Creates the components of that geometry. Reads nothing.
  void ParseMarker(ByteStream* stream);
  void PostImageHeight(uint32_t height);
  // For a frame that is to be like this one.
  LutGeometry GeometryOf() const;

  // The working width: that of the LUT or of a plane, as the last Setting...Width chose.
  uint32_t WidthOf() const { return width_; }
  uint32_t HeightOf() const { return height_; }  // 0 until a DNL marker tells
  uint8_t DepthOf() const { return depth_; }
  uint8_t PrecisionOf() const { return precision_; }
  uint8_t HiddenPrecisionOf() const;
  // Half the range of that precision: what the block transforms take off the samples.
  int32_t LevelOf() const;
  uint8_t PointPreShiftOf() const;
  uint32_t MaxLutWidthOf() const { return max_lut_width_; }
  // A fourth component has no LUT settings of its own and is as wide as the frame.
  uint32_t LutWidthOf(int channel) const;
  uint8_t getParalNumber(int plane, int channel) const;
  uint8_t getPixelPerCycle(int channel) const;
  uint8_t getMaxPixelPerCycle() const;

  uint8_t PlaneIdxOf() const { return plane_; }
  uint8_t PlaneNumOf() const { return planes_; }
  void setPlaneIdx(uint8_t plane);
  void setPlaneNum(uint8_t planes);

  void SettingLutWidth() { width_ = max_lut_width_; }
  void SettingPlaneWidth() { width_ = max_lut_width_ / planes_; }
  // To the plane width of the current scan's channel.
  void SettingSprWidth();
  // Derives the channels' plane widths from the plane count.
  void SettingChannelWidth(bool);

  // Both raise ErrorNotDefined for a component that does not exist.
  Component* ComponentOf(uint8_t index) const;
  Component* FindComponent(uint8_t id) const;

  // Buffers. The frame only borrows them; whoever has one built owns it.

  // Null for a residual frame, which works in its master's buffer.
  BufferCtrl* BuildImageBuffer();
  // A LineAdapter, for one level of a hierarchical image.
  BufferCtrl* BuildLineAdapter();
  void SetImageBuffer(BufferCtrl* buffer) { image_buffer_ = buffer; }
  void SetPlaneBuffer(BufferCtrl* current, BufferCtrl* reference);
  // Lets the block buffer of this frame code the residual frame along with it.
  void ExtendImageBuffer(BufferCtrl* buffer, Frame* residual);

  // Scans.

  Scan* CurrentScanOf() const { return current_scan_; }
  // The channel of the current scan; raises ErrorNotDefined without one.
  uint8_t CurrentChannelOf() const;
  void ResetToFirstScan() { current_scan_ = scans_.Head(); }
  Scan* AttachScan();
  Scan* NextScan();

  // Decoding. Every scan takes two calls of StartParseScan, of which the first gives null. Then
  // come SetBACParalNum, SetDecBACStream, the scan's rows and EndParseScan.

  Scan* StartParseScan(ByteStream* stream, Checksum* checksum);
  void SetBACParalNum(int plane);
  void SetDecBACStream(ByteStream** streams, Checksum* checksum);
  void EndParseScan();
  // A LUT scan header has no marker, so one is always taken to follow and the frame never ends:
  // its reader counts the scans.
  bool ScanForScanHeader(ByteStream*) const { return true; }
  bool isEndOfFrame() const { return false; }
  // Whether another scan follows, in the stream or in a refinement box.
  bool ParseTrailer(ByteStream* stream);

  // LUT planes, decoding. These work on the channel of the current scan.

  // Provides all lines of the three buffers.
  void CreateBuffer();
  // Adds the prediction from the reference plane to the residuals in the current plane.
  void InterRecon();
  void CopyRec2Ref();
  void SetPlanePel(int plane);
  // Gives the image what those three would, without keeping the current or a reference plane.
  void FinishPlane();
  // One file for each channel: a byte a sample, row by row.
  void writeLut(const char** paths);

  // LUT planes, encoding. The first three work on the current scan and all behind it.

  void GetPlanePel(int plane);
  void OptimizePelOffset();
  void InterPred();
  void CopyRec2Ref_all();
  void SetNear(int plane);
  void SetAddNear(int, int (*additions)[kMaxPlanes]);

  // Encoder set-up. Scan tags are looked up with `tag_offset` added, then without.

  // Defines components and scans, and returns the first scan if there is one. `lut_widths` holds a
  // width for each of up to three channels; `sub_x` and `sub_y` may be null or end early with a 0.
  Scan* InstallDefaultParameters(uint32_t* lut_widths, uint32_t height, uint8_t depth,
                                 uint8_t precision, bool write_dnl, const uint8_t* sub_x,
                                 const uint8_t* sub_y, uint32_t tag_offset,
                                 const JPG_TagItem* tags);
  Component* DefineComponent(uint8_t index, uint8_t sub_x, uint8_t sub_y);
  void ComputeMCUSizes();
  static int gcd(int a, int b);
  void CreateSequentialScanParameters(bool single, uint32_t tag_offset, const JPG_TagItem* tags);
  void CreateProgressiveScanParameters(bool ac_scan, uint32_t tag_offset, const JPG_TagItem* item,
                                       const JPG_TagItem* scan_tags);

  // Encoding.

  // A LUT frame has no header: this only computes the MCU sizes.
  void WriteMarker(ByteStream*) { ComputeMCUSizes(); }
  void WriteFrameType(ByteStream* stream) const;
  Scan* StartWriteScan(ByteStream* stream, Checksum* checksum);
  Scan* StartMeasureScan();
  Scan* StartOptimizeScan();
  void SetEncBACStream(ByteStream** streams, Checksum* checksum, int count);
  void EndWriteScan();
  void CompleteRefimentScan(ByteStream* stream);
  void WriteTrailer(ByteStream* stream);
  void OptimizeDCTBlock(int32_t bx, int32_t by, uint8_t component, DCT* dct, int32_t* block);

 private:
  struct Channel {
    uint32_t lut_width = 0;
    uint32_t plane_width = 0;
    uint8_t pixels_per_cycle = 0;  // 0 switches the encoder's bin budget off
    std::array<uint8_t, kMaxPlanes> sub_streams{};
    std::array<uint8_t, kMaxPlanes> near_base{};
    std::array<uint8_t, kMaxPlanes> near_addition{};
  };

  const Channel& ChannelOf(int channel) const;
  void CheckPlane(int plane, int planes) const;
  Scan& CurrentScan(const char* object) const;
  Scan* AppendScan();

  int FractionalBitsOf() const;
  uint32_t PlaneWidthOf(Scan& scan) const;
  LineBuffer& Rewind(BufferCtrl* buffer, Scan& scan) const;
  Line* RowsOf(BufferCtrl* buffer, Scan& scan) const;
  template <typename Operation>
  void ForEachRow(Scan& scan, BufferCtrl* other, Operation operation) const;
  template <typename Operation>
  void ForEachInterleaved(Scan& scan, int plane, Operation operation) const;
  template <int sign>
  void ApplyPrediction(Scan& scan) const;
  void CopyRec2Ref(Scan& scan);
  void OptimizePelOffset(Scan& scan);
  void WriteChannel(Scan& scan, const char* const* paths);

  void InstallChannels(const uint32_t* lut_widths, uint8_t depth, const JPG_TagItem* tags);
  void CheckPrecision() const;
  void CreateScans(uint32_t tag_offset, const JPG_TagItem* tags);
  void CreateScan(int first, int count, uint32_t tag_offset, const JPG_TagItem* tags);

  Image* image_;
  Tables* tables_;
  Frame* next_ = nullptr;
  ScanType type_;

  uint32_t width_ = 0;
  uint32_t max_lut_width_ = 0;
  uint32_t height_ = 0;
  uint8_t precision_ = 0;
  uint8_t depth_ = 0;
  uint8_t planes_ = 1;  // never 0
  uint8_t plane_ = 0;
  std::array<Channel, kMaxChannels> channels_{};
  EnvVector<std::unique_ptr<Component>> components_;

  OwnedList<Scan> scans_;
  Scan* last_scan_ = nullptr;
  Scan* current_scan_ = nullptr;
  bool scan_pending_ = false;  // between the two calls of StartParseScan

  BufferCtrl* image_buffer_ = nullptr;
  BufferCtrl* current_plane_ = nullptr;
  BufferCtrl* reference_plane_ = nullptr;
  std::unique_ptr<ResidualBlockHelper> block_helper_;

  DataBox* refinement_box_ = nullptr;
  uint16_t refinement_count_ = 0;
  bool refinement_pending_ = false;
  bool write_dnl_ = false;
};

}  // namespace vorkel
