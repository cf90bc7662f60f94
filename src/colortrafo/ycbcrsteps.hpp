/*
 * Computes one pixel of the YCbCr transformers, in both directions, with variants chosen at
 * compile time. EncodeBase turns samples into base block entries and Predict takes them back.
 * EncodeResidual codes what the prediction misses; Merge adds it again and Output brings the sum
 * into the range of the samples. Each decoding method undoes its encoding partner in reverse
 * order, so a change to one side needs the matching change on the other. Tables and matrices are
 * read from the transformer.
 */
#pragma once

#include "colortrafo/pixels.hpp"
#include "vorkel/colortrafo/ycbcrtrafo.hpp"

namespace vorkel {

// What a YCbCrTrafo does to the values of one pixel. All of it wraps at 32 bits.
template <int count, uint8_t flags, int ltrafo, int rtrafo>
class YCbCrSteps {
 public:
  using Pixel = Values<count>;

  // The tables and matrices are held by reference, so the transformer must outlive this object.
  explicit YCbCrSteps(const IntegerTrafo& trafo)
      : range_(trafo.RangesOf()),
        decoding_(trafo.DecodingOf()),
        encoding_(trafo.EncodingOf()),
        table_shift_(trafo.TableShiftOf()) {}

  // From samples to the entries of the base blocks.
  Pixel EncodeBase(Pixel p) const {
    // Matrix C, then tables, then matrix L; Predict goes through L, tables and C.
    if constexpr (count == 3 && kMerging) p = Multiply(encoding_.c, p, kMatrixBits);
    if constexpr (count < 3 || kMerging) p = Look(encoding_.base, p, range_.omax);
    p = Decorrelate(encoding_.l, p);
    if constexpr (ltrafo == kMatrix) {
      p = Each(p, [&](int32_t v) { return Clip(v, 0, WrapAdd(range_.max << kColorBits, 15)); });
    }
    return p;
  }

  Pixel Decorrelate(const IntegerTrafo::Matrix& matrix, const Pixel& p) const {
    // Shifting by less than kMatrixBits leaves kColorBits fractional bits in the result, the same
    // scale that the plain shift below produces.
    if constexpr (ltrafo == kMatrix) {
      return OffsetChroma(Multiply(matrix, p, kMatrixBits - kColorBits), range_.dc << kColorBits);
    } else {
      return Each(p, [](int32_t v) { return v << kColorBits; });
    }
  }

  // From the entries of the base blocks to the samples they stand for by themselves.
  template <bool with_tables = (flags & MergingSpecFlag) != 0>
  Pixel Predict(Pixel p) const {
    if constexpr (ltrafo == kMatrix) {
      // One shift removes the fraction of the matrix and that of the entries, so rounding happens
      // once.
      p = Multiply(decoding_.l, OffsetChroma(p, WrapSub(0, range_.dc << kColorBits)),
                   kMatrixBits + kColorBits);
    } else {
      // Adds one half before the shift, in 64 bits so that the sum cannot overflow. With four
      // fractional bits, 24 becomes 2 and 23 becomes 1.
      p = Each(p, [](int32_t v) { return static_cast<int32_t>((int64_t{v} + 8) >> kColorBits); });
    }
    if constexpr (with_tables) p = Look(decoding_.base, p, range_.max);
    if constexpr (with_tables && count == 3) p = Multiply(decoding_.c, p, kMatrixBits);
    return p;
  }

  Pixel EncodeResidual(const Pixel& samples, const Pixel& prediction) const {
    Pixel d;
    for (int k = 0; k < count; ++k) {
      d[k] = WrapAdd(WrapSub(kConverting ? SignMagnitude(samples[k]) : samples[k], prediction[k]),
                     table_shift_);
    }
    // The last index of a table with one bit more than the output: 511 for an omax of 255.
    const int64_t doubled_max = 2 * int64_t{range_.omax} + 1;
    if constexpr (kClipping) {
      d = Look(encoding_.residual2, d, doubled_max);
      if constexpr (rtrafo == kMatrix) {
        // The values still carry their fractional bits here, so the shift removes those of the
        // matrix alone and the offset is scaled up to match.
        d = OffsetChroma(Multiply(encoding_.r, d, kMatrixBits), range_.odc << kColorBits);
      }
      return Look(encoding_.residual, d, WithFraction(range_.omax));
    } else if constexpr (rtrafo == kReversible) {
      return Look(encoding_.residual, ForwardReversible(Masked(d)), doubled_max);
    } else {
      // Masking turns a negative value into a table index: with an omax of 255, -3 becomes 253.
      return Look(encoding_.residual, Masked(d), range_.omax);
    }
  }

  // The prediction with the entries of the residual blocks added.
  Pixel Merge(Pixel prediction, Pixel r) const {
    r = Look(decoding_.residual, r, kClipping ? WithFraction(range_.rmax) : range_.rmax);
    if constexpr (rtrafo == kMatrix) {
      r = Multiply(decoding_.r, OffsetChroma(r, WrapSub(0, range_.odc << kColorBits)), kMatrixBits);
    }
    if constexpr (rtrafo == kReversible) r = InverseReversible(r);
    if constexpr (kClipping) r = Look(decoding_.residual2, r, WithFraction(range_.omax));
    for (int k = 0; k < count; ++k) {
      // The residual is centered on odc, so an entry of that value leaves the prediction as it is.
      prediction[k] = WrapAdd(prediction[k], WrapSub(r[k], range_.odc));
    }
    return prediction;
  }

