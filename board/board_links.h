// Reaching behaviours of the shop and the guide by their registered names,
// fields and methods, the way the scene's buttons do, so the board builds
// without their headers.
#pragma once
#include <string>

#include "platform/registry.h"

namespace motos::links {

// The first component of that type on the element, or null.
Component* Find(Element* e, const char* type);
// Sets a registered field (no element references) from a JSON value; false when the
// field is unknown or the value does not fit.
bool SetField(Component* c, const char* field, const Json& value);
// Calls a registered method (null arg: none); false when there is none.
bool Call(Component* c, const char* method, const Json& arg = nullptr);

// A moto's body layers (children 1, 2 and 3) take a material; a moto drawn
// as a single picture takes it on its own picture.
void SetBodyMaterial(Element* moto, const std::string& material);

}  // namespace motos::links
