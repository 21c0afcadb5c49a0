// Which of a few classes a component is, as dynamic_cast answers, worked out
// once per concrete class: walks that ask every component of every shown
// element (a touch's pick, the simulator's bot) pay a table look-up instead
// of a cast per class asked.
//
//   ComponentKinds<Image, Text, Button> kinds;
//   unsigned m = kinds.Of(c);  // bit 0: an Image (or derived), bit 1: a Text, ...
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/element.h"

namespace motos {

template <class... Ts>
class ComponentKinds {
  static_assert(sizeof...(Ts) <= 32);

 public:
  template <class T>
  static constexpr unsigned Bit() {
    unsigned bit = 1, found = 0;
    ((found |= std::is_same_v<T, Ts> ? bit : 0, bit <<= 1), ...);
    return found;
  }

  unsigned Of(const Component* c) {
    const std::type_info* type = &typeid(*c);
    if (!table_.empty()) {
      for (std::size_t i = SlotOf(type);; i = (i + 1) & (table_.size() - 1)) {
        const Entry& e = table_[i];
        if (e.type == type) return e.kinds;
        if (!e.type) break;
      }
    }
    unsigned m = 0, bit = 1;
    ((m |= dynamic_cast<const Ts*>(c) ? bit : 0, bit <<= 1), ...);
    Insert(type, m);
    return m;
  }

 private:
  // A small open-addressed table, at most half full: a look-up is a shift,
  // a mask and a compare or two (the frame's picks ask for every component).
  struct Entry {
    const std::type_info* type = nullptr;
    unsigned kinds = 0;
  };

  std::size_t SlotOf(const std::type_info* type) const {
    return (reinterpret_cast<std::uintptr_t>(type) >> 4) & (table_.size() - 1);
  }

  void Insert(const std::type_info* type, unsigned kinds) {
    if (2 * (count_ + 1) > table_.size()) {
      std::vector<Entry> old(table_.empty() ? 32 : 2 * table_.size());
      old.swap(table_);
      count_ = 0;
      for (const Entry& e : old)
        if (e.type) Insert(e.type, e.kinds);
    }
    std::size_t i = SlotOf(type);
    while (table_[i].type) i = (i + 1) & (table_.size() - 1);
    table_[i] = {type, kinds};
    ++count_;
  }

  std::vector<Entry> table_;
  std::size_t count_ = 0;
};

}  // namespace motos
