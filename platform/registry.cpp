/*
 * Keeps one table of component types by name and turns JSON into colours and back. Registrar
 * objects fill the table through Get and Add, and lookups by name read it through Find.
 */
#include "platform/registry.h"

#include <cstdio>

namespace motos {

ComponentRegistry& ComponentRegistry::Get() {
  // Built on the first call, so static registrars can use it whatever order the source files are
  // initialised in.
  static ComponentRegistry r;
  return r;
}

void ComponentRegistry::Add(ComponentType t) {
  std::string n = t.name;
  // A second type of the same name replaces the first.
  types_[n] = std::move(t);
}

const ComponentType* ComponentRegistry::Find(const std::string& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : types_) out.push_back(k);
  return out;
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes v only after the whole value has passed. "#ff8000" has three pairs and gives 1, 128/255
// and 0, while alpha keeps its 1.
void FieldIO<Color>::Read(const Json& j, Color& v, LoadContext&) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') throw LoadError("expected a colour \"#rrggbb\"");
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
      int hi = HexDigit(s[1 + 2 * i]), lo = HexDigit(s[2 + 2 * i]);
      if (hi < 0 || lo < 0) throw LoadError("expected a colour \"#rrggbb\"");
      c[i] = (hi * 16 + lo) / 255.f;
    }
    v = {c[0], c[1], c[2], c[3]};
    return;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    for (auto& n : j)
      if (!n.is_number()) throw LoadError("expected a colour [r, g, b, a]");
    v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.f};
    return;
  }
  throw LoadError("expected a colour \"#rrggbb\" or [r, g, b, a]");
}

Json FieldIO<Color>::Write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }

}  // namespace motos
