#include "vorkel/upsampling/linewindow.hpp"

namespace vorkel {

Line* LineWindow::LineAt(int64_t number) const {
  if (number < first_ || number >= end_) return nullptr;
  Line* line = lines_.Head();
  for (; number > first_; --number) line = line->next;
  return line;
}

void LineWindow::ExtendTo(int64_t end) {
  for (; end_ < end; ++end_) lines_.Push(pool_.Take());
}

void LineWindow::DropBefore(int64_t first) {
  if (first >= end_) return RestartAt(first);
  for (; first_ < first; ++first_) pool_.Give(lines_.Pop());
}

void LineWindow::RestartAt(int64_t first) {
  lines_.GiveAllTo(pool_);
  first_ = end_ = first;
}

}  // namespace vorkel
