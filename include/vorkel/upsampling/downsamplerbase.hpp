#pragma once

#include <cstdint>

#include "vorkel/tools/rectangle.hpp"
#include "vorkel/upsampling/linewindow.hpp"

namespace vorkel {

// Subsamples a component. The caller extends a window of full-resolution lines by one block row at
// a time, fills it from left to right, and takes out the subsampled blocks that have become ready.
// A block outside the window raises ErrorOutOfRange.
class DownsamplerBase : public JKeeper {
 public:
  // For factors from 1 to 4 and the full-resolution size; a height of 0 is one that is still open.
  static DownsamplerBase* CreateDownsampler(Environ* env, int sx, int sy, uint32_t width,
                                            uint32_t height, bool interpolate);

  virtual ~DownsamplerBase();
  virtual void DownsampleRegion(int32_t bx, int32_t by, int32_t* block) const = 0;

  // Both append lines down to the last of these pixels.
  void SetBufferedRegion(const RectAngle<int32_t>& rect);
  void ExtendBufferedRegion(const RectAngle<int32_t>& rect);
  void DefineRegion(int32_t bx, int32_t by, const int32_t* block);

  // The subsampled blocks that can be produced now.
  void GetCollectedBlocks(RectAngle<int32_t>& blocks) const;
  // Lets go of what only this subsampled block row and those above it needed.
  void RemoveBlocks(uint32_t by);

  void Rewind() { window_.RestartAt(0); }
  void PostImageHeight(uint32_t height) { height_ = height != 0 ? height : INT32_MAX; }

 protected:
  // Where a subsampled block starts. Line samples begin at data[1], between mirrored ones.
  struct Source {
    const Line* above;
    const Line* line;  // null just behind the window
    int64_t first;
  };

  DownsamplerBase(Environ* env, int sx, int sy, uint32_t width, uint32_t height, bool interpolate);

  Source SourceOf(int32_t bx, int32_t by) const;

 private:
  int sx_, sy_;
  int reach_;  // lines that the filter reads beyond those of a block
  int64_t width_, height_ = 0;
  LineWindow window_;
};

// The mean of the pixels that a sample stands for, rounded towards zero.
template <int sx, int sy>
class Downsampler : public DownsamplerBase {
 public:
  Downsampler(Environ* env, uint32_t width, uint32_t height)
      : DownsamplerBase(env, sx, sy, width, height, false) {}

  void DownsampleRegion(int32_t bx, int32_t by, int32_t* block) const override;
};

// The same, except that a factor of 2 weighs four pixels 1, 3, 3, 1.
template <int sx, int sy>
class InterDownsampler : public DownsamplerBase {
 public:
  InterDownsampler(Environ* env, uint32_t width, uint32_t height)
      : DownsamplerBase(env, sx, sy, width, height, true) {}

  void DownsampleRegion(int32_t bx, int32_t by, int32_t* block) const override;
};

}  // namespace vorkel
