/*
 * Puts a header with the environment and the total size in front of an object, so that delete can
 * return the memory to where it came from.
 */
#include "vorkel/tools/object.hpp"

#include <new>

namespace vorkel {
namespace {

struct Header {
  Environ* env;
  uint64_t total_size;
};

}  // namespace

void* JObject::operator new(size_t size, Environ* env) {
  const size_t total = size + sizeof(Header);
  return new (env->AllocMem(total)) Header{env, total} + 1;
}

void JObject::operator delete(void* object) {
  if (!object) return;
  Header* header = static_cast<Header*>(object) - 1;
  header->env->FreeMem(header, header->total_size);
}

// The language calls this form when a constructor throws after new (env).
void JObject::operator delete(void* object, Environ*) { operator delete(object); }

}  // namespace vorkel
