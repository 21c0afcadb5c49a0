// The game manager's own work, beside the state it works on: on "pista2",
// right after the ManagementApp, it wires the seams, brings the saved game onto
// the board at the start, runs the per-frame timers, and answers the effects
// and the restart the lower layers ask for through the hooks.
#pragma once
#include <memory>
#include <string>

#include "guide/pointer_hints.h"
#include "platform/behaviour.h"
#include "platform/math.h"

namespace motos {

class ManagementApp;

class GameDirector : public Behaviour {
  MOTOS_COMPONENT(GameDirector)

  // Engine calls: creation (the seams), scene start, every frame.
  void Awake() override;
  void Start() override;
  void Update() override;

  // Back to the loading scene; `save` keeps the game first.
  void RestartGame(bool save);

  // Effects: the riders' income per second, and the effect of that name at a
  // reference or a point; the copy it leaves for the caller, or null.
  void SetMoneyPerSec();
  void DisplayMoneyPerSec();
  Element* ShowParticle(const std::string& name, Element* reference, int amount, int less_amount,
                        float revenue_amount, const std::string& revenue_letter, float position_x, float position_y);

  // The manager this works for, and its pointer hints; set on creation.
  ManagementApp& app() const { return *app_; }
  PointerHints& hints() const { return *hints_; }

 private:
  void PlaceInterface();
  void LockUnreachedControls();
  void StartMusic(bool mute_for_turbo);
  Routine LevelParticlesRoutine(int n, float x, float y);

  ManagementApp* app_ = nullptr;
  std::unique_ptr<PointerHints> hints_;
  // The screen size the controls were last placed for (a window can be resized).
  int placed_w_ = 0, placed_h_ = 0;
  bool garbage_home_known_ = false;
  Vec3 garbage_home_;
};

}  // namespace motos
