#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "vorkel/boxes/decorrelationtype.hpp"
#include "vorkel/boxes/namespace.hpp"
#include "vorkel/marker/scantype.hpp"

namespace vorkel {

class ACTable;
class ACTemplate;
class AdobeMarker;
class Checksum;
class ChecksumBox;
class ColorTrafo;
class ColorTransformerFactory;
class Component;
class DataBox;
class DCT;
class EXIFMarker;
class Frame;
class HuffmanTable;
class HuffmanTemplate;
class JFIFMarker;
class LSColorTrafo;
class MergingSpecBox;
class Quantization;
class QuantizationTable;
class RestartIntervalMarker;
class Thresholds;

// All of a codestream that is neither a frame nor a scan: its table segments and its boxes, and the
// rules that follow from them. A LUT file has none of either, and gets the defaults.
//
// The residual and alpha codestreams have child tables, owned by their master. Only the main tables
// hold boxes, which the children find there.
class Tables : public JKeeper {
 public:
  explicit Tables(Environ* env);
  Tables(const Tables&) = delete;
  ~Tables();

  // Made on the first call.
  Tables* CreateResidualTables();
  Tables* CreateAlphaTables();
  bool isResidualTable() const { return residual_master_ != nullptr; }
  // Lets the image of a child release its tables with itself.
  void ReleaseChild(const Tables* child);

  // Reads segments up to the next frame, scan or end of the image. After an error the tables stay
  // usable, with what was read before it.
  void ParseTables(ByteStream* stream, Checksum* checksum, bool hierarchical, bool jpegls);
  // The same, a segment at a time: true as long as there may be more.
  void ParseTablesIncrementalInit(bool hierarchical);
  bool ParseTablesIncremental(ByteStream* stream, Checksum* checksum, bool hierarchical,
                              bool jpegls);
  // Leaves out the Adobe segment, and the code tables, which each scan writes.
  void WriteTables(ByteStream* stream);
  // Table segments never count towards the checksum.
  bool ChecksumTables() const { return false; }

  // Segments. An undefined code table becomes the default, if there is any segment of its kind.

  HuffmanTemplate* FindDCHuffmanTable(uint8_t index, ScanType type, uint8_t precision,
                                      uint8_t hidden, uint8_t scan) const;
  HuffmanTemplate* FindACHuffmanTable(uint8_t index, ScanType type, uint8_t precision,
                                      uint8_t hidden, uint8_t scan) const;
  ACTemplate* FindDCConditioner(uint8_t index, ScanType type, uint8_t precision, uint8_t hidden,
                                uint8_t scan) const;
  ACTemplate* FindACConditioner(uint8_t index, ScanType type, uint8_t precision, uint8_t hidden,
                                uint8_t scan) const;
  QuantizationTable* FindQuantizationTable(uint8_t index) const;
  uint32_t RestartIntervalOf() const;
  Thresholds* ThresholdsOf() const { return thresholds_.get(); }
  LSColorTrafo* LSColorTrafoOf() const { return ls_color_trafo_.get(); }
  bool isEXPDetected(bool& horizontal, bool& vertical) const;

  // Boxes; null where there is none.

  // The specification that governs this codestream.
  MergingSpecBox* ResidualSpecsOf() const;
  // That of the alpha channel: the master's for its tables, else the own, which a child lacks.
  MergingSpecBox* AlphaSpecsOf() const { return alpha_ ? Main().alpha_specs_ : alpha_specs_; }
  ChecksumBox* ChecksumOf() const {
    return (residual_master_ ? residual_master_ : this)->checksum_;
  }
  DataBox* ResidualDataOf() const;
  DataBox* AlphaDataOf() const;
  // For child tables, makes the box that their codestream is written into if there is none.
  void ProvideDataBox();
  DataBox* RefinementDataOf(uint16_t index) const {
    return Main().RefinementDataOf(index, RefinementTypeOf());
  }
  DataBox* RefinementDataOf(uint16_t index, uint32_t type) const;
  DataBox* AppendRefinementData();
  bool UseResiduals() const { return isResidualTable() || ResidualDataOf(); }
  bool UseRefinements() const { return refinements_; }

