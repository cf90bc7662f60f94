#pragma once

#include <cstdint>

#include "vorkel/tools/tagitem.hpp"

namespace vorkel {

// A call-out into the client: a function and the client's data. A plain record, copied whole.
// The function answers with one machine word: a pointer from an allocation hook, else an integer.
struct JPG_Hook {
  using LongFunction = int32_t (*)(JPG_Hook*, JPG_TagItem*);
  using PointerFunction = void* (*)(JPG_Hook*, JPG_TagItem*);

  union HookCallOut {
    HookCallOut() : as_long(nullptr) {}
    explicit HookCallOut(LongFunction function) : as_long(function) {}
    explicit HookCallOut(PointerFunction function) : as_pointer(function) {}

    LongFunction as_long;
    PointerFunction as_pointer;
  };

  JPG_Hook(LongFunction function, void* client_data) : call_out(function), data(client_data) {}
  JPG_Hook(PointerFunction function, void* client_data) : call_out(function), data(client_data) {}

  int32_t CallLong(JPG_TagItem* tags) { return call_out.as_long(this, tags); }
  void* CallAPtr(JPG_TagItem* tags) { return call_out.as_pointer(this, tags); }

  HookCallOut call_out;
  HookCallOut reserved_call_out;
  void* data;
  void* reserved = nullptr;
};

}  // namespace vorkel
