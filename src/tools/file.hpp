#pragma once

// The file helpers are public, since the codec holds its temporary files by value.
#include "vorkel/tools/file.hpp"
