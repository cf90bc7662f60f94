/*
 * Puts a pyramid of line adapters behind the block interface of BitmapRequester. adapters_ owns
 * the levels and the mergers that join them, and its last entry is the top, through which lines
 * enter and leave. Encoding copies blocks into groups of eight lines allocated by the top and
 * pushes them back to it; decoding pulls groups from the top and copies blocks out. Both
 * directions share the pyramid's position, so turning round or going back means a Rewind to the
 * first line. Scales are added first, then a Prepare call opens a direction.
 */
#include "vorkel/control/hierarchicalbitmaprequester.hpp"

#include "tools/report.hpp"
#include "vorkel/codestream/rectanglerequest.hpp"
#include "vorkel/control/linemerger.hpp"
#include "vorkel/marker/frame.hpp"
#include "vorkel/tools/numerics.hpp"

namespace vorkel {

constexpr char kSource[] = "control/hierarchicalbitmaprequester";

LineAdapter& HierarchicalBitmapRequester::TopOf() const {
  if (adapters_.empty()) {
    Fail(ErrorNotDefined, "HierarchicalBitmapRequester::TopOf", "the hierarchy has no frame yet");
  }
  return *adapters_.back();
}

// From the top down: each level above the first, then the merger that joins it to those below; the
// first level last.
HierarchicalBitmapRequester::~HierarchicalBitmapRequester() {
  while (adapters_.size() > 1) {
    adapters_[adapters_.size() - 2].reset();
    adapters_.pop_back();
    adapters_.pop_back();
  }
}

void HierarchicalBitmapRequester::AddImageScale(Frame* frame, bool expand_h, bool expand_v) {
  // Room for both entries is made first, so that neither push_back has to grow the array once the
  // frame holds the level's raw pointer.
  adapters_.reserve(adapters_.size() + 2);
  std::unique_ptr<LineAdapter> level(static_cast<LineAdapter*>(frame->BuildLineAdapter())), merger;
  if (!adapters_.empty()) {
    // The old top becomes the low pass and the new level the high pass. Three scales thus give
    // level, level, merger, level, merger, and back() is the outermost merger.
    merger = MakeOwned<LineMerger>(EnvironOf(), frame, &TopOf(), level.get(), expand_h, expand_v);
    Rewind();  // the groups belong to the old top
  }
  frame->SetImageBuffer(level.get());
  adapters_.push_back(std::move(level));
  if (merger) adapters_.push_back(std::move(merger));
  can_encode_ = can_decode_ = false;
}

void HierarchicalBitmapRequester::GenerateDifferentialImage(Frame* frame, bool& expand_h,
                                                            bool& expand_v) {
  // Walks down the low passes to the merger whose high pass belongs to the frame. The first level
  // has no merger, so for its frame nothing is generated and both flags keep the caller's values.
  for (LineAdapter* level = &TopOf(); level->HighPassOf(); level = level->LowPassOf()) {
    if (level->HighPassOf()->FrameOf() != frame) continue;
    auto* merger = static_cast<LineMerger*>(level);
    // The merger restarts the levels it reads from, so the lines held for reading no longer match
    // the pyramid's position.
    at_read_position_ = false;
    merger->GenerateDifferentialImage();
    expand_h = merger->isHorizontallyExpanding();
    expand_v = merger->isVerticallyExpanding();
    return;
  }
}

// The resamplers first, the levels last. Neither way is open before both are prepared.
void HierarchicalBitmapRequester::PrepareForEncoding() {
  BuildCommon();
  BitmapRequester::PrepareForEncoding();
  if (adapters_.empty()) return;
  // Closed while the top prepares and opened afterwards, so that a failure in between does not
  // leave encoding open.
  can_encode_ = false;
  TopOf().PrepareForEncoding();
  can_encode_ = true;
}

void HierarchicalBitmapRequester::PrepareForDecoding() {
  BuildCommon();
  for (const auto& adapter : adapters_) {
    for (uint8_t c = 0; c < depth_; ++c) {
      const Component *ours = frame_->ComponentOf(c), *theirs = adapter->FrameOf()->ComponentOf(c);
      if (ours->SubXOf() == theirs->SubXOf() && ours->SubYOf() == theirs->SubYOf()) continue;
      Fail(ErrorMalformedStream, "HierarchicalBitmapRequester::PrepareForDecoding",
           "component subsampling is inconsistent across hierarchical levels");
    }
  }
  // Fetched before the base class prepares, so that an empty hierarchy fails here; encoding, in
  // contrast, accepts one.
  LineAdapter& top = TopOf();
  BitmapRequester::PrepareForDecoding();
  can_decode_ = false;
  top.PrepareForDecoding();
  can_decode_ = true;
}

void HierarchicalBitmapRequester::PostImageHeight(uint32_t height) {
  TopOf().PostImageHeight(height);
  BitmapRequester::PostImageHeight(height);
}

// The lines of the top must be those of the image.
void HierarchicalBitmapRequester::CheckTop() const {
  const LineAdapter& top = TopOf();
  const uint32_t height = top.FrameOf()->HeightOf();
  // A height of 0 is one not known yet and agrees with any other.
  bool fits = height == 0 || frame_->HeightOf() == 0 || height == frame_->HeightOf();
  for (uint8_t c = 0; c < depth_; ++c) {
    fits = fits && top.WidthOf(c) == CeilDiv(width_, frame_->ComponentOf(c)->SubXOf());
  }
  if (!fits) {
    Fail(ErrorMalformedStream, "HierarchicalBitmapRequester::ReconstructRegion",
         "hierarchical frame hierarchy is damaged, largest frame does not match the image");
  }
}

void HierarchicalBitmapRequester::RequestUserDataForDecoding(BitMapHook* hook,
                                                             RectAngle<int32_t>& region,
                                                             const RectangleRequest* request,
                                                             bool alpha) {
  ResetBitmaps();
  CheckTop();
  // CheckTop let the two heights differ only where one is 0, so the larger is the known one.
  const uint32_t height = std::max(TopOf().FrameOf()->HeightOf(), frame_->HeightOf());
  if (height_ == 0 && height != 0) PostImageHeight(height);
  BitmapRequester::RequestUserDataForDecoding(hook, region, request, alpha);
}

uint32_t HierarchicalBitmapRequester::HeightOf(uint8_t component) const {
  return CeilDiv(height_, frame_->ComponentOf(component)->SubYOf());
}

// Counts the image lines that the requested components cover, in whole block rows. With a vertical
// factor of 2 and 24 lines buffered, 2 * 23 = 46 is rounded down to 40.
uint32_t HierarchicalBitmapRequester::BufferedLines(const RectangleRequest* request) const {
  const LineAdapter& top = TopOf();
  uint32_t lines = height_;
  for (uint8_t c = 0; c < depth_; ++c) {
    const uint32_t buffered = top.BufferedLines(c), factor = frame_->ComponentOf(c)->SubYOf();
    // A component whose lines are all there sets no limit, since nothing below its last line is
    // awaited.
    if (!request->includesComponent(c) || buffered >= HeightOf(c)) continue;
    // Upsampling needs the line below.
    lines =
        std::min(lines, (factor * (factor > 1 && buffered > 0 ? buffered - 1 : buffered)) & ~7u);
  }
  return lines;
}

void HierarchicalBitmapRequester::Rewind() {
  // Lines held for reading go back before the top restarts, and before reading_ is cleared and
  // their pointers are lost.
  for (uint8_t c = 0; c < depth_; ++c) Release8Lines(c);
  TopOf().ResetToStartOfImage();
  reading_ = writing_ = {};
  at_read_position_ = false;
}

void HierarchicalBitmapRequester::ResetToStartOfImage() {
  Rewind();
  BitmapRequester::ResetToStartOfImage();
}

void HierarchicalBitmapRequester::ForgetReadAhead() {
  BitmapRequester::ForgetReadAhead();
  at_read_position_ = false;
}

// Fills the empty slots of a group through take, which is AllocateLine or GetNextLine. Filled
// slots are kept, so further blocks of the same row, or a retry, take no line twice. With 20 lines
// in the component and next_line at 16, slots 0 to 3 are filled and 4 to 7 stay null.
template <typename Take>
void HierarchicalBitmapRequester::FillGroup(Group& group, uint8_t component, Take take) {
  for (uint32_t y = group.handed_on;
       y < 8 && (height_ == 0 || group.next_line + y < HeightOf(component)); ++y) {
    if (!group.lines[y]) group.lines[y] = (TopOf().*take)(component);
  }
}

void HierarchicalBitmapRequester::Allocate8Lines(uint8_t component) {
  FillGroup(writing_[Checked(component)], component, &LineAdapter::AllocateLine);
}

// A line leaves the group once the top has taken it. After a refusal the lines that were taken
// stay gone, and the same block row pushes the others.
void HierarchicalBitmapRequester::Push8Lines(uint8_t component) {
  Group& group = writing_[Checked(component)];
  for (; group.handed_on < 8 && group.lines[group.handed_on]; ++group.handed_on) {
    TopOf().PushLine(group.lines[group.handed_on], component);
    group.lines[group.handed_on] = nullptr;
  }
  // Reached only after the top has taken the whole group. A short last group counts its real
  // lines: 4 lines move next_line from 16 to 20.
  group.next_line += std::exchange(group.handed_on, 0);
}

void HierarchicalBitmapRequester::Pull8Lines(uint8_t component) {
  // FillGroup passes over filled slots, so without this the old lines would be read again.
  Release8Lines(component);
  FillGroup(reading_[component], component, &LineAdapter::GetNextLine);
  // Moves by a full 8 even where the component ends within the group, so that the loop in
  // FetchBlock reaches its end.
  reading_[component].next_line += 8;
}

void HierarchicalBitmapRequester::Release8Lines(uint8_t component) {
  for (Line*& line : reading_[Checked(component)].lines) {
    // The slot is emptied before the call, so a line cannot be given back twice.
    if (line) TopOf().ReleaseLine(std::exchange(line, nullptr), component);
  }
}

void HierarchicalBitmapRequester::DefineRegion(int32_t bx, Line* const* group,
                                               const int32_t* block) {
  for (int y = 0; y < 8; ++y) {
    if (group[y]) std::copy_n(block + 8 * y, 8, group[y]->data + 8 * bx);
  }
}

void HierarchicalBitmapRequester::FetchRegion(int32_t bx, const Line* const* group,
                                              int32_t* block) {
  for (int y = 0; y < 8; ++y) {
    if (group[y]) std::copy_n(group[y]->data + 8 * bx, 8, block + 8 * y);
  }
}

void HierarchicalBitmapRequester::EncodeBlockRow(const RectAngle<int32_t>& row) {
  CheckTop();
  // The first block row begins a new pass, so counts and groups left from an earlier one must go.
  if (row.min_y == 0) Rewind();
  BitmapRequester::EncodeBlockRow(row);
}

// A block row that a refused allocation made to be encoded again may have gone to the top whole in
// some components already; they keep what they have pushed.
void HierarchicalBitmapRequester::StoreBlock(uint8_t component, int32_t bx, int32_t by,
                                             const int32_t* block) {
  // With next_line at 16, a block of row 1 is skipped because 16 > 8, while one of row 2 is
  // stored.
  if (writing_[Checked(component)].next_line > 8 * static_cast<uint32_t>(by)) return;
  Allocate8Lines(component);
  DefineRegion(bx, writing_[component].lines.data(), block);
}

void HierarchicalBitmapRequester::FetchBlock(uint8_t component, int32_t bx, int32_t by,
                                             int32_t* block) {
  // The line count once this row is held: row 2 needs 24. At exactly 24 the group in hand serves
  // every block of the row; beyond that the row has gone by, and as lines only come forwards,
  // reading starts over.
  const uint32_t end = 8 * (static_cast<uint32_t>(by) + 1);
  if (!at_read_position_ || reading_[component].next_line > end) {
    CheckTop();
    // Reading and writing share the pyramid's position, so an unfinished encoding starts over.
    if (!isImageComplete()) RestartEncoding();
    Rewind();
    at_read_position_ = true;
  }
  // Until the group is whole, a refusal leaves the pyramid somewhere else.
  at_read_position_ = false;
  while (reading_[component].next_line < end) Pull8Lines(component);
  at_read_position_ = true;
  // Slots below the component's last line are null, and their rows of the block stay zero.
  std::fill_n(block, 64, 0);
  FetchRegion(bx, reading_[component].lines.data(), block);
}

}  // namespace vorkel
