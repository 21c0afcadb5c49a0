// How a moto on the board is drawn while dragged or waiting.
#pragma once
#include <string>

namespace motos {

class Element;

// A moto's body layers (children 1, 2 and 3) take a material; a moto drawn
// as a single picture takes it on its own picture.
void SetBodyMaterial(Element* moto, const std::string& material);

}  // namespace motos
