#pragma once

#include <cstdint>

#include "vorkel/tools/object.hpp"

namespace vorkel {

inline constexpr char kNotPrepared[] = "the buffer has not been prepared for this use";

// How an image, its frames and their scans hold a buffer of samples, whatever its kind.
class BufferCtrl : public JKeeper {
 public:
  explicit BufferCtrl(Environ* env) : JKeeper(env) {}
  virtual ~BufferCtrl() = default;

  virtual bool isLineBased() const = 0;
  // Both may be repeated.
  virtual void PrepareForEncoding() = 0;
  virtual void PrepareForDecoding() = 0;
  // The height has become known through a DNL marker.
  virtual void PostImageHeight(uint32_t height) = 0;
};

}  // namespace vorkel
