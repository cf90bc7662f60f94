#pragma once

#include <memory>

#include "vorkel/tools/object.hpp"

namespace vorkel {

class ByteStream;
class Image;

// Owns the image that a codec decodes into.
class Decoder : public JKeeper {
 public:
  explicit Decoder(Environ* env);
  ~Decoder();

  // The image, made on the first call. A LUT file has no header to read.
  Image* ParseHeaderIncremental(ByteStream*, int&);
  // No tag concerns the decoder.
  void ParseTags(const JPG_TagItem*);

 private:
  std::unique_ptr<Image> image_;
};

}  // namespace vorkel
