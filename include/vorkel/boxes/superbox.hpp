#pragma once

#include "vorkel/boxes/box.hpp"
#include "vorkel/tools/ownedlist.hpp"

namespace vorkel {

class NameSpace;

// A box whose payload is a sequence of boxes. It holds and writes them newest first.
class SuperBox : public Box {
 public:
  SuperBox(Environ* env, Box*& list, uint32_t type) : Box(env, list, type) {}

  bool ParseBoxContent(ByteStream* stream, uint64_t size) override;
  // True only if every sub-box was written.
  bool CreateBoxContent(MemoryStream* stream) override;

  // Makes a sub-box in the list; null for a type that is to be skipped.
  virtual Box* CreateBox(Box*& list, uint32_t type) = 0;
  // Called when a sub-box has been parsed.
  virtual void AcknowledgeBox(Box*, uint32_t /*type*/) {}

  Box* CreateBox(uint32_t type) { return CreateBox(sub_boxes_.Head(), type); }
  // Lets the name space look among the sub-boxes first.
  void RegisterNameSpace(NameSpace* name_space);

 protected:
  // The newest sub-box of this type, or null.
  Box* SubBoxOf(uint32_t type) const;
  // Takes the first box of the list as its newest sub-box.
  void Adopt(Box*& list) { MoveFirst(list, sub_boxes_.Head()); }

 private:
  void ParseSubBox(ByteStream* stream, uint32_t type, uint64_t size);

  OwnedList<Box> sub_boxes_;
};

}  // namespace vorkel
