#pragma once

#include <optional>

#include "vorkel/boxes/tonemapperbox.hpp"
#include "vorkel/tools/ownedlist.hpp"

namespace vorkel {

// A mapping given entry by entry. It answers only requests for just its own precisions.
// `Value` is the type of an entry as a client defines it, `Entry` as the box hands it out.
template <typename Value, typename Entry>
class TableToneMappingBox : public ToneMapperBox {
 public:
  // The output has `extra_bits` more than eight bits. A box defined anew hands out new tables.
  void DefineTable(uint8_t index, const Value* values, uint32_t count, uint8_t extra_bits) {
    Define(index, values, count, extra_bits, nullptr);
  }
  bool CompareTable(const Value* values, uint32_t count, uint8_t extra_bits) const;

 protected:
  static constexpr int kBaseBits = 8;

  TableToneMappingBox(Environ* env, Box*& list, uint32_t type, const char* source)
      : ToneMapperBox(env, list, type), table_(env), inverse_(env), source_(source) {}

  // Sets aside the tables made so far, and `derived` if given. They are no longer handed out, but
  // those who were given them may use them as long as the box lives.
  void Retire(EnvVector<float>* derived = nullptr);
  // As DefineTable, retiring `derived` as well.
  void Define(uint8_t index, const Value* values, uint32_t count, uint8_t extra_bits,
              EnvVector<float>* derived);

  [[noreturn]] void Refuse(int32_t code, const char* object, const char* reason,
                           int line = __builtin_LINE()) const {
    EnvironOf()->Throw(code, object, line, source_, reason);
  }

  void CheckPayloadSize(uint64_t size, const char* object) const;
  // Makes room for a table that is being read, retiring the old one as `Retire` does.
  void Resize(uint64_t entries, const char* object, EnvVector<float>* derived = nullptr);
  void CheckInput(uint8_t in_bits, const char* object) const;
  void CheckRequest(uint8_t in_bits, int out_bits, uint8_t in_fract, const char* object) const;
  // Inverts the table, taking `position` of each entry, unless that has been done.
  template <typename Position>
  int32_t* InverseOf(Position position, const char* object);

  EnvVector<Entry> table_;
  std::optional<int> out_bits_;  // a parsed floating-point table leaves them open

 private:
  struct Retired : JObject {
    Retired(EnvVector<Entry>&& entries, EnvVector<int32_t>&& inverted, EnvVector<float>&& other,
            Retired* older)
        : table(std::move(entries)),
          inverse(std::move(inverted)),
          derived(std::move(other)),
          next(older) {}
    Retired* NextOf() const { return next; }

    EnvVector<Entry> table;
    EnvVector<int32_t> inverse;
    EnvVector<float> derived;
    Retired* next;
  };

  EnvVector<int32_t> inverse_;
  const char* source_;
  OwnedList<Retired> retired_;
};

extern template class TableToneMappingBox<uint16_t, int32_t>;
extern template class TableToneMappingBox<float, float>;

// A table of integers.
class InverseToneMappingBox : public TableToneMappingBox<uint16_t, int32_t> {
 public:
  static constexpr uint32_t kType = FourCC("TONE");

  InverseToneMappingBox(Environ* env, Box*& list);

  bool ParseBoxContent(ByteStream* stream, uint64_t size) override;
  bool CreateBoxContent(MemoryStream* stream) override;

  const int32_t* ScaledTableOf(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract,
                               uint8_t out_fract) override;
  const float* FloatTableOf(uint8_t, uint8_t, uint8_t, uint8_t) override { return nullptr; }
  int32_t* InverseScaledTableOf(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract,
                                uint8_t out_fract) override;
};

// A table of floating-point numbers. The first request for its inverse fixes the output precision.
class FloatToneMappingBox : public TableToneMappingBox<float, float> {
 public:
  static constexpr uint32_t kType = FourCC("FTON");

  FloatToneMappingBox(Environ* env, Box*& list);

  void DefineTable(uint8_t index, const float* values, uint32_t count, uint8_t extra_bits);

  bool ParseBoxContent(ByteStream* stream, uint64_t size) override;
  bool CreateBoxContent(MemoryStream* stream) override;

  const int32_t* ScaledTableOf(uint8_t, uint8_t, uint8_t, uint8_t) override { return nullptr; }
  const float* FloatTableOf(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract,
                            uint8_t out_fract) override;
  int32_t* InverseScaledTableOf(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract,
                                uint8_t out_fract) override;

  // The table interpolated for fractional inputs. It is made once, for the first such request.
  const float* UpscaleTable(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract, uint8_t out_fract);

 private:
  EnvVector<float> upscaled_;
};

}  // namespace vorkel
