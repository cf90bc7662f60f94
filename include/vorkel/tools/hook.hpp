#pragma once

#include <cstdint>

#include "vorkel/tools/tagitem.hpp"

namespace vorkel {

// A call-out into the client: a function and the client's data. A plain record, copied whole.
// Every hook has the one signature, whose answer is a machine word: an allocation hook answers a
// pointer, all others an integer. A function of another signature cannot be installed, so no hook
// is ever called through a type that it was not written with.
struct JPG_Hook {
  using Word = intptr_t;
  using Function = Word (*)(JPG_Hook* hook, JPG_TagItem* tags);

  struct HookCallOut {
    HookCallOut() = default;
    explicit HookCallOut(Function call) : function(call) {}

    Function function = nullptr;
  };

  JPG_Hook(Function function, void* client_data) : call_out(function), data(client_data) {}

  // The word's low 32 bits, as a signed integer.
  int32_t CallLong(JPG_TagItem* tags) {
    return static_cast<int32_t>(call_out.function(this, tags));
  }
  void* CallAPtr(JPG_TagItem* tags) {
    return reinterpret_cast<void*>(call_out.function(this, tags));
  }

  HookCallOut call_out;
  HookCallOut reserved_call_out;  // never called
  void* data;
  void* reserved = nullptr;
};

}  // namespace vorkel
