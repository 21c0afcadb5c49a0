// Reaching behaviours of the race, the shop and the guide by their registered
// names and fields, the way the scene's buttons do, so the board needs none of
// their headers.
#pragma once
#include <string>

#include "platform/registry.h"

namespace motos::links {

// The first component of that type on the element, or null.
Component* Find(Element* e, const char* type);
// Sets a registered field from a JSON value; false when the field is unknown or the value does not fit.
bool SetField(Component* c, const char* field, const Json& value);
// A registered field's value; null when there is none.
Json GetField(Component* c, const char* field);
// Calls a registered method (null arg: none); false when there is none.
bool Call(Component* c, const char* method, const Json& arg = nullptr);
// Attaches a new component of a registered type; null when the type is unknown.
Component* Add(Element* e, const char* type);

// A moto's body layers (children 1, 2 and 3) take a material; a moto drawn
// as a single picture takes it on its own picture.
void SetBodyMaterial(Element* moto, const std::string& material);

}  // namespace motos::links
