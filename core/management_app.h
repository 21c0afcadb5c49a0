// The game manager: holds the whole game state on "pista2" and owns money
// jobs, currencies, levels, saving and the store link.
//
// Declared here because every subsystem reads it through "pista2". It works
// on the state only; what wires the subsystems together (start-up, main loop,
// effects that create board and screen objects, the restart) is the
// GameDirector beside it (game/game_director.h), which the lower layers reach
// through the hooks.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/box_queue_text.h"
#include "core/game_hooks.h"
#include "core/game_state.h"
#include "core/letter_money.h"
#include "core/threaded_job.h"
#include "platform/behaviour.h"

namespace motos {

// The language key of why saving fails ("save_reason_disk_full"...), from
// the save store's reason.
std::string SaveReasonKey(const std::string& why);

class ManagementApp : public Behaviour, public GameState {
  MOTOS_COMPONENT(ManagementApp)

  // Scene references.
  ElementRef ButtonFlag, BrightFlag, ButtonFidelity, BrightFidelity, ButtonRoulette, BrightRoulette;
  std::string SpriteFlagAlert = "icons/flag_alert";
  std::string SpriteFlag = "icons/flag";
  ElementRef panel_dialogue_insects, panel_dialogue_meteorology;
  // Effect templates, by path.
  std::string popup_text_money = "Popups/Popup_Text_Money";
  std::string particle_money_endline = "Particles/Particle_Money_EndLine";
  std::string particle_money_display = "Particles/Particle_Money_Display";
  ElementRef particle_money_collision;
  std::string particle_level = "Particles/Particle_Level";
  ElementRef particle_level_collision;
  std::string particle_moto_container = "Particles/Particle_Moto_Container";
  std::string particle_insects_death_big = "Particles/Particle_Insects_Death_Big";
  std::string particle_insects_death_small = "Particles/Particle_Insects_Death_Small";
  std::string particle_screws_circle = "Particles/Particle_Screws_Circle";
  std::string particle_turbo_circle = "Particles/Particle_Turbo_Circle";
  std::string particle_money_circle = "Particles/Particle_Money_Circle";
  std::string particle_star_circle = "Particles/Particle_Star_Circle";
  std::string particle_moto_merge = "Particles/Particle_Moto_Merge";
  std::string particle_moto_open_box = "Particles/Particle_Moto_Open_Box";
  std::string particle_meteorology_rain = "Particles/Particle_Meteorology_Rain";
  std::string particle_meteorology_snow = "Particles/Particle_Meteorology_Snow";

  // The higher layers' typed calls, filled by game/ at creation.
  GameHooks hooks;

  // Engine calls: creation (connection check), app events (both save).
  void Awake() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  // Money jobs and displays.
  // Runs a job on a worker thread and waits for it; gives the job's answer.
  bool ExecuteJob(const std::string& action, JobParams params);
  void AddMoney(const MoneyIncrements& increments, bool display);
  void RemoveMoney(const std::string& letter, float amount);
  void AddMoneyPerSec(const std::string& letter, float amount);
  void RemoveMoneyPerSec(const std::string& letter, float amount);
  // The riders' income per second and its display (the director's, through the hooks).
  void SetMoneyPerSec();
  void DisplayMoney();
  void DisplayMoneyPerSec();
  void DisplayEarning();
  void DisplaySpeed();
  void DisplayDiscount();
  void IncrementMotoMoney(const std::string& model, const std::string& letter);
  // A riding moto's income per second from its template values.
  LetterValue IncomePerSecond(float revenue_persec_amount, const std::string& revenue_persec_letter) const;

  // Saving.
  void SetPlayerPrefData();
  // The boxes not yet on the board (falling, or waiting for a free slot), saved in the same save;
  // start-up connects it to the board. Unset: none wait.
  std::function<std::vector<BoxRequest>()> waiting_boxes;
  // Pays the board's pending money into the balance, so a save holds every
  // lap, sale and reward already earned; start-up connects it to the board.
  std::function<void()> pay_pending;

  // Back to the loading scene (the director's, through the hooks); the scene's buttons call it here.
  void RestartGame(bool save);
  void CheckInternet();
  // A save that failed for want of space, tried again every kSaveRetrySeconds.
  void RetryFailedSave();
  // Whether a panel of that name is present and shown.
  static bool PanelShown(const char* name);

  // Pointer hints: an animated hand over what the player should touch, as
  // guide/pointer_hints.h describes (reached through the hooks; nothing
  // without them).
  void PointerTo(Element* hand, const std::string& mode, Vec3 from, Vec3 to);
  // A new created hand shown as PointerTo does; null when the template is missing.
  Element* NewPointer(const std::string& mode, Vec3 from, Vec3 to);
  // Puts off the next hint after a player's action on the board.
  void DelayPointer();
  // Whether the first touch is over a screen control: board objects ignore it then.
  static bool CheckTouchOnUI();
  // The seconds between two hints: kEarlyHintSeconds in the early tutorial, next_pointer_secs after it.
  int PointerPeriod() const;
  static constexpr int kEarlyHintSeconds = 2;

  // Levels, currencies, alerts, effects.
  void AddScrews(int amount, bool display);
  void RemoveScrews(int amount);
  void DisplayScrews(int amount);
  void AddWheels(int amount);
  void RemoveWheels(int amount);
  void AddLevel(float amount);
  void DisplayLevel();
  void SetFlagAlert();
  void SetRouletteAlert();
  void SetFidelityAlert();
  // The effect of that name (the director's, through the hooks); the copy it leaves, or null.
  Element* ShowParticle(const std::string& name, Element* reference, int amount, int less_amount,
                        float revenue_amount, const std::string& revenue_letter, float position_x, float position_y);
  void TransformPosition(Element* e);
  void TransformScale(Element* e);
  // Draws an element faded and stops its button: unreached tutorial controls.
  static void DrawFaded(Element* e, std::initializer_list<const char*> children, bool stop_button);

  // Store links.
  static std::string GetInstallerName(const std::string& installer_package);
  static std::string StoreLink(const std::string& store_name, const std::string& id);
  // The same store's web page of the game, for a device that cannot open the
  // store's own scheme (a desktop).
  static std::string StoreWebPage(const std::string& store_name, const std::string& id);
  void RateUs();

  // Seconds of real time since this scene was loaded.
  double scene_loaded_at = 0;
  int Guide(GuideStep step) const { return GuideValue(step); }
  // A step named by the scene (a dialogue's or the menu's field).
  int Guide(const std::string& name) const { return ValueOr(GameState::guide, GuideKey(name), 0); }

  // Tells the player, once a scene, that progress cannot reach the disk and why
  // (also when a browser's storage stops taking the save).
  void ShowSaveProblem();

  // The text of the first element of that name, when it has a Text.
  void SetText(const char* element, const std::string& text);

 private:
  Routine NewLevelRoutine();
  void SaveProblemGone();
  bool save_problem_shown_ = false;
  static constexpr double kSaveRetrySeconds = 10;
  double next_save_retry_ = 0;
};

// Finds the game manager on "pista2" (hidden too); null when the scene has none.
ManagementApp* FindManagementApp();

// Once per process, before the first scene loads.
void BeforeFirstSceneLoaded(const std::string& data_dir);
void AfterFirstSceneLoaded();

}  // namespace motos
