#pragma once

#include "vorkel/boxes/box.hpp"
#include "vorkel/io/checksum.hpp"

namespace vorkel {

// The checksum of the scans of the base image, which shows whether the other boxes still fit them.
class ChecksumBox : public Box {
 public:
  static constexpr uint32_t kType = FourCC("LCHK");

  ChecksumBox(Environ* env, Box*& list) : Box(env, list, kType) {}

  bool ParseBoxContent(ByteStream* stream, uint64_t size) override;
  bool CreateBoxContent(MemoryStream* stream) override;

  void InstallChecksum(const Checksum* checksum) { value_ = checksum->ValueOf(); }
  uint32_t ValueOf() const { return value_; }

 private:
  uint32_t value_ = 0;
};

}  // namespace vorkel
