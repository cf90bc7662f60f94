#include "vorkel/tools/line.hpp"

#include <algorithm>
#include <memory>
#include <utility>

namespace vorkel {

// Line by line: the samples, then the line.
LineList::~LineList() {
  while (Line* line = Head()) {
    env_->FreeMem(line->data, length_ * sizeof(int32_t));
    Head() = line->next;
    delete line;
  }
}

// A new line is linked only once it holds its samples: a refusal leaves the chain as it was.
Line* LineList::Provide(Line*& cell) {
  std::unique_ptr<Line> made(cell ? nullptr : new (env_) Line);
  Line* line = cell ? cell : made.get();
  if (!line->data) {
    line->data = static_cast<int32_t*>(env_->AllocMem(length_ * sizeof(int32_t)));
    std::fill_n(line->data, length_, 0);
  }
  if (made) cell = made.release();
  return cell;
}

void LineList::Provide(Line*& cell, uint32_t count) {
  for (Line** link = &cell; count > 0; --count) link = &Provide(*link)->next;
}

void LineList::ProvideAll(Line*& cell, uint32_t count) {
  if (cell) return;
  LineList made(env_, length_);
  made.Provide(made.Head(), count);
  cell = std::exchange(made.Head(), nullptr);
}

void LineList::Lengthen(uint32_t length) {
  if (length <= length_) return;
  // Allocates everything first, so that running out of memory leaves the lines as they were.
  LineList longer(env_, length);
  Line** cell = &longer.Head();
  for (Line* line = Head(); line; line = line->next) cell = &longer.Provide(*cell)->next;

  Line* spare = longer.Head();
  for (Line& line : lines_) {
    if (line.data) std::copy_n(line.data, length_, spare->data);
    std::swap(line.data, spare->data);
    spare = spare->next;
  }
  std::swap(length_, longer.length_);
}

}  // namespace vorkel
