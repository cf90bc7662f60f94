#pragma once

#include <cstdint>

#include "vorkel/tools/linepool.hpp"

namespace vorkel {

// The consecutive lines of a component that a resampler holds: from FirstOf up to but without
// EndOf.
class LineWindow {
 public:
  LineWindow(Environ* env, size_t line_length) : pool_(env, line_length) {}

  int64_t FirstOf() const { return first_; }
  int64_t EndOf() const { return end_; }

  // Null outside the window. The lines below follow it through their links.
  Line* LineAt(int64_t number) const;

  void ExtendTo(int64_t end);
  // May move the window past all that it holds.
  void DropBefore(int64_t first);
  void RestartAt(int64_t first);

 private:
  LinePool pool_;
  LineQueue lines_;
  int64_t first_ = 0, end_ = 0;
};

}  // namespace vorkel
