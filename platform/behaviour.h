// Base of the game's behaviours: a component with routines.
#pragma once
#include "platform/controls.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/routine.h"

namespace motos {

class Behaviour : public Component {
 public:
  unsigned long long StartRoutine(Routine r) { return Engine::Get().StartRoutine(this, std::move(r)); }
  void StopAllRoutines() { Engine::Get().StopRoutines(this); }
};

}  // namespace motos
