#pragma once

#include <optional>

#include "vorkel/boxes/box.hpp"

namespace vorkel {

// A mapping of sample values, handed out as look-up tables for the precisions a caller needs: bits
// and fractional bits of the mapping's input and output. A forward table has an entry for every
// input, an inverse table for every output. They belong to the box, which returns the same again.
class ToneMapperBox : public Box {
 public:
  // Null if the box has no integer form.
  virtual const int32_t* ScaledTableOf(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract,
                                       uint8_t out_fract) = 0;
  // Null if the box has no floating-point form.
  virtual const float* FloatTableOf(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract,
                                    uint8_t out_fract) = 0;
  virtual int32_t* InverseScaledTableOf(uint8_t in_bits, uint8_t out_bits, uint8_t in_fract,
                                        uint8_t out_fract) = 0;

  // False until it has been parsed or defined. Till then it has no index and refuses all requests.
  bool isDefined() const { return index_.has_value(); }
  // The index, 0 to 15, by which a merging specification refers to it.
  uint8_t TableDestinationOf() const { return index_.value_or(0); }

 protected:
  using Box::Box;

  // The length of a table with this many index bits; raises ErrorOutOfRange if none can be so long.
  // A negative count wraps to a large one, which is refused as too long.
  size_t TableSizeFor(int bits, const char* object, const char* source,
                      int line = __builtin_LINE()) const {
    return size_t{1} << Checked(static_cast<uint32_t>(bits), 29, object, source, line);
  }

  std::optional<uint8_t> index_;
};

}  // namespace vorkel
