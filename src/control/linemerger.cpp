#include "vorkel/control/linemerger.hpp"

#include <algorithm>
#include <utility>

#include "tools/report.hpp"
#include "vorkel/colortrafo/colortrafo.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "control/linemerger";

int32_t Mean(int32_t a, int32_t b) { return WrapAdd(a, b) >> 1; }

int32_t LowPass(int32_t before, int32_t center, int32_t after) {
  return WrapAdd(WrapAdd(before, after), WrapAdd(center << 1, 1)) >> 2;
}

// Lossless levels add and subtract whole samples.
int32_t Whole(int32_t sample) { return sample >> kColorBits << kColorBits; }

}  // namespace

LineMerger::LineMerger(Frame* frame, LineAdapter* low, LineAdapter* high, bool expand_h,
                       bool expand_v)
    : LineAdapter(frame),
      low_(low),
      high_(high),
      expand_h_(expand_h),
      expand_v_(expand_v),
      filters_(EnvironOf()) {}

void LineMerger::BuildCommon() {
  LineAdapter::BuildCommon();
  filters_.resize(ChannelCountOf());
}

void LineMerger::Prepare(void (LineAdapter::*prepare)()) {
  BuildCommon();
  (high_->*prepare)();
  (low_->*prepare)();
}

LineMerger::Filter& LineMerger::FilterOf(uint8_t component) {
  const uint32_t width = WidthOf(component);
  if (component >= filters_.size() || high_->WidthOf(component) != width ||
      low_->WidthOf(component) != CeilDiv(width, 1 + expand_h_)) {
    Fail(ErrorMalformedStream, "LineMerger::FilterOf",
         "the levels of the hierarchy do not fit each other");
  }
  return filters_[component];
}

void LineMerger::PostImageHeight(uint32_t height) {
  LineAdapter::PostImageHeight(height);
  low_->PostImageHeight(CeilDiv(height, 1 + expand_v_));
  high_->PostImageHeight(height);
}

void LineMerger::ResetToStartOfImage() {
  for (uint8_t c = 0; c < filters_.size(); ++c) {
    FreeLine(filters_[c].top, c);
    FreeLine(filters_[c].between, c);
    FreeLine(filters_[c].pending, c);
    filters_[c] = {};
    ChannelOf(c).read = ChannelOf(c).pushed = 0;
  }
  high_->ResetToStartOfImage();
  low_->ResetToStartOfImage();
}

// The next line of the low pass at this level's width, in a line of this level. That line is taken
// before the level below is asked, and goes back to the free list should the level below fail.
Line* LineMerger::GetNextLowpassLine(uint8_t component) {
  struct Taken {
    ~Taken() {
      if (line) merger->FreeLine(line, component);
    }
    LineMerger* merger;
    uint8_t component;
    Line* line;
  } taken{this, component, AllocLine(component)};
  Line* line = taken.line;
  const uint32_t width = WidthOf(component);
  Line* source = low_->GetNextLine(component);
  const int32_t* low = source->data;
  for (uint32_t x = 0; x < width; ++x) {
    line->data[x] = !expand_h_                     ? low[x]
                    : x % 2 == 0 || x + 1 == width ? low[x / 2]
                                                   : Mean(low[x / 2], low[x / 2 + 1]);
  }
  low_->ReleaseLine(source, component);
  taken.line = nullptr;
  return line;
}

// Valid until the next call.
const Line* LineMerger::GetNextExpandedLowPassLine(uint8_t component) {
  Filter& filter = FilterOf(component);
  Channel& channel = ChannelOf(component);
  const uint32_t y = channel.read++;
  if (!expand_v_ || !filter.top) {
    FreeLine(std::exchange(filter.top, GetNextLowpassLine(component)), component);
    return filter.top;
  }
  if (y % 2 == 0 || (channel.height != 0 && y + 1 >= channel.height)) return filter.top;

  Line* above = std::exchange(filter.top, GetNextLowpassLine(component));
  std::transform(above->data, above->data + channel.width, filter.top->data, above->data, Mean);
  FreeLine(std::exchange(filter.between, above), component);
  return above;
}

