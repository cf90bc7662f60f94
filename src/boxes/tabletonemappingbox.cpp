/*
 * Keeps tone mappings given as explicit tables, with integer or float entries, and derives inverse
 * and upscaled tables from them when asked. A shared template holds the entries, the output
 * precision and the cached inverse, and checks requests against them. New entries come from Define
 * or from a parser by way of Resize; both first retire the old tables, so pointers already handed
 * out do not dangle. The index is set last, after the entries are in place.
 */
#include "vorkel/boxes/tabletonemappingbox.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "boxes/inversetable.hpp"
#include "io/fieldreader.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

constexpr char kIntegerSource[] = "boxes/inversetonemappingbox";
constexpr char kFloatSource[] = "boxes/floattonemappingbox";

constexpr int kMaxInputBits = 16;
constexpr uint64_t kMinEntries = 256;
// Passed as extra_bits to leave the output precision of a float table open. It lies far above the
// 15 allowed for real values, so the two cannot be mixed up.
constexpr uint8_t kOpenPrecision = 255;

}  // namespace

template <typename Value, typename Entry>
void TableToneMappingBox<Value, Entry>::Define(uint8_t index, const Value* values, uint32_t count,
                                               uint8_t extra_bits, EnvVector<float>* derived) {
  constexpr const char* kObject = std::is_floating_point_v<Value>
                                      ? "FloatToneMappingBox::DefineTable"
                                      : "InverseToneMappingBox::DefineTable";
  // Only float tables may leave the precision open; for integers 255 goes through the range check
  // and is refused.
  const bool open = std::is_floating_point_v<Value> && extra_bits == kOpenPrecision;
  CheckedIndex(index, kObject, source_);
  out_bits_ =
      open ? std::nullopt : std::optional(kBaseBits + Checked(extra_bits, 15, kObject, source_));
  // Comes after the checks, so refused arguments leave the old table in use, and before assign,
  // which would otherwise overwrite storage that callers may still read.
  Retire(derived);
  table_.assign(values, values + count);
  index_ = index;
}

// Moves the current tables into a record at the front of retired_ and leaves empty ones behind.
// Moving a vector keeps its storage, so earlier pointers into the data stay good.
template <typename Value, typename Entry>
void TableToneMappingBox<Value, Entry>::Retire(EnvVector<float>* derived) {
  Environ* env = EnvironOf();
  EnvVector<float> none(env);
  if (!derived) derived = &none;
  // With nothing to keep, no record is made, as on the first definition.
  if (table_.empty() && inverse_.empty() && derived->empty()) return;
  retired_.Head() =
      new (env) Retired(std::exchange(table_, EnvVector<Entry>(env)),
                        std::exchange(inverse_, EnvVector<int32_t>(env)),
                        std::exchange(*derived, EnvVector<float>(env)), retired_.Head());
}

template <typename Value, typename Entry>
bool TableToneMappingBox<Value, Entry>::CompareTable(const Value* values, uint32_t count,
                                                     uint8_t extra_bits) const {
  // An open precision matches only kOpenPrecision. The form of std::equal with two ends compares
  // the lengths too, so a table that is merely a prefix does not match.
  return isDefined() && values &&
         extra_bits == (out_bits_ ? *out_bits_ - kBaseBits : kOpenPrecision) &&
         std::equal(table_.begin(), table_.end(), values, values + count);
}

template <typename Value, typename Entry>
void TableToneMappingBox<Value, Entry>::CheckPayloadSize(uint64_t size, const char* object) const {
  // One leading byte plus at most 65536 values: for float that is 1 + 4 * 65536 = 262145 bytes.
  if (size > 1 + (sizeof(Value) << kMaxInputBits)) {
    Refuse(ErrorMalformedStream, object,
           "Malformed JPEG stream, inverse tone mapping box is too large");
  }
  // The leading byte makes a good size odd, since entries take an even number of bytes. At least
  // 256 entries are needed, so the smallest float payload is 1025 bytes.
  if (size % 2 == 0 || size < kMinEntries * sizeof(Value)) {
    Refuse(ErrorMalformedStream, object,
           "Malformed JPEG stream, number of table entries in the inverse tone mapping box is "
           "invalid");
  }
}

template <typename Value, typename Entry>
void TableToneMappingBox<Value, Entry>::Resize(uint64_t entries, const char* object,
                                               EnvVector<float>* derived) {
  // Requests name the input precision in bits, so only a power of two can ever match one. Zero
  // entries fail this test as well.
  if (!std::has_single_bit(entries)) {
    Refuse(ErrorMalformedStream, object,
           "Malformed JPEG stream, number of table entries in the inverse tone mapping box must be "
           "a power of two");
  }
  // The parser fills table_ in place after this call and may fail halfway. The index stays empty
  // until it has read the last entry.
  index_.reset();
  Retire(derived);
  table_.resize(entries);
}

