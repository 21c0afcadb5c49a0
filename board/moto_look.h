// How a moto on the board is drawn while dragged or waiting.
#pragma once
#include <string>

namespace motos {

class Element;

// A board moto's picture takes a material (see-through while its copy rides).
void SetBodyMaterial(Element* moto, const std::string& material);

}  // namespace motos
