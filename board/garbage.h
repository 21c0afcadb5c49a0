// The trash target "garbage": its lid opens while a moto hovers over it, and
// it swallows a sold moto with an effect and a sound.
#pragma once
#include <string>

#include "platform/behaviour.h"

namespace motos {

class Garbage : public Behaviour {
  MOTOS_COMPONENT(Garbage)
  std::string openSprite = "garbage/garbage_open";
  std::string closeSprite = "garbage/garbage_closed";
  bool is_opened = false;

  void OpenGarbage();
  void CloseGarbage();
  // A sale: the effect on the trash's child and its sound, then the lid closes.
  void Swallow();

 private:
  void ShowSprite(const std::string& sprite);
  Routine HideEffect(ElementRef fx);
};

}  // namespace motos
