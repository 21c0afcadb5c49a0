// Which of a few classes a component is, as dynamic_cast answers, worked out
// once per concrete class: walks that ask every component of every shown
// element (a touch's pick, the simulator's bot) pay a table look-up instead
// of a cast per class asked.
//
//   ComponentKinds<Image, Text, Button> kinds;
//   unsigned m = kinds.Of(c);  // bit 0: an Image (or derived), bit 1: a Text, ...
#pragma once
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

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
    auto it = seen_.find(type);
    if (it != seen_.end()) return it->second;
    unsigned m = 0, bit = 1;
    ((m |= dynamic_cast<const Ts*>(c) ? bit : 0, bit <<= 1), ...);
    seen_.emplace(type, m);
    return m;
  }

 private:
  std::unordered_map<const std::type_info*, unsigned> seen_;
};

}  // namespace motos
