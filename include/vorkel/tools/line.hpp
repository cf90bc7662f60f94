#pragma once

#include <cstdint>

#include "vorkel/tools/object.hpp"
#include "vorkel/tools/ownedlist.hpp"

namespace vorkel {

// One line of samples in a chain. Its owner knows the length and releases the samples.
struct Line : JObject {
  Line* NextOf() const { return next; }
  Line*& NextOf() { return next; }

  int32_t* data = nullptr;
  Line* next = nullptr;
};

// Owns a chain of lines of one length. A line hung in by hand must be made by `new (env) Line` and
// carry LengthOf() samples from Environ::AllocMem, or none.
class LineList {
 public:
  LineList(Environ* env, uint32_t length) : env_(env), length_(length) {}
  LineList(LineList&&) = default;
  ~LineList();

  Line*& Head() { return lines_.Head(); }
  Line* Head() const { return lines_.Head(); }
  uint32_t LengthOf() const { return length_; }

  // The line in a link cell of this list. What it lacks is made, with samples of 0.
  Line* Provide(Line*& cell);
  // The same for `count` lines in a row. A refusal keeps the lines made before it.
  void Provide(Line*& cell, uint32_t count);
  // Hangs `count` new lines where the chain ends, all or none; makes nothing where it goes on.
  void ProvideAll(Line*& cell, uint32_t count);
  // Makes every line at least this long, keeping its samples.
  void Lengthen(uint32_t length);

 private:
  Environ* env_;
  uint32_t length_;
  OwnedList<Line> lines_;
};

}  // namespace vorkel
