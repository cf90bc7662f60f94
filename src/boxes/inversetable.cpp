#include "boxes/inversetable.hpp"

#include <algorithm>
#include <cstdlib>

namespace vorkel {
namespace {

// The outputs from `begin` up to but without `end` are to map to `input`.
struct Stroke {
  int32_t begin, end, input;
};

// Walks from the top output to the position of each input in turn, from the last input down.
EnvVector<Stroke> Walk(Environ* env, std::span<const int32_t> positions, int32_t top) {
  EnvVector<Stroke> strokes(env);
  int32_t at = top;
  bool done = false;  // `at` has its input
  const auto walk_to = [&](int32_t target, int32_t input) {
    if (target == at) return;
    strokes.push_back(target < at ? Stroke{target + 1, at + !done, input}
                                  : Stroke{at + done, target, input});
    at = target;
    done = false;
  };

  const auto last = static_cast<int32_t>(positions.size() - 1);
  for (int32_t input = last, run_start = last; input >= 0; --input) {
    const int32_t position = positions[input];
    if (position == at) {
      strokes.push_back({at, at + 1, (run_start + input) >> 1});
      done = true;
      continue;
    }
    // Going up, the middle may lie one below `at`, and so below the table.
    const int32_t middle =
        position < at ? ((position + at + 1) >> 1) - 1 : ((position + at - 1) >> 1) - 1;
    walk_to(middle, std::min(input + 1, last));
    walk_to(position, input);
    run_start = input;
  }
  strokes.push_back({at, at + 1, 0});
  return strokes;
}

// An end that lies far off the line through its two neighbours is put on that line.
void Straighten(int32_t& end, int32_t next, int32_t after_next) {
  if (std::abs(end - next) > 2 * std::abs(after_next - next)) end = 2 * next - after_next;
}

}  // namespace

EnvVector<int32_t> InvertTable(Environ* env, std::span<const int32_t> positions, size_t size) {
  const auto top = static_cast<int32_t>(size - 1);
  const EnvVector<Stroke> strokes = Walk(env, positions, top);

  // Later strokes cover earlier ones. Going backwards paints each output once, however often a
  // table that is not monotonic crosses it; what is painted stays in one piece, as the walk is.
  // What the walk would write below the table is dropped.
  EnvVector<int32_t> inverse(size, env);
  int32_t begin = positions[0], end = begin;
  for (auto stroke = strokes.rbegin(); stroke != strokes.rend(); ++stroke) {
    while (begin > std::max(stroke->begin, 0)) inverse[--begin] = stroke->input;
    while (end < stroke->end) inverse[end++] = stroke->input;
  }
  if (top > 4) {
    Straighten(inverse[0], inverse[1], inverse[2]);
    Straighten(inverse[top], inverse[top - 1], inverse[top - 2]);
  }
  return inverse;
}

}  // namespace vorkel
