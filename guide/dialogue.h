// The tutorial's dialogues: short non-blocking messages on the dialogue layer
// "Canvas_DIALOGUE", one per feature ("Panel_Dialogue_Store", ...). Showing one
// marks its step and brings in the feature's control with a hand on it.
#pragma once
#include <initializer_list>
#include <string>

#include "platform/behaviour.h"

namespace motos {

class ManagementApp;
class Inventory;

// The controls a tutorial step brings in, set in the scene (found by name when unset).
struct GuideControls {
  ElementRef button_store;      // "Button_Shop"
  ElementRef box_wheels;        // "Box_wheels"
  ElementRef box_screws;        // "Box_screws"
  ElementRef box_level;         // "Box_level", opens the settings menu
  ElementRef button_turbo;      // "Button_Turbo"
  ElementRef button_lastbuyed;  // "Button_LastBuyed"
  ElementRef button_garbage;    // "garbage"
  ElementRef button_flag;       // the missions flag button
  ElementRef button_roulette;   // "Button_Roulette"
  ElementRef panel_level;       // the level panel, hidden while a presenter shows

  void FindMissing(ManagementApp* app);
  // What a step brings in, the same from its bubble and from its page: its
  // control comes back from the faded drawing (`show` also shows it, as a
  // page does) and a hand points at it. The trash's step is each caller's
  // own; false for it and for a step that brings in nothing.
  bool BringIn(ManagementApp& app, const std::string& step, bool show);
  template <class T>
  static void Describe(TypeBuilder<T>& t) {
    t.template Field<ElementRef>("button_store", &T::button_store)
        .template Field<ElementRef>("box_wheels", &T::box_wheels)
        .template Field<ElementRef>("box_screws", &T::box_screws)
        .template Field<ElementRef>("box_level", &T::box_level)
        .template Field<ElementRef>("button_turbo", &T::button_turbo)
        .template Field<ElementRef>("button_lastbuyed", &T::button_lastbuyed)
        .template Field<ElementRef>("button_garbage", &T::button_garbage)
        .template Field<ElementRef>("button_flag", &T::button_flag)
        .template Field<ElementRef>("button_roulette", &T::button_roulette)
        .template Field<ElementRef>("panel_level", &T::panel_level);
  }
};

class Dialogue : public Behaviour, public GuideControls {
  MOTOS_COMPONENT(Dialogue)
  ManagementApp* managementApp = nullptr;
  Inventory* inventory = nullptr;

  void Start() override;
  void OnEnable() override;
  // The merge bubble's words follow the board: open the boxes first, then merge.
  void Update() override;
  // Whether the board has a closed moto box and no two motos of one model yet.
  static bool BoxesToOpenFirst();
  // Marks the step (once) and brings in its control with its hand.
  void GuideViewed(const std::string& step);
  // The dialogues' own button: the shown dialogue and the layer go away.
  void Close();
  // The settings menu's guide list: a topic read again, its bubble (or the
  // trash page) shown once more without marking anything.
  void ReadAgain(const std::string& topic);

 private:
  void Find();
  ElementRef merge_text_;
};

namespace guide {

// Marks a tutorial step: the first time, sends "Guide" + step and sets its flag.
// True when the step was newly marked.
bool MarkStep(ManagementApp& app, const std::string& step);
// Opens the dialogue "Panel_Dialogue_" + topic in place of any other one: it
// and its layer are shown and the layer's presenter marks `step`. False when
// the scene lacks the dialogue.
bool OpenDialogue(const std::string& topic, const std::string& step);
// Shows or hides a dialogue and its layer.
void ShowDialogue(Element* dialogue, bool on);
// The reverse of the faded drawing of an unreached control: it reacts again,
// takes its own look back and loses its lock caption.
void Unfade(Element* control, std::initializer_list<const char*> children);

}  // namespace guide

}  // namespace motos
