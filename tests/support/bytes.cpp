/*
 * Builds byte strings for the tests and backs the library's streams with memory. A source exposes
 * its whole content as one window, while a sink enlarges its buffer whenever Flush is called.
 */
#include "support/bytes.hpp"

#include <string>
#include <utility>

namespace vorkel::test {

Bytes Hex(std::string_view digits) {
  std::string text(digits);
  std::erase(text, ' ');
  Bytes bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes operator+(Bytes front, const Bytes& back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

ByteSource::ByteSource(Environ* env, Bytes bytes) : ByteStream(env, 0), bytes_(std::move(bytes)) {
  // The window points into bytes_, so the vector must not change afterwards.
  window_.Advance(bytes_.data(), bytes_.size());
}

int32_t ByteSource::PeekWord() {
  return window_.Left() < 2 ? EndOfStream : window_.cursor[0] << 8 | window_.cursor[1];
}

void ByteSink::Flush() {
  // Resizing may move the buffer, so the position is taken first and the window rebuilt from it.
  // Capacity goes from 0 to 16, then 48.
  const uint64_t size = FilePosition();
  bytes_.resize(2 * size + 16);
  window_ = {bytes_.data(), bytes_.data() + size, bytes_.data() + bytes_.size(), 0};
}

Bytes Drain(ByteStream& stream) {
  Bytes bytes;
  for (int32_t byte = stream.Get(); byte != EndOfStream; byte = stream.Get()) {
    bytes.push_back(static_cast<uint8_t>(byte));
  }
  return bytes;
}

}  // namespace vorkel::test
