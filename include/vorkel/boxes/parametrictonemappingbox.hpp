#pragma once

#include <array>

#include "vorkel/boxes/tonemapperbox.hpp"
#include "vorkel/tools/ownedlist.hpp"

namespace vorkel {

// A mapping given as a curve on [0, 1] with up to four parameters, so it serves any precision.
// With the rounding parameter `e` at 1 the largest sample stands for 1.0, at 0 the next above it.
class ParametricToneMappingBox : public ToneMapperBox {
 public:
  static constexpr uint32_t kType = FourCC("CURV");

  enum class CurveType : uint8_t {
    Zero = 0,
    Constant = 1,     // 1
    Identity = 2,     // x
    Gamma = 4,        // ((x + P2) / (1 + P2))^P1, and a straight line below P0
    Linear = 5,       // P0 + x (P1 - P0)
    Exponential = 6,  // P2 exp(P0 + x (P1 - P0)) + P3
    Logarithmic = 7,  // P3 + sign(P0) ln((|P0| x)^P1 + P2)
    Power = 8,        // P0 + (P1 - P0) x^P2
  };

  // The tables made for one set of precisions.
  struct TableImpl : JObject {
    struct Key {
      bool operator==(const Key&) const = default;

      uint8_t in_bits, out_bits, in_fract, out_fract;
      uint32_t offset;
      uint8_t bits;
    };

    TableImpl(Environ* env, const Key& precisions, TableImpl* older)
        : key(precisions), next(older), scaled(env), floats(env), inverse(env) {}
    TableImpl* NextOf() const { return next; }

    Key key;
    TableImpl* next;
    EnvVector<int32_t> scaled;
    EnvVector<float> floats;
    EnvVector<int32_t> inverse;
  };

  ParametricToneMappingBox(Environ* env, Box*& list) : ToneMapperBox(env, list, kType) {}

  bool ParseBoxContent(ByteStream* stream, uint64_t size) override;
  bool CreateBoxContent(MemoryStream* stream) override;

  // A box defined anew hands out new tables.
  void DefineTable(uint8_t index, CurveType type, uint8_t e, float p0 = 0, float p1 = 0,
                   float p2 = 0, float p3 = 0);
  // Parameters that the curve does not use are not compared.
  bool CompareCurve(CurveType type, uint8_t e, float p0, float p1, float p2, float p3) const;
  CurveType CurveTypeOf() const { return curve_; }

  double TableValue(double x) const;
  double InverseTableValue(double y) const;

  const int32_t* ScaledTableOf(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract,
                               uint8_t out_fract) override;
  const float* FloatTableOf(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract,
                            uint8_t out_fract) override;
  int32_t* InverseScaledTableOf(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract,
                                uint8_t out_fract) override;
  // An inverse table of `bits` + `out_fract` index bits, in which output 0 lies at `offset`.
  int32_t* ExtendedInverseScaledTableOf(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract,
                                        uint8_t out_fract, uint32_t offset, uint8_t bits);

  // Null if no such table has been requested.
  TableImpl* FindImpl(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract, uint8_t out_fract) const;
  TableImpl* FindImpl(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract, uint8_t out_fract,
                      uint32_t offset, uint8_t bits) const;

  // Single values, in ranges given by their largest integer and their fractional bits.
  double ApplyCurve(double x, int32_t in_max, uint8_t in_fract, int32_t out_max,
                    uint8_t out_fract) const;
  double ApplyInverseCurve(double y, int32_t in_max, uint8_t in_fract, int32_t out_max,
                           uint8_t out_fract) const;
  double InverseOfQuotient(double numerator, double denominator, int32_t max, uint8_t fract) const;

 private:
  // Where 1.0 lies in a range of samples, and the largest sample.
  struct Scale {
    double unit, limit;
  };

  // These raise ErrorOutOfRange for more bits than a sample can have, naming `object`.
  Scale ScaleOf(int32_t max, uint8_t fract, const char* object) const;
  double UnitOf(int32_t max, uint8_t fract, const char* object) const;
  double UnitOfBits(uint8_t bits, uint8_t fract, const char* object) const;
  double KneeOf() const;
  void CheckDefined(const char* object) const;
  TableImpl& ProvideImpl(const TableImpl::Key& key);
  template <typename T, typename Entry>
  T* Tabulate(EnvVector<T>& table, int bits, Entry entry, const char* object);
  int32_t* InverseTable(const TableImpl::Key& key, const char* object);

  CurveType curve_ = CurveType::Zero;
  uint8_t rounding_ = 0;
  std::array<float, 4> parameters_{};
  OwnedList<TableImpl> tables_;
  // Tables of an earlier definition, for those who were given them; they live as long as the box.
  OwnedList<TableImpl> retired_;
};

using CurveType = ParametricToneMappingBox::CurveType;

}  // namespace vorkel
