// The first start's show on the real board: extra slots and lines, a dozen
// boxes of high models that open, equal motos flying together to merge, riders
// filling the start line, a wasp swarm smashed, a turbo, snow and the
// introduction's character ("Animated_Init"). Then the board goes back to a new
// game, the player is welcomed and gets the first two motos.
//
//   element->Add<AnimatedInit>();   // start-up, on "pista2"; it starts itself
//
// Nine routines run side by side in real time (on through a pause), each
// waiting for the flag the one before sets. Nothing is saved before the end,
// so a show cut short by quitting plays again at the next start. At its end
// the behaviour takes itself off its element.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/behaviour.h"

namespace motos {

class ManagementApp;
class Inventory;
class StartLine;

class AnimatedInit : public Behaviour {
  MOTOS_COMPONENT(AnimatedInit)

  ManagementApp* managementApp = nullptr;
  Inventory* inventory = nullptr;
  StartLine* startLine = nullptr;
  int slots_amount = 9;  // slots added for the show
  int lines_amount = 5;  // start-line places added for the show
  // Set by each routine when it has finished; the next one waits for it.
  bool init_linesslots = false, created_boxes = false, opened_boxes = false, merging_motos = false,
       running_motos = false, create_insects = false, applying_turbo = false, create_meteorology = false;
  // Motos the show has already used (merged or sent to ride): never picked again.
  std::vector<int32_t> block_motoId;
  ElementRef animated_init;  // the character's stage, found when the turbo begins

  // The twelve show motos, in the order their boxes drop.
  static const std::vector<std::string>& ShowMotos();

  void Start() override;
  // The closing cards' buttons: the card shown is put away before its time.
  void CloseCard();
  // The card on screen: 1 the welcome, 2 "your first bikes", 0 none.
  int card_shown() const { return card_shown_; }

 private:
  // Shows closing card `card` until its button is tapped or `seconds` of
  // real time have passed.
  WaitAwaiter ShowCard(int card, double seconds);
  Routine InitLinesSlots();
  Routine CreateBoxes();
  Routine OpenBoxes();
  Routine Merging();
  Routine RunningMotos();
  Routine CreateInsects();
  Routine ApplyingTurbo();
  Routine CreateMeteorology();
  Routine StopAnimatedInit();
  // Pairs equal motos once and starts each pair's fly-and-merge.
  void PairMotos();
  Routine FlyAndMerge(ElementRef first, ElementRef second);
  // False when no moto is left for the start line.
  bool SendNextMoto();
  Routine RideFromStartLine(ElementRef moto);
  // Waits for a flag, checking once a frame.
  static Routine WaitFlag(const bool& flag);
  bool Blocked(uint64_t id) const;
  void Block(uint64_t id);
  void Event(const std::string& name);
  void MuteMusic(bool mute);
  void ClearBoard();
  void RemoveShowSlotsAndLines();

  int screws_before_ = 0;
  float level_progress_before_ = 0;
  unsigned long long weather_ = 0;  // the snow's routine, stopped by the show
  ElementRef pinned_;               // the main-screen controls, hidden at the end
  // The closing card on screen (1 the welcome, 2 "your first bikes", 0 none)
  // and the last one the player put away.
  int card_shown_ = 0, card_closed_ = 0;
};

}  // namespace motos
