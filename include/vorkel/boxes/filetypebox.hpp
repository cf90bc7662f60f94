#pragma once

#include "vorkel/boxes/box.hpp"

namespace vorkel {

// Marks a codestream as JPEG XT, and lists the brands it is compatible with.
class FileTypeBox : public Box {
 public:
  static constexpr uint32_t kType = FourCC("ftyp");
  static constexpr uint32_t kBrand = FourCC("jpxt");

  FileTypeBox(Environ* env, Box*& list) : Box(env, list, kType), compatible_(env) {}

  bool ParseBoxContent(ByteStream* stream, uint64_t size) override;
  bool CreateBoxContent(MemoryStream* stream) override;

  void addCompatibility(uint32_t brand);
  // Only the list counts, not the main brand.
  bool isCompatbileTo(uint32_t brand) const;

 private:
  EnvVector<uint32_t> compatible_;
};

}  // namespace vorkel
