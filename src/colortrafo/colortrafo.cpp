#include "vorkel/colortrafo/colortrafo.hpp"

namespace vorkel {

// Out of line, so that the library holds the one virtual table.
ColorTrafo::~ColorTrafo() = default;

}  // namespace vorkel
