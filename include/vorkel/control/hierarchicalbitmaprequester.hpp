#pragma once

#include "vorkel/control/bitmaprequester.hpp"
#include "vorkel/control/lineadapter.hpp"

namespace vorkel {

// The buffer of a hierarchical image. It owns a pyramid of line adapters, one for each frame, and
// talks to its top in groups of eight lines. Without any level it raises ErrorNotDefined.
//
// The pyramid can only be read from the top down, so going back means reading it again.
class HierarchicalBitmapRequester : public BitmapRequester {
 public:
  explicit HierarchicalBitmapRequester(Frame* frame)
      : BitmapRequester(frame), adapters_(EnvironOf()) {}
  // Gives the pyramid back from the top down, then the resamplers.
  ~HierarchicalBitmapRequester() override;

  // Puts the frame on top of the pyramid, and gives it its buffer. To be prepared again afterwards.
  void AddImageScale(Frame* frame, bool expand_h, bool expand_v);
  // Fills a differential frame once the levels below it are coded, and tells how it expands them.
  void GenerateDifferentialImage(Frame* frame, bool& expand_h, bool& expand_v);

  void PrepareForEncoding() override;
  void PrepareForDecoding() override;
  void PostImageHeight(uint32_t height) override;
  bool isLineBased() const override { return true; }
  void RequestUserDataForDecoding(BitMapHook* hook, RectAngle<int32_t>& region,
                                  const RectangleRequest* request, bool alpha) override;
  uint32_t BufferedLines(const RectangleRequest* request) const override;
  bool isNextMCULineReady() const override { return TopOf().isNextMCULineReady(); }
  void ResetToStartOfImage() override;

  // The next group of a component, to write and to read. The last may have fewer lines.
  void Allocate8Lines(uint8_t component);
  void Push8Lines(uint8_t component);
  void Pull8Lines(uint8_t component);
  void Release8Lines(uint8_t component);

  // Copy a block to and from block column `bx` of a group; missing lines are skipped.
  static void DefineRegion(int32_t bx, Line* const* group, const int32_t* block);
  static void FetchRegion(int32_t bx, const Line* const* group, int32_t* block);

 private:
  struct Group {
    std::array<Line*, 8> lines{};
    uint32_t next_line = 0;  // where the next group starts
    uint32_t handed_on = 0;  // of a group being written, the lines that the top has taken
  };

  void FetchBlock(uint8_t component, int32_t bx, int32_t by, int32_t* block) override;
  void StoreBlock(uint8_t component, int32_t bx, int32_t by, const int32_t* block) override;
  void FinishBlockRow(uint8_t component) override { Push8Lines(component); }
  void ForgetReadAhead() override;
  void EncodeBlockRow(const RectAngle<int32_t>& row) override;

  LineAdapter& TopOf() const;
  void CheckTop() const;
  uint32_t HeightOf(uint8_t component) const;
  template <typename Take>
  void FillGroup(Group& group, uint8_t component, Take take);
  void Rewind();

  EnvVector<std::unique_ptr<LineAdapter>> adapters_;  // the last is the top
  std::array<Group, kMaxComponents> writing_, reading_;
  bool at_read_position_ = false;  // the pyramid stands where `reading_` left it
};

}  // namespace vorkel
