// The new-level panel: opens when the player's level rises, hands out that
// level's rewards (screws, and at some levels a board slot and a start line)
// and sends the screws flying into their counter when it closes.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/behaviour.h"

namespace motos {

class ManagementApp;
class Inventory;

// What a level grants, read from data/levels.json.
struct LevelRewards {
  bool line = false;
  bool screw = true;
  bool slot = false;
};

struct LevelTable {
  struct Row {
    std::vector<int> levels;
    LevelRewards rewards;
  };
  std::vector<Row> rows;
  LevelRewards otherwise;  // every level no row names
  int amount_line = 1, amount_screw = 3, amount_slot = 1;

  LevelRewards For(int level) const;
  // The design table, used when the file is missing or damaged.
  static LevelTable Default();
  // Null with a message in *error when the text is not a valid table.
  static std::optional<LevelTable> Parse(const std::string& text, std::string* error);
  // The table at `path`, or the design table with a line in `problems`.
  static LevelTable Load(const std::string& path, std::vector<std::string>* problems);
  // data/levels.json, or the design table (with a log line) when it cannot be used.
  static LevelTable Load();
};

class NewLevel : public Behaviour {
  MOTOS_COMPONENT(NewLevel)
  ManagementApp* managementApp = nullptr;
  Inventory* inventory = nullptr;
  ElementRef image_line, image_screw, image_slot;  // each with a text child
  ElementRef particle_screws;    // the flying screws; "Particle_Screws" inside the panel when unset
  ElementRef celebration_flash;  // an element with a sound
  ElementRef canvas_dialogue;    // the tutorial dialogue layer
  ElementRef pointer_hand;       // "Image_NewLevel_Cerrar_PointerHand"
  bool dialogue_active = false;
  int amount_line = 1;
  int amount_screw = 3;
  int amount_slot = 1;
  float close_after = 2.f;  // seconds of real time, every level but the first

  void Awake() override;
  // Every show: banner, sound, the level's rewards, flying screws made ready,
  // the automatic close or the close hand, analytics.
  void OnEnable() override;
  // The close button and the automatic close: the screws fly, the game is
  // saved and the dialogue layer comes back.
  void Close();
  // The level this show celebrates.
  int shown_level() const { return shown_level_; }

 private:
  void FirstShow();
  void Grant(int level);
  Element* ScrewsEffect() const;
  Routine ScheduleClose(int show);
  Routine Reopen();
  bool first_shown_ = false;
  bool closing_ = false;
  int show_ = 0;
  int shown_level_ = -1;  // -1: not shown in this scene yet
};

}  // namespace motos