  NameSpace* ImageNamespace() { return &Main().image_names_; }
  NameSpace* AlphaNamespace() { return &Main().alpha_names_; }
  ToneMapperBox* FindToneMapping(uint8_t index) const {
    return OwnNamespace().FindNonlinearity(index);
  }
  MatrixBox* FindMatrix(DecorrelationType id) const {
    return OwnNamespace().FindMatrix(static_cast<uint8_t>(id));
  }
  // The box for the client's table at tag_base + 8 (uint16_t) or + 9 (float), made if it is new.
  ToneMapperBox* BuildToneMapping(const JPG_TagItem* tags, uint32_t tag_base, uint8_t in_bits,
                                  uint8_t out_bits);

  // The rules for a frame of `count` components.

  DecorrelationType LTrafoTypeOf(uint8_t count) const;
  DecorrelationType RTrafoTypeOf(uint8_t count) const;
  DecorrelationType CTrafoTypeOf(uint8_t count) const;
  // The fractional bits of the samples: of this codestream, of the base image, of the residual.
  uint8_t FractionalColorBitsOf(uint8_t count, bool) const;
  uint8_t FractionalLBitsOf(uint8_t count, bool dct) const;
  uint8_t FractionalRBitsOf(uint8_t count, bool dct) const;
  bool hasSeparateChroma(uint8_t count) const {
    return OwnTrafoTypeOf(count) != DecorrelationType::Identity;
  }
  uint8_t HiddenDCTBitsOf() const;
  bool isLossless() const;
  bool UseLosslessDCT() const;

  // The transformer built by the first call that succeeded, whatever the arguments are now.
  ColorTrafo* ColorTrafoOf(Frame* frame, Frame* residual, uint8_t pixel_type, bool encoding,
                           bool keep_ycbcr);
  // A new transform with the component's quantiser, for the caller to own.
  DCT* BuildDCT(Component* component, uint8_t count, uint8_t bits) const;

  // Choices of an encoder, none of which can be changed.

  bool isChromaCentered() const { return true; }
  bool isDownsamplingInterpolated() const { return false; }
  bool isOpenLoop() const { return false; }
  bool Optimization() const { return false; }
  bool isDeringingEnabled() const { return false; }
  uint8_t MaxErrorOf() const { return 0; }

 private:
  struct Expansion {
    bool horizontal, vertical;
  };

  Tables& Main() const { return *main_; }
  const NameSpace& OwnNamespace() const {
    return alpha_ ? Main().alpha_names_ : Main().image_names_;
  }
  DecorrelationType OwnTrafoTypeOf(uint8_t count) const;
  uint32_t RefinementTypeOf() const;
  std::unique_ptr<Tables> MakeChild() const;
  DataBox* MakeDataBox(uint32_t type);

  template <typename Segment, typename... Args>
  Segment& Provide(std::unique_ptr<Segment>& segment, Args... args);
  template <typename Segment>
  void ParseApplicationSegment(ByteStream* stream, std::unique_ptr<Segment>& segment, int least,
                               int most, int least_skipped);
  void ParseSegment(ByteStream* stream, int32_t marker, bool hierarchical, bool jpegls);
  void ParseExtension(ByteStream* stream);
  void ParseExpansion(ByteStream* stream, bool hierarchical);
  void ParseBoxSegment(ByteStream* stream);
  void Acknowledge(Box* box);
  void SkipRest(ByteStream* stream, int bytes, int least) const;

  Tables* main_ = this;
  Tables* residual_master_ = nullptr;
  bool alpha_ = false;  // of the alpha channel or of its residual

  std::unique_ptr<Quantization> quantization_;
  std::unique_ptr<HuffmanTable> huffman_;
  std::unique_ptr<ACTable> conditioning_;
  std::unique_ptr<RestartIntervalMarker> restart_interval_;
  std::unique_ptr<Thresholds> thresholds_;
  std::unique_ptr<LSColorTrafo> ls_color_trafo_;
  std::unique_ptr<JFIFMarker> jfif_;
  std::unique_ptr<EXIFMarker> exif_;
  std::unique_ptr<AdobeMarker> adobe_;
  std::optional<Expansion> expansion_;

  std::unique_ptr<Tables> residual_tables_, alpha_tables_;  // released after the name spaces
  OwnedList<Box> boxes_;
  NameSpace image_names_, alpha_names_;
  MergingSpecBox* specs_ = nullptr;
  MergingSpecBox* alpha_specs_ = nullptr;
  ChecksumBox* checksum_ = nullptr;
  DataBox* residual_data_ = nullptr;
  DataBox* alpha_data_ = nullptr;
  bool refinements_ = false;

  std::unique_ptr<ColorTransformerFactory> color_factory_;
  ColorTrafo* color_trafo_ = nullptr;
};

}  // namespace vorkel
