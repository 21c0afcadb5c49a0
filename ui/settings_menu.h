// The settings menu (profile statistics, the guide topics to read again, the
// sound and music switches) and the two main-screen buttons that switch sound
// effects and music directly.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/behaviour.h"

namespace motos {

class ManagementApp;

// On "Button_Sound" and "Button_Music": keeps a setting, the button's icon,
// the menu's mirrored switch and the audio in step.
class MusicSound : public Behaviour {
  MOTOS_COMPONENT(MusicSound)

  ElementRef toggleSettings;  // the menu switch that mirrors this button
  ElementRef imageOn, imageOff;
  ElementRef buttonTurbo;  // carries the turbo music
  ElementRef music;        // the background music
  ElementRef animated_init_boy;
  ManagementApp* managementApp = nullptr;

  void Start() override;

  // "sounds" or "music": flips that setting; anything else does nothing.
  void Toggle(const std::string& which);
  void SetSoundOn();
  void SetSoundOff();
  void SetMusicOn();
  void SetMusicOff();

  // The MusicSound of "Button_Sound" / "Button_Music", hidden ones too; or null.
  static MusicSound* OfButton(const char* name);

 private:
  ManagementApp* App();
  void ShowIcon(bool on);
  AudioSource* AudioOf(const ElementRef& e) const;
};

// On "Panel_Menu".
class Menu : public Behaviour {
  MOTOS_COMPONENT(Menu)

  ElementRef toggleSettingsSounds, toggleSettingsMusic;
  // Profile texts.
  ElementRef unlockMotos, totalCoinsEarned, totalWheelsEarned, totalScrewsEarned, mergesDone, videosSeen,
      smashedInsects, sprintsDone, levelReached, playTime;
  // Guide check marks.
  ElementRef toggleGuideRun, toggleGuideSprint, toggleGuideMerge, toggleGuideStore, toggleGuideLastBuyed,
      toggleGuideWheels, toggleGuideScrews, toggleGuideInsects, toggleGuideTurbo, toggleGuideMenu,
      toggleGuideGarbage, toggleGuideMeteorology, toggleGuideMission, toggleGuideRoulette;
  ElementRef box_guide_missions, box_guide_roulette;
  ElementRef panel_dialogue_menu;  // "Panel_Dialogue_Menu" when unset
  ManagementApp* managementApp = nullptr;

  void Start() override;
  void OnEnable() override;

  void GuideViewed(const std::string& step);
  void ToggleSounds();
  void ToggleMusic();
  void MoreGames();
  // The saved game as one sealed file: out to the player, and back in. An
  // import replaces the current game only after the player says yes; a file
  // that is damaged, foreign or cut short changes nothing and says why.
  void ExportSave();
  void ImportSave();
  void ConfirmImport();
  void CancelImport();
  ElementRef saveFileText;  // "Text_Menu_SaveFile" when unset: what the last of these did
  ElementRef panel_import;  // "Panel_ImportSave" when unset: the yes-or-no question
  void Close();
  // Shows one page ("Profile", "Guide" or "Settings") and marks its tab.
  void ShowPage(const std::string& page);

  // The profile texts of the current state.
  void ShowStatistics();
  void TickGuideMarks();
  // Seconds as "H h MM min".
  static std::string PlayTimeText(double seconds);

 private:
  ManagementApp* App();
  void FitWideScreen();
  void SaveFileMessage(const std::string& text);
  Element* ImportPanel();
  std::map<std::string, std::string> import_texts_;
  // Picks answer later in a browser: one that arrives after the menu went is dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

 public:
  ~Menu() override { *alive_ = false; }
};

}  // namespace motos
