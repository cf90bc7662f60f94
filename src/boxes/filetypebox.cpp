/*
 * Reads, writes and queries a list of compatible brands that follows a fixed brand and a minor
 * version. Parsing insists on the fixed brand and reads past the minor version, which is written
 * as 0. The list alone is kept, and it can be extended and searched.
 */
#include "vorkel/boxes/filetypebox.hpp"

#include <algorithm>
#include <utility>

#include "io/fieldreader.hpp"
#include "tools/report.hpp"

namespace vorkel {

constexpr char kSource[] = "boxes/filetypebox";
constexpr uint64_t kMaxSize = 0x1FFFFFFF;

bool FileTypeBox::ParseBoxContent(ByteStream* stream, uint64_t size) {
  constexpr const char* kObject = "FileTypeBox::ParseBoxContent";
  if (size < 8) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream - file type box is too short to contain brand and minor version");
  }
  if (size > kMaxSize) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream - file type box is too long or length is invalid");
  }
  FieldReader in(stream, kSource, kObject);
  if (in.Long() != kBrand) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream - file is not compatible to JPEG XT and cannot be read by this "
         "software");
  }
  in.Long();  // the minor version
  // Without this test the division below would drop a remainder and leave bytes unread.
  if (size % 4 != 0) {
    Fail(ErrorMalformedStream, kObject,
         "Malformed JPEG stream - number of compatibilities is corrupted, box size is not "
         "divisible by entry size");
  }
  // A size of 20 gives (20 - 8) / 4 = 3 brands, and a size of 8 gives none. The old list is
  // replaced only after all reads have succeeded.
  EnvVector<uint32_t> brands((size - 8) / 4, EnvironOf());
  for (uint32_t& brand : brands) brand = in.Long();
  compatible_ = std::move(brands);
  return true;
}

bool FileTypeBox::CreateBoxContent(MemoryStream* stream) {
  stream->PutLong(kBrand);
  stream->PutLong(0);  // the minor version
  for (const uint32_t brand : compatible_) stream->PutLong(brand);
  return true;
}

void FileTypeBox::addCompatibility(uint32_t brand) {
  if (compatible_.size() >= UINT32_MAX) {
    Fail(ErrorOutOfRange, "FileTypeBox::addCompatibility",
         "too many compatible brands specified, cannot add another");
  }
  // The array holds the brands and no room beyond them, so each one added takes a new array.
  EnvVector<uint32_t> longer(compatible_.size() + 1, EnvironOf());
  std::ranges::copy(compatible_, longer.begin());
  longer.back() = brand;
  compatible_ = std::move(longer);
}

// Looks at the list only, so the fixed brand counts only if it is listed too.
bool FileTypeBox::isCompatbileTo(uint32_t brand) const {
  return std::ranges::find(compatible_, brand) != compatible_.end();
}

}  // namespace vorkel
