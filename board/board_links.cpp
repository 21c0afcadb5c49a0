/*
 * Looks components up by type name and reaches their fields and methods through the registry,
 * where a missing component or name gives null or false and an unknown field or method is also
 * logged.
 */
#include "board/board_links.h"

#include "platform/controls.h"
#include "platform/element.h"
#include "platform/log.h"

namespace motos::links {

Component* Find(Element* e, const char* type) {
  if (!e) return nullptr;
  for (auto& c : e->components())
    if (std::string(c->TypeName()) == type) return c.get();
  return nullptr;
}

bool SetField(Component* c, const char* field, const Json& value) {
  if (!c) return false;
  const ComponentType* t = ComponentRegistry::Get().Find(c->TypeName());
  const FieldDef* f = t ? t->FindField(field) : nullptr;
  if (!f) {
    Log(std::string("no field ") + field + " on " + c->TypeName());
    return false;
  }
  // An exception from read becomes a logged false here, whereas Call lets an exception from the
  // method reach its caller.
  try {
    LoadContext ctx;
    f->read(*c, value, ctx);
    return true;
  } catch (const std::exception& e) {
    Log(std::string("field ") + field + " of " + c->TypeName() + ": " + e.what());
    return false;
  }
}

bool Call(Component* c, const char* method, const Json& arg) {
  if (!c) return false;
  const ComponentType* t = ComponentRegistry::Get().Find(c->TypeName());
  const MethodDef* m = t ? t->FindMethod(method) : nullptr;
  if (!m) {
    Log(std::string("no method ") + method + " on " + c->TypeName());
    return false;
  }
  m->call(*c, arg);
  return true;
}

void SetBodyMaterial(Element* moto, const std::string& material) {
  if (!moto) return;
  // One layer child is enough to leave the moto's own picture alone; only with none of the three
  // does that picture take the material.
  bool layered = false;
  for (int i = 1; i <= 3; ++i)
    if (Element* layer = moto->Child(i)) {
      layered = true;
      for (auto* s : layer->GetAll<SpriteRenderer>()) s->material = material;
    }
  if (!layered)
    if (auto* s = moto->Get<SpriteRenderer>()) s->material = material;
}

}  // namespace motos::links
