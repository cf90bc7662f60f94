#include "vorkel/upsampling/linewindow.hpp"

#include <algorithm>

namespace vorkel {

LineWindow::~LineWindow() {
  Release(window_);
  Release(spares_);
}

void LineWindow::Release(LineQueue& lines) {
  while (Line* line = lines.Pop()) {
    env_->FreeMem(line->data, length_ * sizeof(int32_t));
    delete line;
  }
}

Line* LineWindow::LineAt(int64_t number) const {
  if (number < first_ || number >= end_) return nullptr;
  Line* line = window_.Head();
  for (; number > first_; --number) line = line->next;
  return line;
}

void LineWindow::ExtendTo(int64_t end) {
  for (; end_ < end; ++end_) {
    Line* line = spares_.Pop();
    if (!line) line = new (env_) Line;
    if (!line->data) {
      // Held among the spares meanwhile, so that the lines of the window always have samples.
      spares_.Prepend(line);
      line->data = static_cast<int32_t*>(env_->AllocMem(length_ * sizeof(int32_t)));
      // Filters read a little past what the caller gives them, into what they then discard.
      std::fill_n(line->data, length_, 0);
      spares_.Pop();
    }
    window_.Push(line);
  }
}

void LineWindow::DropBefore(int64_t first) {
  if (first >= end_) return RestartAt(first);
  for (; first_ < first; ++first_) spares_.Prepend(window_.Pop());
}

void LineWindow::RestartAt(int64_t first) {
  while (Line* line = window_.Pop()) spares_.Prepend(line);
  first_ = end_ = first;
}

}  // namespace vorkel
