/*
 * Takes the shape of a LUT decoding job from a tag list and checks its ranges. The constructor
 * stores the values as they come, so CheckDecodable has to pass before they may size or index
 * anything.
 */
#include "vorkel/marker/lutgeometry.hpp"

#include "tools/report.hpp"

namespace vorkel {
namespace {

constexpr char kSource[] = "marker/lutgeometry";

// The offset tables and the output files are eight bits wide.
constexpr int kMaxPrecision = 8;

bool isWithin(int32_t value, int32_t least, int32_t most) {
  return value >= least && value <= most;
}

}  // namespace

LutGeometry::LutGeometry(const JPG_TagItem* tags) {
  const TagList list(tags);
  depth = list.DataOf(LutTagDepth);
  height = list.DataOf(LutTagHeight);
  precision = list.DataOf(LutTagPrecision, kMaxPrecision);
  planes = list.DataOf(LutTagPlaneNumber, kMaxPlanes);
  widths = {list.DataOf(LutTagWidth0), list.DataOf(LutTagWidth1), list.DataOf(LutTagWidth2)};
  for (int c = 0; c < kMaxChannels; ++c) {
    for (int p = 0; p < kMaxPlanes; ++p) {
      // The tags run channel by channel, kMaxPlanes apart: channel 1, plane 2 is LutTagParal + 7.
      // Plane 0 defaults to three sub-streams, the others to two.
      sub_streams[c][p] = list.DataOf(LutTagParal + kMaxPlanes * c + p, p == 0 ? 3 : 2);
    }
  }
}

void LutGeometry::CheckDecodable(Environ* env, const char* object) const {
  const Requirement require(env, ErrorOutOfRange, object, kSource);
  require(isWithin(depth, 1, kMaxChannels), "the LUT depth must be between 1 and 3");
  require(isWithin(planes, 1, kMaxPlanes), "the number of planes must be between 1 and 5");
  require(isWithin(height, 1, kMaxDimension), "the LUT height must be between 1 and 65535");
  require(isWithin(precision, 1, kMaxPrecision), "the LUT precision must be between 1 and 8");
  // Depth and planes bound these loops over fixed arrays, so their own checks must come first.
  // Channels and planes beyond them stay unchecked.
  for (int c = 0; c < depth; ++c) {
    // A width below the plane count is refused: five planes need at least 5.
    require(isWithin(widths[c], planes, kMaxDimension),
            "the LUT width must be between the number of planes and 65535");
    for (int p = 0; p < planes; ++p) {
      require(isWithin(sub_streams[c][p], 1, kMaxSubStreams),
              "the number of parallel sub-streams must be between 1 and 5");
    }
  }
}

}  // namespace vorkel