template <typename Value, typename Entry>
void TableToneMappingBox<Value, Entry>::CheckInput(uint8_t in_bits, const char* object) const {
  // The bit count is tested before it is used as a shift. The size must match exactly: 1024
  // entries serve 10 input bits and nothing else.
  if (!isDefined() || in_bits > kMaxInputBits || table_.size() != size_t{1} << in_bits) {
    Refuse(ErrorInvalidRequest, object,
           "Codestream is requesting a tone mapping that does not fit to the input bit precision.");
  }
}

template <typename Value, typename Entry>
void TableToneMappingBox<Value, Entry>::CheckRequest(uint8_t in_bits, int out_bits,
                                                     uint8_t in_fract, const char* object) const {
  // While the precision is open, any output depth passes.
  if (out_bits_ && out_bits_ != out_bits) {
    Refuse(
        ErrorInvalidRequest, object,
        "Codestream is requesting a tone mapping that does not fit to the output bit precision.");
  }
  CheckInput(in_bits, object);
  // Entries exist only for whole input samples, so fraction bits on the input cannot be served
  // from this table.
  if (in_fract != 0) {
    Refuse(ErrorInvalidRequest, object,
           "Codestream is requesting a lookup table in a path that requires fractional bits");
  }
}

template <typename Value, typename Entry>
template <typename Position>
int32_t* TableToneMappingBox<Value, Entry>::InverseOf(Position position, const char* object) {
  // Built at the first request and then kept until Retire takes it away together with the entries
  // it came from.
  if (inverse_.empty()) {
    const size_t size = TableSizeFor(out_bits_.value_or(0), object, source_);
    EnvVector<int32_t> positions(table_.size(), EnvironOf());
    std::ranges::transform(table_, positions.begin(), [&](Entry entry) {
      // Positions are forced into 0 to size - 1, so that each can index the inverse. The order of
      // calls matters for NaN: fmax returns its other argument, so a NaN entry lands at 0.
      return static_cast<int32_t>(
          std::fmin(std::fmax(position(entry), 0), static_cast<double>(size - 1)));
    });
    inverse_ = InvertTable(EnvironOf(), positions, size);
  }
  return inverse_.data();
}

// The template's members are defined in this source file, so the two variants in use are
// instantiated here for other sources to link to.
template class TableToneMappingBox<uint16_t, int32_t>;
template class TableToneMappingBox<float, float>;

InverseToneMappingBox::InverseToneMappingBox(Environ* env, Box*& list)
    : TableToneMappingBox(env, list, kType, kIntegerSource) {}

bool InverseToneMappingBox::ParseBoxContent(ByteStream* stream, uint64_t size) {
  constexpr const char* kObject = "InverseToneMappingBox::ParseBoxContent";
  CheckPayloadSize(size, kObject);
  FieldReader in(stream, kIntegerSource, kObject);
  const auto [index, extra_bits] = in.SplitByte();
  // Entries take two bytes up to 16 output bits and four beyond that. The payload size without its
  // leading byte is divided by this to get their number.
  const int entry_size = kBaseBits + extra_bits > 16 ? 4 : 2;
  Resize((size - 1) / entry_size, kObject);
  // Four-byte entries may use all 32 bits, so a large one can be negative in table_.
  for (int32_t& entry : table_) entry = static_cast<int32_t>(in.Bytes(entry_size));
  out_bits_ = kBaseBits + extra_bits;
  index_ = index;
  return true;
}

bool InverseToneMappingBox::CreateBoxContent(MemoryStream* stream) {
  if (!isDefined() || !out_bits_) return false;
  stream->PutNibbles(TableDestinationOf(), *out_bits_ - kBaseBits);
  for (const int32_t entry : table_) {
    // Over 16 bits the high word goes first: 0x00012345 is written as 0x0001 and then 0x2345.
    // Below that the low word holds the whole entry.
    if (out_bits_ > 16) stream->PutWord(static_cast<uint16_t>(entry >> 16));
    stream->PutWord(static_cast<uint16_t>(entry));
  }
  return true;
}

// Nothing is computed: the pointer leads straight to table_. Output bits and fraction bits are
// compared as one sum with the precision of the table.
const int32_t* InverseToneMappingBox::ScaledTableOf(uint8_t in_bits, uint8_t out_bits,
                                                    uint8_t in_fract, uint8_t out_fract) {
  CheckRequest(in_bits, out_bits + out_fract, in_fract, "InverseToneMappingBox::ScaledTableOf");
  return table_.data();
}

