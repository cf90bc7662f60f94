// Setting a scan up for encoding, and finding its code tables.

#include "marker/scantags.hpp"
#include "tools/report.hpp"
#include "vorkel/codestream/tables.hpp"
#include "vorkel/coding/huffmantemplate.hpp"
#include "vorkel/marker/actable.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/marker/huffmantable.hpp"
#include "vorkel/marker/scan.hpp"

namespace vorkel {
namespace {

using Mode = ScanTraits::Mode;

// The same source name as in scan.cpp, so errors from either half of the class are reported alike.
constexpr char kSource[] = "marker/scan";
constexpr char kInstall[] = "Scan::InstallDefaults";

constexpr uint8_t kDefaultPredictor = 4;

}  // namespace

// The first checks come before any member is changed. The parameter checks further down can still
// fail with fields already set, but as the coder is made last, the call can then be repeated.
void Scan::InstallDefaults(uint8_t count, uint32_t tag_offset, const JPG_TagItem* tags) {
  Tables* tables = frame_->TablesOf();
  const bool separate_chroma = tables->hasSeparateChroma(frame_->DepthOf());
  const ScanTraits traits = TraitsOf(frame_->ScanTypeOf());
  if (traits.mode == Mode::kNone) {
    Fail(ErrorUnsupportedFeature, kInstall, "sorry, unknown frame type, not yet implemented");
  }
  if (count < 1 || count > kMaxComponents) {
    Fail(ErrorOutOfRange, kInstall, "JPEG allows only between one and four components per scan");
  }
  // The coder took its parameters when it was made, so new settings would no longer reach it.
  if (coder_) {
    Fail(ErrorAlreadyDefined, "Scan::CompleteSettings",
         "Settings are already installed and active");
  }

  component_count_ = count;
  hidden_bits_ = tables->HiddenDCTBitsOf();
  near_ = interleave_ = point_transform_ = 0;
  // Huffman types get their own Huffman tables, arithmetic ones their own conditioning, and near
  // lossless scans neither.
  if (traits.huffman) {
    huffman_ = MakeOwned<HuffmanTable>(EnvironOf(), EnvironOf());
  } else if (frame_->ScanTypeOf() != LSNearLossless) {
    conditioning_ = MakeOwned<ACTable>(EnvironOf(), EnvironOf());
  }
  for (int k = 0; k < kMaxComponents; ++k) {
    // Without tags the positions take the components 0, 1, 2 and 3. All four are filled, whatever
    // the count.
    const auto id =
        static_cast<uint8_t>(ScanTags(tags, tag_offset).DataOf(ScanTagComponent + k, k));
    // With separate chroma, components 0, 1 and 2 use the tables 0, 1 and 1; otherwise all use
    // table 0. The lossless modes keep the last index at 0.
    const bool chroma = separate_chroma && id != 0;
    positions_[k] = {id, chroma, chroma && traits.mode != Mode::kLossless};
  }
  if (traits.mode == Mode::kProgressive) InstallProgressiveParameters(tag_offset, tags);
  if (traits.mode == Mode::kLossless) InstallLosslessParameters(tag_offset, tags);
  // Has to come last, because CreateParser hands near_ and the bit shifts to the coder and tests
  // the interleaving and the count.
  CreateParser();
}

void Scan::InstallProgressiveParameters(uint32_t tag_offset, const JPG_TagItem* tags) {
  const Requirement require(EnvironOf(), ErrorInvalidRequest, kInstall, kSource);
  const ScanTags settings(tags, tag_offset);
  const bool residual = TraitsOf(frame_->ScanTypeOf()).residual;
  const int32_t start = settings.DataOf(ScanTagSpectralStart);
  // Without tags a residual scan covers 0 to 63, any other just the DC coefficient.
  const int32_t stop = settings.DataOf(ScanTagSpectralStop, residual ? kLastFrequency : 0);
  // A start of 0 with a stop of 5 would mix DC and AC and is refused, except in residual scans.
  require(residual || start != 0 || stop == 0,
          "DC coefficients must be in a separate scan in the progressive mode");
  require(stop >= start,
          "Spectral selection stop must be larger or equal than spectral selection start");
  // A scan that starts above 0 holds AC coefficients only and may have just one component.
  require(residual || start == 0 || component_count_ == 1,
          "In the progressive mode, the AC components must be coded in all separate scans");
  if (stop > kLastFrequency) {
    Fail(ErrorOutOfRange, kInstall, "Spectral selection stop is out of range, must be <= 63");
  }
  // Taken as 64 bits so that adding 1 to the largest tag value cannot overflow.
  const int64_t high_bit = settings.DataOf(ScanTagApproxHigh);
  const int64_t low_bit = settings.DataOf(ScanTagApproxLow);
  // A high bit of 0 marks a first pass. A refinement goes down by one bit: 3 to 2 passes, 3 to 1
  // does not.
  require(high_bit == 0 || high_bit == low_bit + 1,
          "Successive approximation refinement must include only a single bitplane");
  // The stop and the bit positions are checked but not kept, as the header has room for the start
  // only.
  near_ = static_cast<uint8_t>(start);
}

void Scan::InstallLosslessParameters(uint32_t tag_offset, const JPG_TagItem* tags) {
  if (frame_->ScanTypeOf() == LSNearLossless) {
    // The interleaving and the error bound come from the plain tags, without the frame's offset,
    // while the point transform below honors it.
    const int32_t interleave = TagList(tags).DataOf(ScanTagInterleave);
    if (interleave < 0 || interleave > 2) {
      Fail(ErrorInvalidRequest, kInstall, "Invalid component interleaving mode for JPEG LS scans");
    }
    interleave_ = static_cast<uint8_t>(interleave);
    near_ = static_cast<uint8_t>(TagList(tags).DataOf(LutTagScanNear));
  } else if (!TraitsOf(frame_->ScanTypeOf()).differential) {
    // Differential types keep the 0 set by InstallDefaults. CheckParsedParameters asks for just
    // that: 0 for them, anything else for the remaining lossless types.
    near_ = kDefaultPredictor;
  }
  const int32_t point = ScanTags(tags, tag_offset).DataOf(ScanTagPointTransform);
  // At least one bit must remain: with a precision of 8, a shift of 7 is the largest allowed.
  if (point < 0 || point >= frame_->PrecisionOf()) {
    Fail(ErrorOutOfRange, kInstall,
         "Point transformation removes more bits than available in the source data");
  }
  point_transform_ = static_cast<uint8_t>(point);
}

// All look-ups take the same arguments, from which they make a default for an undefined table.
template <typename Owner, typename Lookup>
auto Scan::LookUp(Owner* owner, Lookup lookup, uint8_t table) const {
  // The owner may be the scan's own tables or the frame's. A look-up passed in has to accept
  // exactly this argument list, in which the scan number is cut to a byte.
  return (owner->*lookup)(table, frame_->ScanTypeOf(), frame_->PrecisionOf(),
                          frame_->HiddenPrecisionOf(), static_cast<uint8_t>(number_));
}

HuffmanTemplate* Scan::OwnDCTemplateOf(uint8_t position, const char* object) {
  // InstallDefaults creates huffman_ for Huffman types only, so other scans fail here. The object
  // is the name of the calling method, for the error report.
  if (!huffman_) Fail(ErrorNotDefined, object, "requested DC Huffman coding table not defined");
  return LookUp(huffman_.get(), &HuffmanTable::DCTemplateOf, PositionOf(position).dc_table);
}

HuffmanTemplate* Scan::OwnACTemplateOf(uint8_t position, const char* object) {
  if (!huffman_) Fail(ErrorNotDefined, object, "requested AC Huffman coding table not defined");
  return LookUp(huffman_.get(), &HuffmanTable::ACTemplateOf, PositionOf(position).ac_table);
}

HuffmanDecoder* Scan::DCHuffmanDecoderOf(uint8_t position) {
  const uint8_t table = PositionOf(position).dc_table;
  // Decoders come from the frame's tables, while the coders and statistics below use the scan's
  // own.
  return LookUp(frame_->TablesOf(), &Tables::FindDCHuffmanTable, table)->DecoderOf();
}

HuffmanDecoder* Scan::ACHuffmanDecoderOf(uint8_t position) {
  const uint8_t table = PositionOf(position).ac_table;
  return LookUp(frame_->TablesOf(), &Tables::FindACHuffmanTable, table)->DecoderOf();
}

HuffmanCoder* Scan::DCHuffmanCoderOf(uint8_t position) {
  HuffmanTemplate* table = OwnDCTemplateOf(position, "Scan::DCHuffmanCoderOf");
  // The statistics go in before the coder is fetched, so that it matches the adjusted table.
  table->AdjustToStatistics();
  return table->EncoderOf();
}

HuffmanCoder* Scan::ACHuffmanCoderOf(uint8_t position) {
  HuffmanTemplate* table = OwnACTemplateOf(position, "Scan::ACHuffmanCoderOf");
  table->AdjustToStatistics();
  return table->EncoderOf();
}

HuffmanStatistics* Scan::DCHuffmanStatisticsOf(uint8_t position) {
  // The flag tells DC statistics from AC ones, so it has to fit the kind of template asked for.
  return OwnDCTemplateOf(position, "Scan::DCHuffmanStatisticsOf")->StatisticsOf(true);
}

HuffmanStatistics* Scan::ACHuffmanStatisticsOf(uint8_t position) {
  return OwnACTemplateOf(position, "Scan::ACHuffmanStatisticsOf")->StatisticsOf(false);
}

ACTemplate* Scan::DCConditionerOf(uint8_t position) {
  const uint8_t table = PositionOf(position).dc_table;
  // A scan set up for arithmetic encoding uses its own conditioning; without one, the frame's
  // tables answer. ACConditionerOf chooses in the same way.
  return conditioning_ ? LookUp(conditioning_.get(), &ACTable::DCTemplateOf, table)
                       : LookUp(frame_->TablesOf(), &Tables::FindDCConditioner, table);
}

ACTemplate* Scan::ACConditionerOf(uint8_t position) {
  const uint8_t table = PositionOf(position).ac_table;
  return conditioning_ ? LookUp(conditioning_.get(), &ACTable::ACTemplateOf, table)
                       : LookUp(frame_->TablesOf(), &Tables::FindACConditioner, table);
}

}  // namespace vorkel
