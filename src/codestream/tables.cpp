// What the tables hold, and how their children reach it.

#include "vorkel/codestream/tables.hpp"

#include "tools/report.hpp"
#include "vorkel/boxes/databox.hpp"
#include "vorkel/boxes/tabletonemappingbox.hpp"
#include "vorkel/colortrafo/colortransformerfactory.hpp"
#include "vorkel/marker/actable.hpp"
#include "vorkel/marker/appmarkers.hpp"
#include "vorkel/marker/huffmantable.hpp"
#include "vorkel/marker/lscolortrafo.hpp"
#include "vorkel/marker/marker.hpp"
#include "vorkel/marker/quantization.hpp"
#include "vorkel/marker/restartintervalmarker.hpp"
#include "vorkel/marker/thresholds.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "codestream/tables";
constexpr char kNoHuffman[] = "DHT marker missing for huffman encoded scan";

// Offsets that are added to the caller's tag base, not tags in themselves.
constexpr uint32_t kIntegerTableTag = 8, kFloatTableTag = 9;

// The first box in the list whose table is the client's, of either kind.
ToneMapperBox* FindTable(Box* list, const uint16_t* integers, const float* floats, uint32_t count,
                         uint8_t extra_bits) {
  for (Box& box : Chain(list)) {
    auto* integer_box = dynamic_cast<InverseToneMappingBox*>(&box);
    if (integer_box && integer_box->CompareTable(integers, count, extra_bits)) return integer_box;
    auto* float_box = dynamic_cast<FloatToneMappingBox*>(&box);
    if (float_box && float_box->CompareTable(floats, count, extra_bits)) return float_box;
  }
  return nullptr;
}

}  // namespace

Tables::Tables(Environ* env) : JKeeper(env), image_names_(env), alpha_names_(env) {
  // Both name spaces get the address of the list head, not its value, because the list is still
  // empty here. They share one list, since the boxes of the alpha channel are kept with those of
  // the image.
  image_names_.DefineSecondaryLookup(&boxes_.Head());
  alpha_names_.DefineSecondaryLookup(&boxes_.Head());
}

// In this order, which a client's memory hook can see. Child tables that no image has given back
// go last.
Tables::~Tables() {
  boxes_.Clear();
  ls_color_trafo_.reset();
  thresholds_.reset();
  quantization_.reset();
  huffman_.reset();
  conditioning_.reset();
  adobe_.reset();
  jfif_.reset();
  exif_.reset();
  color_factory_.reset();
  restart_interval_.reset();
}

// The child keeps the pointer to the main tables, so its boxes go to the main list, and it
// inherits the alpha flag, so the residual tables of an alpha channel count as alpha too. The
// caller sets what else sets the child apart.
std::unique_ptr<Tables> Tables::MakeChild() const {
  auto child = MakeOwned<Tables>(EnvironOf(), EnvironOf());
  child->main_ = main_;
  child->alpha_ = alpha_;
  return child;
}

Tables* Tables::CreateResidualTables() {
  if (!residual_tables_) {
    residual_tables_ = MakeChild();
    // The back pointer marks the child as residual: ResidualDataOf, ProvideDataBox and
    // RefinementTypeOf all decide by it.
    residual_tables_->residual_master_ = this;
  }
  return residual_tables_.get();
}

// Destroys the child and whatever tables hang below it. A pointer that matches neither child
// changes nothing.
void Tables::ReleaseChild(const Tables* child) {
  if (residual_tables_.get() == child) residual_tables_.reset();
  if (alpha_tables_.get() == child) alpha_tables_.reset();
}

Tables* Tables::CreateAlphaTables() {
  if (!alpha_tables_) {
    alpha_tables_ = MakeChild();
    // Set before the child is handed out, because residual tables made from it later copy the flag
    // in MakeChild.
    alpha_tables_->alpha_ = true;
  }
  return alpha_tables_.get();
}

void Tables::WriteTables(ByteStream* stream) {
  // A segment that was not created is left out together with its marker. The lambda is generic
  // because the segments share no type here.
  const auto write = [stream](uint16_t marker, const auto& segment) {
    if (!segment) return;
    stream->PutWord(marker);
    segment->WriteMarker(stream);
  };
  write(Marker::kApp1, exif_);
  write(Marker::kApp0, jfif_);
  write(Marker::kDqt, quantization_);
  write(Marker::kDri, restart_interval_);
  // Both kinds of LSE segment use the same marker; a reader tells them apart by the id byte after
  // the length, as ParseExtension does.
  write(Marker::kLse, thresholds_);
  write(Marker::kLse, ls_color_trafo_);
  Box::WriteBoxMarkers(boxes_.Head(), stream);
}

// A Huffman scan cannot be decoded without its tables, so a missing DHT is an error here, whereas
// the conditioners below may be absent.
HuffmanTemplate* Tables::FindDCHuffmanTable(uint8_t index, ScanType type, uint8_t precision,
                                            uint8_t hidden, uint8_t scan) const {
  if (!huffman_) Fail(ErrorNotDefined, "Tables::FindDCHuffmanTable", kNoHuffman);
  return huffman_->DCTemplateOf(index, type, precision, hidden, scan);
}

HuffmanTemplate* Tables::FindACHuffmanTable(uint8_t index, ScanType type, uint8_t precision,
                                            uint8_t hidden, uint8_t scan) const {
  if (!huffman_) Fail(ErrorNotDefined, "Tables::FindACHuffmanTable", kNoHuffman);
  return huffman_->ACTemplateOf(index, type, precision, hidden, scan);
}

