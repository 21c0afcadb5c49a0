// The new-moto panel: celebrates the first merge into a model, showing the
// two merged motos and the new one; when the player closes it, the tutorial
// may introduce the next feature the collection has reached.
#pragma once
#include "platform/behaviour.h"

namespace motos {

class ManagementApp;

class NewMoto : public Behaviour {
  MOTOS_COMPONENT(NewMoto)
  ManagementApp* managementApp = nullptr;
  ElementRef celebration_flash, fireworks1, fireworks2, fireworks3;  // elements with sounds
  ElementRef button_leaderboard;  // not used
  ElementRef canvas_dialogue;     // the tutorial dialogue layer
  ElementRef pointer_hand;        // "Image_NewMoto_Cerrar_PointerHand"

  // Every show: banner, sounds muted or not, the close hand for the first
  // new model, the dialogue layer hidden, analytics.
  void OnEnable() override;
  // The close button: at most one tutorial dialogue opens, then the game is saved.
  void Close();

 private:
  void FirstShow();
  void OpenNextGuide();
  bool first_shown_ = false;
  bool closing_ = false;
};

}  // namespace motos
