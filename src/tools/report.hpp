#pragma once

#include "vorkel/tools/environment.hpp"

// Raise an error or a warning from the current line. The file names itself to clients with
//
//   constexpr char kSource[] = "directory/stem";
//
// Fail and Warning serve the operations of a JKeeper, FailIn everything else. They are macros only
// to pick up the line and that name, and no public header includes them.
#define FailIn(env, code, object, reason) (env)->Throw(code, object, __LINE__, kSource, reason)
#define Fail(code, object, reason) FailIn(this->EnvironOf(), code, object, reason)
#define Warning(code, object, reason) \
  this->EnvironOf()->Warn(code, object, __LINE__, kSource, reason)
