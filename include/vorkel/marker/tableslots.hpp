#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "vorkel/tools/object.hpp"

namespace vorkel {

// What the DHT and DAC segments have in common: four DC tables and four AC tables, each of which
// is named in the segment by a byte with its class (1 for AC) and its index.
template <typename Template>
class TableSlots : public JKeeper {
 protected:
  static constexpr uint8_t kTablesPerClass = 4;

  explicit TableSlots(Environ* env) : JKeeper(env) {}

  // Raises ErrorOutOfRange for an index above 3.
  std::unique_ptr<Template>& SlotOf(bool ac, uint8_t index) {
    if (index >= kTablesPerClass) {
      EnvironOf()->Throw(ErrorOutOfRange, "TableSlots::SlotOf", __LINE__,
                         "include/marker/tableslots", "the table index must be between 0 and 3");
    }
    return slots_[ac * kTablesPerClass + index];
  }

  std::unique_ptr<Template> NewTemplate() const {
    return MakeOwned<Template>(EnvironOf(), EnvironOf());
  }

  // The table in a slot; an empty one gets a new table that has been through `initialize`.
  template <typename Initialize>
  Template* Provide(bool ac, uint8_t index, Initialize initialize) {
    std::unique_ptr<Template>& slot = SlotOf(ac, index);
    if (!slot) {
      auto table = NewTemplate();
      initialize(*table);
      slot = std::move(table);
    }
    return slot.get();
  }

  // Calls visit(table, ac, index) for every table that is defined.
  template <typename Visit>
  void ForEachTable(Visit visit) const {
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i]) visit(*slots_[i], i >= kTablesPerClass, i % kTablesPerClass);
    }
  }

 private:
  std::array<std::unique_ptr<Template>, 2 * kTablesPerClass> slots_;
};

}  // namespace vorkel
