#pragma once

#include <cstdint>

#include "vorkel/tools/rectangle.hpp"
#include "vorkel/upsampling/linewindow.hpp"

namespace vorkel {

// Brings a subsampled component back to full resolution. The caller slides a window of whole lines
// down the component, fills it with 8x8 blocks and takes full-resolution 8x8 blocks out of it.
// A block outside the window raises ErrorOutOfRange.
class UpsamplerBase : public JKeeper {
 public:
  // For factors from 1 to 4 and the full-resolution size; a height of 0 is one that is still open.
  // Samples lie at the centre of the pixels they stand for, or else on the first of them.
  static UpsamplerBase* CreateUpsampler(Environ* env, int sx, int sy, uint32_t width,
                                        uint32_t height, bool centered);

  virtual ~UpsamplerBase();
  // The whole full-resolution block that holds the top-left pixel of the rectangle.
  virtual void UpsampleRegion(const RectAngle<int32_t>& rect, int32_t* block) const = 0;

  // Move the window to a rectangle of pixels or of subsampled blocks, and replace the rectangle by
  // the subsampled blocks that are now to be defined. Rows still held are not asked for again.
  void SetBufferedImageRegion(RectAngle<int32_t>& rect);
  void SetBufferedRegion(RectAngle<int32_t>& blocks);
  // Appends lines down to the last row of these subsampled blocks.
  void ExtendBufferedRegion(const RectAngle<int32_t>& blocks);
  void DefineRegion(int32_t bx, int32_t by, const int32_t* block);

  // The full-resolution blocks that can be produced now.
  void GetCollectedBlocks(RectAngle<int32_t>& blocks) const;
  // Lets go of what only this full-resolution block row and those above it needed.
  void RemoveBlocks(uint32_t by);

  void Rewind() { window_.RestartAt(0); }
  void PostImageHeight(uint32_t height);

  // The filters for factor N. The vertical ones fill a block from the eight elements at `first` of
  // the lines; the horizontal ones expand its rows, which start one sample early unless N is 1.
  template <int N>
  static void VerticalFilterCore(int phase, Line* above, Line* current, Line* below, int first,
                                 int32_t* block);
  template <int N>
  static void HorizontalFilterCore(int phase, int32_t* block);
  template <int N>
  static void VerticalCoFilterCore(int phase, Line* above, Line* current, Line* below, int first,
                                   int32_t* block);
  template <int N>
  static void HorizontalCoFilterCore(int phase, int32_t* block);

 protected:
  // The arguments of the filters for one block.
  struct Source {
    int phase_x, phase_y;
    Line *above, *current, *below;
    int first;
  };

  UpsamplerBase(Environ* env, int sx, int sy, uint32_t width, uint32_t height);

  Source SourceOf(const RectAngle<int32_t>& rect) const;

 private:
  int sx_, sy_;
  int64_t width_, height_ = 0;  // subsampled
  LineWindow window_;           // each line between copies of its first and its last sample
};

template <int sx, int sy>
class Upsampler : public UpsamplerBase {
 public:
  Upsampler(Environ* env, uint32_t width, uint32_t height)
      : UpsamplerBase(env, sx, sy, width, height) {}

  void UpsampleRegion(const RectAngle<int32_t>& rect, int32_t* block) const override;
};

template <int sx, int sy>
class CositedUpsampler : public UpsamplerBase {
 public:
  CositedUpsampler(Environ* env, uint32_t width, uint32_t height)
      : UpsamplerBase(env, sx, sy, width, height) {}

  void UpsampleRegion(const RectAngle<int32_t>& rect, int32_t* block) const override;
};

}  // namespace vorkel
