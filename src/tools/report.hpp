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

namespace vorkel {

// For a run of checks that share their code and object: `require(holds, reason)` raises from its
// line.
class Requirement {
 public:
  Requirement(Environ* env, int32_t code, const char* object, const char* source)
      : env_(env), code_(code), object_(object), source_(source) {}

  void operator()(bool holds, const char* reason, int line = __builtin_LINE()) const {
    if (!holds) env_->Throw(code_, object_, line, source_, reason);
  }

 private:
  Environ* env_;
  int32_t code_;
  const char *object_, *source_;
};

}  // namespace vorkel
