#pragma once

#include <cstdint>

#include "vorkel/tools/hook.hpp"

namespace vorkel {

// Decodes a compressed LUT file into one file for each channel. Each channel comes with its width,
// its height (only that of channel 0 counts) and five sub-stream counts, one for each plane.
// Returns 0, or -1 after a message on the standard error.
int Reconstruct(const char* path, const char* const* outputs,          //
                int width0, int height0, const uint8_t* sub_streams0,  //
                int width1, int height1, const uint8_t* sub_streams1,  //
                int width2, int height2, const uint8_t* sub_streams2,  //
                int planes, int precision, int depth);

// Serves an IOStream from the FILE in the hook's client data.
JPG_Hook::Word FileHook(JPG_Hook* hook, JPG_TagItem* tags);

}  // namespace vorkel
