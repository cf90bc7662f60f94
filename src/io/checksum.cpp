/*
 * Lets a checksum cover the bytes that pass through another stream. The adapter reads or writes
 * through its own view of the wrapped stream's window; whenever it refills, flushes or closes,
 * Close runs the checksum over the bytes between the wrapped cursor and its own and then brings
 * the wrapped cursor up to date.
 */
#include "vorkel/io/checksum.hpp"

namespace vorkel {

void Checksum::Update(const uint8_t* data, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) Update(data[i]);
}

ChecksumAdapter::ChecksumAdapter(ByteStream* wrapped, Checksum* checksum, bool writing)
    : ByteStream(wrapped->EnvironOf(), wrapped->window_.Left()),
      wrapped_(wrapped),
      checksum_(checksum),
      writing_(writing) {
  window_ = wrapped->window_;
  window_.Advance(window_.cursor, window_.Left());
}

ChecksumAdapter::~ChecksumAdapter() {
  // A writer's last bytes are counted only if Close or Flush is called before the adapter goes.
  if (!writing_) Close();
}

void ChecksumAdapter::Close() {
  Window& wrapped = wrapped_->window_;
  // The windows differ when the wrapped stream failed while it was moving its own.
  if (window_.end != wrapped.end) return;
  while (wrapped.cursor < window_.cursor) checksum_->Update(*wrapped.cursor++);
  wrapped.cursor = window_.cursor;  // after LastUnDo the view lies behind
}

uint32_t ChecksumAdapter::Fill() {
  Close();
  if (window_.Left() == 0) {
    wrapped_->Fill();
    window_ = wrapped_->window_;
  }
  return window_.Left();
}

void ChecksumAdapter::Flush() {
  Close();
  if (window_.Left() == 0) {
    wrapped_->Flush();
    window_ = wrapped_->window_;
  }
}

int32_t ChecksumAdapter::PeekWord() {
  // Brings the wrapped cursor up to date first, so that the word is peeked from the right place.
  Fill();
  const int32_t word = wrapped_->PeekWord();
  window_ = wrapped_->window_;
  return word;
}

}  // namespace vorkel
