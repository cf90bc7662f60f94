/*
 * Recycles lines: Take prefers a returned line to a new one. Pool and queues chain lines through
 * the same `next`, so a line can be in just one of them at a time.
 */
#include "vorkel/tools/linepool.hpp"

#include <utility>

namespace vorkel {

Line* LinePool::Take() {
  if (!free_) return all_.Head() = new (env_) StoredLine(env_, length_, all_.Head());
  Line* line = free_;
  free_ = std::exchange(line->next, nullptr);
  return line;
}

void LinePool::Give(Line* line) {
  if (line) line->next = std::exchange(free_, line);
}

Line* LineQueue::Push(Line* line) {
  (head_ ? tail_->next : head_) = line;
  return tail_ = line;
}

void LineQueue::Prepend(Line* line) {
  line->next = std::exchange(head_, line);
  if (!line->next) tail_ = line;
}

Line* LineQueue::Pop() {
  Line* line = head_;
  // tail_ goes stale when the queue empties, which is why Push and Prepend go by head_.
  if (line) head_ = std::exchange(line->next, nullptr);
  return line;
}

void LineQueue::GiveAllTo(LinePool& pool) {
  while (head_) pool.Give(Pop());
}

}  // namespace vorkel
