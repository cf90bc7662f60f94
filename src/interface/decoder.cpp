/*
 * Creates the image on the first call and returns the same one afterwards, preparing its tables
 * for parsing each time; the stream argument is not read.
 */
#include "vorkel/interface/decoder.hpp"

#include "vorkel/codestream/image.hpp"
#include "vorkel/codestream/tables.hpp"

namespace vorkel {

Decoder::Decoder(Environ* env) : JKeeper(env) {}

Decoder::~Decoder() = default;

Image* Decoder::ParseHeaderIncremental(ByteStream*, int&) {
  if (!image_) image_ = MakeOwned<Image>(EnvironOf(), EnvironOf());
  image_->TablesOf()->ParseTablesIncrementalInit(false);
  return image_.get();
}

void Decoder::ParseTags(const JPG_TagItem*) {}

}  // namespace vorkel