  Pixel Output(const Pixel& p) const {
    if constexpr (kConverting && kClipping) {
      // With sixteen bits, the largest finite half-precision number and its negative.
      const int32_t most = (range_.omax >> 1) - (range_.omax >> 6) - 1;
      // For an omax of 65535, most is 31743 and least is -31744. SignMagnitude turns them into the
      // words 0x7BFF and 0xFBFF.
      const int32_t least = most < 0 ? INT16_MIN : ~most;
      return Each(p, [=](int32_t v) { return SignMagnitude(Clip(v, least, most)); });
    } else if constexpr (kConverting) {
      return Each(p, SignMagnitude);
    } else if constexpr (kClipping) {
      return Each(p, [&](int32_t v) { return Clip(v, 0, range_.omax); });
    } else {
      return Masked(p);
    }
  }

 private:
  static constexpr int kMatrix = 2, kReversible = 4;
  // Matrix entries are scaled by 8192, which therefore stands for a factor of one.
  static constexpr int kMatrixBits = 13;
  static constexpr bool kClipping = flags & ClippingFlag;
  static constexpr bool kConverting = flags & OutputConversionFlag;
  static constexpr bool kMerging = flags & MergingSpecFlag;

  template <typename Function>
  static Pixel Each(Pixel p, Function function) {
    for (int32_t& v : p) v = function(v);
    return p;
  }

  Pixel Masked(const Pixel& p) const {
    // Equals a modulo only because omax is one less than a power of two.
    return Each(p, [&](int32_t v) { return v & range_.omax; });
  }

  static int64_t WithFraction(int32_t max) { return (int64_t{max} << kColorBits) + 15; }

  // Between a 16-bit word in sign and magnitude and its value, either way.
  static int32_t SignMagnitude(int32_t v) {
    // Flipping the lower 15 bits of negative words puts them in numerical order. The word 0x8000
    // becomes -1, apart from 0, and a second call restores it.
    const auto word = static_cast<int16_t>(v);
    return word < 0 ? word ^ INT16_MAX : word;
  }

  static Pixel Look(const IntegerTrafo::TableSet& set, Pixel p, int64_t last_index) {
    const int64_t last = std::min<int64_t>(last_index, set.size - 1);
    for (int k = 0; k < count; ++k) {
      // Indices outside the table use its nearest end: with 256 entries, 300 reads entry 255 and
      // -4 reads entry 0. Without a table the value is not clipped either.
      if (set.tables[k]) p[k] = set.tables[k][std::max<int64_t>(std::min<int64_t>(p[k], last), 0)];
    }
    return p;
  }

  static Pixel Multiply(const IntegerTrafo::Matrix& matrix, const Pixel& p, int shift) {
    Pixel product;
    for (int row = 0; row < count; ++row) {
      int64_t sum = int64_t{1} << (shift - 1);
      // Rows are three entries apart for every count, so fewer components use the upper left
      // corner of the matrix.
      for (int k = 0; k < count; ++k) sum = WrapAdd(sum, int64_t{matrix[3 * row + k]} * p[k]);
      product[row] = static_cast<int32_t>(sum >> shift);
    }
    return product;
  }

  static Pixel OffsetChroma(Pixel p, int32_t offset) {
    for (int k = 1; k < count; ++k) p[k] = WrapAdd(p[k], offset);
    return p;
  }

  // Twice a luma value and two differences to component 1, all modulo the output range.
  Pixel ForwardReversible(const Pixel& d) const requires(count == 3) {
    const auto difference = [&](int32_t v) {
      v = WrapSub(v, d[1]);
      // Extends the sign from the bit of odc. With 128, a difference of 245 gives 117 | -128,
      // which is -11, the same value modulo 256.
      return (v & WrapSub(range_.odc, 1)) | WrapSub(0, v & range_.odc);
    };
    const int32_t cb = difference(d[2]), cr = difference(d[0]);
    return OffsetChroma({(WrapAdd(d[1], WrapAdd(cb, cr) >> 2) & range_.omax) << 1, cb, cr},
                        range_.odc << 1);
  }

  Pixel InverseReversible(const Pixel& r) const requires(count == 3) {
    const auto [luma, cb, cr] = OffsetChroma(r, WrapSub(0, range_.odc << 1));
    // Green comes first, as the other two are differences to it. Samples 10, 20, 30 with odc 128
    // are coded as 40, 266, 246; here 40 >> 1 less 0 gives 20 again.
    const int32_t green = WrapSub(luma >> 1, WrapAdd(cb, cr) >> 2) & range_.omax;
    return Masked({WrapAdd(cr, green), green, WrapAdd(cb, green)});
  }

  const ColorTrafo::Ranges range_;
  const IntegerTrafo::Direction& decoding_;
  const IntegerTrafo::Direction& encoding_;
  const int32_t table_shift_;
};

}  // namespace vorkel