ACTemplate* Tables::FindDCConditioner(uint8_t index, ScanType type, uint8_t precision,
                                      uint8_t hidden, uint8_t scan) const {
  // Null means that no DAC segment was seen, which is no error; the caller has to expect it.
  return conditioning_ ? conditioning_->DCTemplateOf(index, type, precision, hidden, scan)
                       : nullptr;
}

ACTemplate* Tables::FindACConditioner(uint8_t index, ScanType type, uint8_t precision,
                                      uint8_t hidden, uint8_t scan) const {
  return conditioning_ ? conditioning_->ACTemplateOf(index, type, precision, hidden, scan)
                       : nullptr;
}

// Does not return null: it fails both if there was no DQT at all and if there was one that left
// this index undefined.
QuantizationTable* Tables::FindQuantizationTable(uint8_t index) const {
  constexpr const char* kObject = "Tables::FindQuantizationTable";
  if (!quantization_) {
    Fail(ErrorNotDefined, kObject, "DQT marker missing, no quantization table defined");
  }
  QuantizationTable* table = quantization_->QuantizationTable(index);
  if (!table) Fail(ErrorNotDefined, kObject, "requested quantization matrix not defined");
  return table;
}

uint32_t Tables::RestartIntervalOf() const {
  return restart_interval_ ? restart_interval_->RestartIntervalOf() : 0;
}

// The two flags are written even if no EXP was found, as false. The result says whether there was
// a segment, and so can be true with both flags false.
bool Tables::isEXPDetected(bool& horizontal, bool& vertical) const {
  horizontal = expansion_ && expansion_->horizontal;
  vertical = expansion_ && expansion_->vertical;
  return expansion_.has_value();
}

MergingSpecBox* Tables::ResidualSpecsOf() const {
  // Boxes are accepted by the main tables alone, so residual and alpha tables look there. The
  // residual tables of the alpha channel get the alpha specifications through the inherited flag.
  return alpha_ ? Main().alpha_specs_ : Main().specs_;
}

DataBox* Tables::ResidualDataOf() const {
  // The box is held by the parent, so the parent and its residual tables see the same one.
  return (residual_master_ ? residual_master_ : this)->residual_data_;
}

// The alpha channel's own, else that of its tables; the alpha channel has none of its own.
DataBox* Tables::AlphaDataOf() const {
  return alpha_ || !alpha_tables_ ? alpha_data_ : alpha_tables_->alpha_data_;
}

DataBox* Tables::MakeDataBox(uint32_t type) {
  // Nothing here appends the box or frees it: the constructor gets the head of the main tables'
  // list, and the callers keep plain pointers.
  return new (EnvironOf()) DataBox(EnvironOf(), Main().boxes_.Head(), type);
}

void Tables::ProvideDataBox() {
  // Creates the box that carries these tables' codestream, once; a second call finds it and does
  // nothing. The main image's own tables match neither branch, as their data needs no box.
  if (residual_master_ && !ResidualDataOf()) {
    residual_master_->residual_data_ =
        MakeDataBox(alpha_ ? DataBox::kAlphaResidual : DataBox::kResidual);
  } else if (!residual_master_ && alpha_ && !alpha_data_) {
    alpha_data_ = MakeDataBox(DataBox::kAlpha);
  }
}

uint32_t Tables::RefinementTypeOf() const {
  if (alpha_) {
    return residual_master_ ? DataBox::kAlphaResidualRefinement : DataBox::kAlphaRefinement;
  }
  return residual_master_ ? DataBox::kResidualRefinement : DataBox::kRefinement;
}

DataBox* Tables::RefinementDataOf(uint16_t index, uint32_t type) const {
  return dynamic_cast<DataBox*>(Box::Find(boxes_.Head(), type, index));
}

DataBox* Tables::AppendRefinementData() { return MakeDataBox(RefinementTypeOf()); }

ToneMapperBox* Tables::BuildToneMapping(const JPG_TagItem* tags, uint32_t tag_base, uint8_t in_bits,
                                        uint8_t out_bits) {
  const auto* integers = TagList(tags).PointerOf<const uint16_t>(tag_base + kIntegerTableTag);
  const auto* floats = TagList(tags).PointerOf<const float>(tag_base + kFloatTableTag);
  // With neither tag given there is no tone mapping, which is not an error.
  if (!integers && !floats) return nullptr;
  // The output bits beyond eight go into a field of four bits, and a reader refuses a box of more
  // than 2^16 entries as too large: a codestream with either box could not be read again.
  if (in_bits > 16 || out_bits < 8 || out_bits > 23) {
    Fail(ErrorOutOfRange, "Tables::BuildToneMapping",
         "a tone mapping takes up to 16 bits to between 8 and 23");
  }
  // For example, 8 bits in and 12 bits out make a table of 256 entries with 4 extra bits. The
  // limit of 23 above gives 15, the most that four bits hold.
  const uint32_t count = 1u << in_bits;
  const auto extra_bits = static_cast<uint8_t>(out_bits - 8);
  Box*& list = Main().boxes_.Head();
  // An equal table is shared, so that the codestream carries it once and no further id is used up.
  // The search therefore has to come before the allocation of the id.
  if (ToneMapperBox* box = FindTable(list, integers, floats, count, extra_bits)) return box;

  const uint8_t index = ImageNamespace()->AllocateNonlinearityID();
  const auto define = [&](auto* box, const auto* values) -> ToneMapperBox* {
    box->DefineTable(index, values, count, extra_bits);
    return box;
  };
  // If the client gave both tables, the integer one wins.
  return integers ? define(new (EnvironOf()) InverseToneMappingBox(EnvironOf(), list), integers)
                  : define(new (EnvironOf()) FloatToneMappingBox(EnvironOf(), list), floats);
}

}  // namespace vorkel