// Merges into a line of its own: a lossless high pass hands out its only copy of the differences.
Line* LineMerger::GetNextLine(uint8_t component) {
  const int32_t* expanded = GetNextExpandedLowPassLine(component)->data;
  Line* differences = high_->GetNextLine(component);
  Line* line = AllocLine(component);
  const int32_t offset = high_->DCOffsetOf();
  const bool lossless = high_->isLossless();
  std::transform(expanded, expanded + WidthOf(component), differences->data, line->data,
                 [=](int32_t low, int32_t high) {
                   low = WrapSub(low, offset);
                   return lossless ? WrapAdd(Whole(low), Whole(high)) : WrapAdd(low, high);
                 });
  high_->ReleaseLine(differences, component);
  return line;
}

Line* LineMerger::AllocateLine(uint8_t component) {
  Channel& channel = ChannelOf(component);
  if (std::exchange(FilterOf(component).restarted, false)) channel.queue.GiveAllTo(channel.pool);
  return channel.queue.Push(AllocLine(component));
}

// Every even line gives a line of the low pass, as soon as the one below it is there or cannot be.
// A line counts only once the level below has taken what it gives, so that after a refusal the same
// line can be pushed again; the lines made for that wait in the filter.
void LineMerger::PushLine(Line* line, uint8_t component) {
  Filter& filter = FilterOf(component);
  Channel& channel = ChannelOf(component);
  const uint32_t y = channel.pushed;
  const Line* odd = y % 2 == 1 ? line : filter.odd;
  const Line* even = y % 2 == 1 ? filter.even : line;
  if (!expand_v_) {
    PushReduced(line, component);
  } else if (y % 2 == 1 || (channel.height != 0 && y + 1 >= channel.height)) {
    const Line* below = odd ? odd : even;
    const Line* above = filter.odd ? filter.odd : below;
    if (!filter.pending) filter.pending = AllocLine(component);
    for (uint32_t x = 0; x < channel.width; ++x) {
      filter.pending->data[x] = LowPass(above->data[x], even->data[x], below->data[x]);
    }
    PushReduced(filter.pending, component);
    FreeLine(std::exchange(filter.pending, nullptr), component);
  }
  filter.odd = odd;
  filter.even = even;
  ++channel.pushed;
}

// The left edge mirrors, the right edge repeats.
void LineMerger::PushReduced(const Line* line, uint8_t component) {
  Filter& filter = FilterOf(component);
  const uint32_t width = WidthOf(component);
  const int32_t* samples = line->data;
  if (!filter.reduced) filter.reduced = low_->AllocateLine(component);
  int32_t* reduced = filter.reduced->data;
  for (uint32_t x = 0; x < width && expand_h_; x += 2) {
    const int32_t right = samples[std::min(x + 1, width - 1)];
    reduced[x / 2] = LowPass(x > 0 ? samples[x - 1] : right, samples[x], right);
  }
  if (!expand_h_) std::copy_n(samples, width, reduced);
  low_->PushLine(filter.reduced, component);
  filter.reduced = nullptr;
}

void LineMerger::GenerateDifferentialImage() {
  const int32_t offset = high_->DCOffsetOf();
  const auto difference = [offset, lossless = high_->isLossless()](int32_t sample, int32_t low) {
    return lossless ? WrapSub(Whole(sample), Whole(WrapAdd(low, offset)))
                    : WrapAdd(WrapSub(sample, low), offset);
  };
  ResetToStartOfImage();
  for (uint8_t c = 0; c < ChannelCountOf(); ++c) {
    Channel& channel = ChannelOf(c);
    if (!channel.queue.Head()) continue;
    for (uint32_t y = 0; y < channel.height; ++y) {
      const Line* expanded = GetNextExpandedLowPassLine(c);
      Line* line = high_->AllocateLine(c);
      const Line* source = channel.queue.Head();
      if (!source) {
        Fail(ErrorNotDefined, "LineMerger::GenerateDifferentialImage",
             "cannot create the next frame of the differential image, the previous frame is still "
             "incomplete");
      }
      std::transform(source->data, source->data + channel.width, expanded->data, line->data,
                     difference);
      high_->PushLine(line, c);
      FreeLine(channel.queue.Pop(), c);
    }
  }
}

}  // namespace vorkel
