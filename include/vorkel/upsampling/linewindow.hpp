#pragma once

#include <cstddef>
#include <cstdint>

#include "vorkel/tools/linepool.hpp"

namespace vorkel {

// The consecutive lines of a component that a resampler holds: from FirstOf up to but without
// EndOf. Lines that leave it are kept as spares, with their samples, until it is destroyed.
class LineWindow {
 public:
  // `length` samples a line.
  LineWindow(Environ* env, size_t length) : env_(env), length_(length) {}
  LineWindow(const LineWindow&) = delete;
  LineWindow& operator=(const LineWindow&) = delete;
  // Releases the lines of the window from the top down, then the spares from the one given up last,
  // each after its samples: the order in which a client's memory hook sees them.
  ~LineWindow();

  int64_t FirstOf() const { return first_; }
  int64_t EndOf() const { return end_; }

  // Null outside the window. The lines below follow it through their links.
  Line* LineAt(int64_t number) const;

  // A line is made before its samples are allocated. If they cannot be, it waits first among the
  // spares, outside the window, for the next call.
  void ExtendTo(int64_t end);
  // May move the window past all that it holds.
  void DropBefore(int64_t first);
  void RestartAt(int64_t first);

 private:
  void Release(LineQueue& lines);

  Environ* env_;
  size_t length_;
  LineQueue window_, spares_;  // owned; a line's samples are released before the line
  int64_t first_ = 0, end_ = 0;
};

}  // namespace vorkel
