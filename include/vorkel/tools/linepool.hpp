#pragma once

#include <cstdint>

#include "vorkel/tools/line.hpp"

namespace vorkel {

// Lends out lines of one length and recycles them. It owns them wherever they are, so a line that
// is never given back does not leak.
class LinePool {
 public:
  LinePool(Environ* env, size_t length) : env_(env), length_(length) {}

  // Unlinked; its samples are those it was given back with, or 0.
  Line* Take();
  // Null is ignored.
  void Give(Line* line);

 private:
  struct StoredLine : Line {
    StoredLine(Environ* env, size_t length, StoredLine* before)
        : samples(length, env), older(before) {
      data = samples.data();
    }
    StoredLine* NextOf() const { return older; }

    EnvVector<int32_t> samples;
    StoredLine* older;
  };

  Environ* env_;
  size_t length_;
  OwnedList<StoredLine> all_;
  Line* free_ = nullptr;
};

// Borrowed lines, first in first out, chained through their own links.
class LineQueue {
 public:
  Line* Head() const { return head_; }
  // Null if there is none.
  Line* Tail() const { return head_ ? tail_ : nullptr; }

  Line* Push(Line* line);
  void Prepend(Line* line);
  // Null if there is none.
  Line* Pop();
  void GiveAllTo(LinePool& pool);

 private:
  Line* head_ = nullptr;
  Line* tail_ = nullptr;
};

}  // namespace vorkel