int32_t* InverseToneMappingBox::InverseScaledTableOf(uint8_t in_bits, uint8_t out_bits,
                                                     uint8_t in_fract, uint8_t out_fract) {
  constexpr const char* kObject = "InverseToneMappingBox::InverseScaledTableOf";
  CheckRequest(in_bits, out_bits + out_fract, in_fract, kObject);
  // The cast undoes the sign of entries with the top bit set. They count as very large and go to
  // the last position, not to 0.
  return InverseOf([](int32_t entry) -> double { return static_cast<uint32_t>(entry); }, kObject);
}

FloatToneMappingBox::FloatToneMappingBox(Environ* env, Box*& list)
    : TableToneMappingBox(env, list, kType, kFloatSource), upscaled_(env) {}

bool FloatToneMappingBox::ParseBoxContent(ByteStream* stream, uint64_t size) {
  constexpr const char* kObject = "FloatToneMappingBox::ParseBoxContent";
  CheckPayloadSize(size, kObject);
  FieldReader in(stream, kFloatSource, kObject);
  const auto [index, reserved] = in.SplitByte();
  if (reserved != 0) {
    Refuse(ErrorMalformedStream, kObject,
           "Malformed JPEG stream, the value of R_d of this box must be zero");
  }
  // The upscaled table is passed along because it was made from the old entries and has to be
  // retired with them.
  Resize((size - 1) / sizeof(float), kObject, &upscaled_);
  for (float& entry : table_) entry = IEEEDecode(in.Long());
  // The payload names no output precision, so it stays open until the first request for an
  // inverse.
  out_bits_.reset();
  index_ = index;
  return true;
}

// Hands over upscaled_ so that it is retired along with the entries; otherwise UpscaleTable would
// go on returning values of the former table.
void FloatToneMappingBox::DefineTable(uint8_t index, const float* values, uint32_t count,
                                      uint8_t extra_bits) {
  Define(index, values, count, extra_bits, &upscaled_);
}

bool FloatToneMappingBox::CreateBoxContent(MemoryStream* stream) {
  if (!isDefined()) return false;
  stream->PutNibbles(TableDestinationOf(), 0);
  for (const float entry : table_) stream->PutLong(IEEEEncode(entry));
  return true;
}

const float* FloatToneMappingBox::FloatTableOf(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract,
                                               uint8_t out_fract) {
  CheckRequest(in_bits, out_bits + out_fract, in_fract, "FloatToneMappingBox::FloatTableOf");
  return table_.data();
}

int32_t* FloatToneMappingBox::InverseScaledTableOf(uint8_t in_bits, uint8_t out_bits,
                                                   uint8_t in_fract, uint8_t out_fract) {
  constexpr const char* kObject = "FloatToneMappingBox::InverseScaledTableOf";
  // The first request fixes the precision, which must leave the inverse a table that can be had.
  if (!out_bits_) {
    // Called only for its check; the size is not used here. It comes before the assignment, so a
    // refused request leaves the precision open.
    TableSizeFor(out_bits + out_fract, kObject, kFloatSource);
    out_bits_ = out_bits + out_fract;
  }
  CheckRequest(in_bits, out_bits + out_fract, in_fract, kObject);
  // Entries count whole output samples, so the fraction bits are put on here: 100.5 with 4 of them
  // is position 1608.
  return InverseOf([=](float entry) -> double { return std::ldexp(entry, out_fract); }, kObject);
}

const float* FloatToneMappingBox::UpscaleTable(uint8_t in_bits, uint8_t, uint8_t in_fract,
                                               uint8_t) {
  constexpr const char* kObject = "FloatToneMappingBox::UpscaleTable";
  CheckInput(in_bits, kObject);
  // Without fraction bits every index is an entry, and no copy is needed.
  if (in_fract == 0) return table_.data();
  if (upscaled_.empty()) {
    upscaled_.resize(TableSizeFor(in_bits + in_fract, kObject, kFloatSource));
    for (size_t i = 0; i < upscaled_.size(); ++i) {
      // The upper bits of i pick an entry and the lower ones the way to the next. With in_fract 2,
      // i = 7 gives low 1, high 2 and share 0.75, so the result is 0.25 * table_[1] + 0.75 *
      // table_[2]. After the last entry there is no neighbor, so high stays on it and the value is
      // held: with 256 entries, 1020 to 1023 all use entry 255.
      const size_t low = i >> in_fract, high = std::min(low + 1, table_.size() - 1);
      const double share = std::ldexp(static_cast<double>(i - (low << in_fract)), -in_fract);
      // Both weights and the sum are in double precision, and the result is narrowed once at the
      // end.
      upscaled_[i] =
          static_cast<float>(std::fma(1 - share, double{table_[low]}, share * table_[high]));
    }
  }
  return upscaled_.data();
}

}  // namespace vorkel
