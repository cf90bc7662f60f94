#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "vorkel/tools/environment.hpp"

namespace vorkel {

// Base of everything allocated through an Environ with `new (env) T`. A header in front of the
// object remembers the environment, so plain `delete` and std::unique_ptr release it.
class JObject {
 public:
  static void* operator new(size_t size, Environ* env);
  static void operator delete(void* object);
  static void operator delete(void* object, Environ* env);  // for a constructor that throws
};

class JExtender {
 public:
  explicit JExtender(Environ* env) : env_(env) {}

  Environ* EnvironOf() const { return env_; }

 private:
  Environ* env_;
};

// An object that is allocated through its environment and keeps it.
class JKeeper : public JObject, public JExtender {
 public:
  explicit JKeeper(Environ* env) : JExtender(env) {}
};

// std::make_unique through an Environ. `env` only allocates; it is not a constructor argument.
template <typename T, typename... Args>
std::unique_ptr<T> MakeOwned(Environ* env, Args&&... args) {
  return std::unique_ptr<T>(new (env) T(std::forward<Args>(args)...));
}

// Lets standard containers draw on an Environ, to which it converts: `EnvVector<int> v(8, env)`.
template <typename T>
class EnvAllocator {
 public:
  using value_type = T;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  EnvAllocator(Environ* env) : env_(env) {}
  template <typename U>
  EnvAllocator(const EnvAllocator<U>& other) : env_(other.EnvironOf()) {}

  T* allocate(size_t count) { return static_cast<T*>(env_->AllocMem(count * sizeof(T))); }
  void deallocate(T* memory, size_t count) { env_->FreeMem(memory, count * sizeof(T)); }

  Environ* EnvironOf() const { return env_; }
  bool operator==(const EnvAllocator&) const = default;

 private:
  Environ* env_;
};

template <typename T>
using EnvVector = std::vector<T, EnvAllocator<T>>;

}  // namespace vorkel
