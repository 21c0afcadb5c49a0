/*
 * Keeps the sound and music settings in step with their icons, switches and audio, and fills the
 * menu's pages from the game state. The menu's switches do not write settings themselves: they
 * find the MusicSound on the matching main-screen button and call its setters, while
 * MusicSound::Toggle goes the other way and also sets the menu's switch. Enabling the menu
 * refreshes the statistics and guide marks. Import takes two steps: ImportSave checks the picked
 * file and parks its contents in import_texts_, then ConfirmImport stores them and restarts the
 * game, or CancelImport drops them.
 */
#include "ui/settings_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/game_store.h"
#include "core/management_app.h"
#include "core/number_text.h"
#include "core/wall_clock.h"
#include "platform/save_transfer.h"
#include "services/localization.h"
#include "services/norvane_ads.h"
#include "ui/panel_controls.h"

namespace motos {

MOTOS_REGISTER(MusicSound) {
  t.Field("toggleSettings", &MusicSound::toggleSettings)
      .Field("imageOn", &MusicSound::imageOn)
      .Field("imageOff", &MusicSound::imageOff)
      .Field("buttonTurbo", &MusicSound::buttonTurbo)
      .Field("music", &MusicSound::music)
      .Field("animated_init_boy", &MusicSound::animated_init_boy)
      .Method("Toggle", &MusicSound::Toggle)
      .Method("SetSoundOn", &MusicSound::SetSoundOn)
      .Method("SetSoundOff", &MusicSound::SetSoundOff)
      .Method("SetMusicOn", &MusicSound::SetMusicOn)
      .Method("SetMusicOff", &MusicSound::SetMusicOff);
}

MOTOS_REGISTER(Menu) {
  t.Field("toggleSettingsSounds", &Menu::toggleSettingsSounds)
      .Field("toggleSettingsMusic", &Menu::toggleSettingsMusic)
      .Field("unlockMotos", &Menu::unlockMotos)
      .Field("totalCoinsEarned", &Menu::totalCoinsEarned)
      .Field("totalWheelsEarned", &Menu::totalWheelsEarned)
      .Field("totalScrewsEarned", &Menu::totalScrewsEarned)
      .Field("mergesDone", &Menu::mergesDone)
      .Field("videosSeen", &Menu::videosSeen)
      .Field("smashedInsects", &Menu::smashedInsects)
      .Field("sprintsDone", &Menu::sprintsDone)
      .Field("levelReached", &Menu::levelReached)
      .Field("playTime", &Menu::playTime)
      .Field("toggleGuideRun", &Menu::toggleGuideRun)
      .Field("toggleGuideSprint", &Menu::toggleGuideSprint)
      .Field("toggleGuideMerge", &Menu::toggleGuideMerge)
      .Field("toggleGuideStore", &Menu::toggleGuideStore)
      .Field("toggleGuideLastBuyed", &Menu::toggleGuideLastBuyed)
      .Field("toggleGuideWheels", &Menu::toggleGuideWheels)
      .Field("toggleGuideScrews", &Menu::toggleGuideScrews)
      .Field("toggleGuideInsects", &Menu::toggleGuideInsects)
      .Field("toggleGuideTurbo", &Menu::toggleGuideTurbo)
      .Field("toggleGuideMenu", &Menu::toggleGuideMenu)
      .Field("toggleGuideGarbage", &Menu::toggleGuideGarbage)
      .Field("toggleGuideMeteorology", &Menu::toggleGuideMeteorology)
      .Field("toggleGuideMission", &Menu::toggleGuideMission)
      .Field("toggleGuideRoulette", &Menu::toggleGuideRoulette)
      .Field("box_guide_missions", &Menu::box_guide_missions)
      .Field("box_guide_roulette", &Menu::box_guide_roulette)
      .Field("panel_dialogue_menu", &Menu::panel_dialogue_menu)
      .Field("saveFileText", &Menu::saveFileText)
      .Field("panel_import", &Menu::panel_import)
      .Method("ExportSave", &Menu::ExportSave)
      .Method("ImportSave", &Menu::ImportSave)
      .Method("ConfirmImport", &Menu::ConfirmImport)
      .Method("CancelImport", &Menu::CancelImport)
      .Method("GuideViewed", &Menu::GuideViewed)
      .Method("ToggleSounds", &Menu::ToggleSounds)
      .Method("ToggleMusic", &Menu::ToggleMusic)
      .Method("MoreGames", &Menu::MoreGames)
      .Method("Close", &Menu::Close)
      .Method("ShowPage", &Menu::ShowPage);
}

namespace {

Toggle* ToggleOf(const ElementRef& e) {
  Element* el = e.Get();
  return el ? el->Get<Toggle>() : nullptr;
}

}  // namespace

// ------------------------------------------------------------ MusicSound --

MusicSound* MusicSound::OfButton(const char* name) {
  Element* b = E().FindAmongAll(name);
  return b ? b->Get<MusicSound>() : nullptr;
}

// The pointer is kept after the first successful lookup. A failed one is tried again on the next
// call, so callers have to handle null.
ManagementApp* MusicSound::App() {
  if (!managementApp) managementApp = FindManagementApp();
  return managementApp;
}

AudioSource* MusicSound::AudioOf(const ElementRef& e) const {
  Element* el = e.Get();
  return el ? el->Get<AudioSource>() : nullptr;
}

void MusicSound::ShowIcon(bool on) {
  if (Element* i = imageOn.Get()) i->SetActive(on);
  if (Element* i = imageOff.Get()) i->SetActive(!on);
}

void MusicSound::Start() {
  Log("start musicsound");
  App();
  // Both buttons carry this component, and the element's name decides which setting the icon
  // shows. On any other element the icons stay as the scene has them.
  const std::string& name = element()->name;
  if (name == "Button_Sound") ShowIcon(Program().settings_sounds == 1);
  else if (name == "Button_Music") ShowIcon(Program().settings_music == 1);
}

void MusicSound::Toggle(const std::string& which) {
  bool on;
  // This is the state wanted after the flip, so a stored 0 turns the setting on and any other
  // value turns it off.
  if (which == "sounds") on = Program().settings_sounds == 0;
  else if (which == "music") on = Program().settings_music == 0;
  else return;
  // The motos:: prefix is needed because plain Toggle means this class's method here.
  if (motos::Toggle* t = ToggleOf(toggleSettings)) t->SetIsOn(on);
  if (which == "sounds") on ? SetSoundOn() : SetSoundOff();
  else on ? SetMusicOn() : SetMusicOff();
}

void MusicSound::SetSoundOn() {
  Program().settings_sounds = 1;
  ShowIcon(true);
}

void MusicSound::SetSoundOff() {
  Program().settings_sounds = 0;
  ShowIcon(false);
}

void MusicSound::SetMusicOn() {
  // While turbo time is left, the background tracks are not unmuted, so the two kinds of music do
  // not overlap. The setting and the icon change in both cases.
  ManagementApp* app = App();
  if (app && app->turbo_time != 0) {
    // The turbo music stands in for the background music until the turbo ends.
    if (AudioSource* tm = AudioOf(buttonTurbo))
      if (!tm->IsPlaying()) tm->Play();
  } else {
    if (AudioSource* m = AudioOf(music)) m->SetMute(false);
    if (AudioSource* v = AudioOf(animated_init_boy)) v->SetMute(false);
  }
  Program().settings_music = 1;
  ShowIcon(true);
}

void MusicSound::SetMusicOff() {
  // The background tracks are muted rather than stopped, so SetMusicOn brings them back by
  // unmuting alone. The turbo track is stopped, which is why SetMusicOn has to play it again.
  if (AudioSource* m = AudioOf(music)) m->SetMute(true);
  if (AudioSource* v = AudioOf(animated_init_boy)) v->SetMute(true);
  if (AudioSource* tm = AudioOf(buttonTurbo)) tm->Stop();
  Program().settings_music = 0;
  ShowIcon(false);
}

// ------------------------------------------------------------------ Menu --

ManagementApp* Menu::App() {
  if (!managementApp) managementApp = FindManagementApp();
  return managementApp;
}

void Menu::Start() {
  if (Toggle* t = ToggleOf(toggleSettingsSounds)) t->SetIsOn(Program().settings_sounds != 0);
  if (Toggle* t = ToggleOf(toggleSettingsMusic)) t->SetIsOn(Program().settings_music != 0);
  int w = E().screen_w(), h = E().screen_h();
  // A 768 by 1024 screen gives 0.75 and gets the wide layout; 1080 by 1920 gives about 0.56 and
  // does not. The height is tested first to avoid dividing by zero.
  if (h > 0 && static_cast<float>(w) / static_cast<float>(h) >= 0.68f) FitWideScreen();
}

void Menu::FitWideScreen() {
  for (const char* n : {"Title_Menu", "Button_Menu_Cerrar", "Button_Menu_Profile", "Button_Menu_Guide",
                        "Button_Menu_Settings"})
    if (Element* e = element()->FindChild(n)) e->MoveLocalY(10);
  // Scales and lifts the children of a page after stretching the page itself. With lift_by_number
  // the lift grows with the child's place: at 3, the first child moves by 3 and the tenth by 30.
  // Otherwise all children move by the same amount.
  auto stretch = [](Element* page, Vec2 child_scale, float lift, bool lift_by_number) {
    if (!page) return;
    // Anchors 0..1 across and -0.05..1.02 up the parent, as one anchor point and a size.
    if (Element* p = page->parent()) page->size = {p->size.x, p->size.y * 1.07f};
    // The anchor is the middle of the range, 0.485, and the height factor 1.07 is its span, 1.02 +
    // 0.05. A parent 1000 high gives a page 1070 high.
    page->anchor = {0.5f, (-0.05f + 1.02f) / 2};
    page->SetLocalPosition({0, 0, page->local_position().z});
    float rows = 0;
    for (auto& c : page->children()) {
      ++rows;
      c->SetLocalScale(child_scale);
      c->MoveLocalY(lift_by_number ? lift * rows : lift);
    }
  };
  stretch(element()->FindChild("Panel_Menu_Profile"), {1, 0.98f}, 3, true);
  stretch(element()->FindChild("Panel_Menu_Guide"), {1, 0.7f}, 10, false);
}

void Menu::OnEnable() {
  App();
  if (auto* ads = NorvaneAds::Get()) ads->BannerAd();
  ShowStatistics();
  TickGuideMarks();
  Element* dialogue = panel_dialogue_menu.Get();
  if (!dialogue) dialogue = E().FindAmongAll("Panel_Dialogue_Menu");
  // A dialogue still showing is closed together with the box around it. When the dialogue is
  // already hidden, the box is left alone.
  if (dialogue && dialogue->ActiveInHierarchy()) {
    dialogue->SetActive(false);
    if (Element* box = dialogue->parent()) box->SetActive(false);
  }
}

std::string Menu::PlayTimeText(double seconds) {
  // NaN, infinite and negative times count as zero; converting the first two to an integer would
  // be undefined.
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  // Whole minutes only, rounded down: 3725 seconds make 62 minutes, shown as 1 hour and 2 minutes.
  // Below 60 minutes the hour part is left out.
  long long minutes = static_cast<long long>(seconds / 60);
  std::string m = TrCount("time_minutes", minutes % 60);
  if (minutes < 60) return m;
  // "{0} {1}": the hours and the minutes, joined as the language joins them.
  std::string out = Tr("time_hours_minutes");
  std::string h = TrCount("time_hours", minutes / 60);
  // Each placeholder is looked up by itself, so a translation may put the minutes first or leave
  // one out.
  if (size_t at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, h);
  if (size_t at = out.find("{1}"); at != std::string::npos) out.replace(at, 3, m);
  return out;
}

// Refills the profile texts in one go, so the play time stands still until the next call. It adds
// the time since played_counted to the saved seconds: 600 saved, counted up to 100, with the clock
// at 160, gives 660 seconds or 11 minutes. A clock behind played_counted adds nothing.
void Menu::ShowStatistics() {
  ManagementApp* app = App();
  if (!app) return;
  const ProgramState& program = Program();
  SetText(totalCoinsEarned, FormatMoney(program.money_letters_total, app->decimal_separator));
  SetText(unlockMotos, IntToText(app->unlock_motos));
  SetText(totalWheelsEarned, DoubleToText(app->wheels_save_total));
  SetText(totalScrewsEarned, DoubleToText(app->screws_save_total));
  SetText(mergesDone, DoubleToText(app->merges_done));
  SetText(videosSeen, DoubleToText(app->videos_seen));
  SetText(smashedInsects, DoubleToText(app->smashed_insects));
  SetText(sprintsDone, DoubleToText(app->sprints_done));
  SetText(levelReached, IntToText(app->level));
  // What was saved, and the part of this run not saved yet.
  SetText(playTime, PlayTimeText(program.played_seconds + std::max(0.0, Time().time - program.played_counted)));
}

void Menu::TickGuideMarks() {
  ManagementApp* app = App();
  if (!app) return;
  // Pairs each check mark with the guide step that ticks it. A new topic needs a row here besides
  // its field and its registration.
  struct Mark {
    const ElementRef* toggle;
    const char* step;
  } marks[] = {{&toggleGuideRun, "Run5"},         {&toggleGuideSprint, "Sprint5"},
               {&toggleGuideMerge, "Merge5"},     {&toggleGuideStore, "Store5"},
               {&toggleGuideLastBuyed, "LastBuyed5"}, {&toggleGuideWheels, "Wheels5"},
               {&toggleGuideScrews, "Screws5"},   {&toggleGuideInsects, "Insects5"},
               {&toggleGuideTurbo, "Turbo5"},     {&toggleGuideMenu, "Menu5"},
               {&toggleGuideGarbage, "Garbage"},  {&toggleGuideMeteorology, "Meteorology5"},
               {&toggleGuideMission, "Mission5"}, {&toggleGuideRoulette, "Roulette5"}};
  // Ticks are only set here, never taken away, and only a value of exactly 1 counts.
  for (const Mark& m : marks)
    if (app->Guide(m.step) == 1)
      if (Toggle* t = ToggleOf(*m.toggle)) t->SetIsOn(true);
  // The mission and roulette boxes appear for any non-zero value, a looser test than the one for
  // the ticks.
  if (Element* b = box_guide_missions.Get()) b->SetActive(app->Guide(GuideStep::kMission) != 0);
  if (Element* b = box_guide_roulette.Get()) b->SetActive(app->Guide(GuideStep::kRoulette) != 0);
}

void Menu::GuideViewed(const std::string& step) {
  ManagementApp* app = App();
  if (!app || step.empty()) return;
  // Stores the 1 that the tick test looks for. The switches are not touched here; TickGuideMarks
  // sets them when the menu is next enabled.
  app->GameState::guide[GuideKey(step)] = 1;
}

// Applies the switch's present state instead of flipping the setting. Running it again for the
// same state, as when MusicSound::Toggle has just set the switch, therefore changes nothing.
void Menu::ToggleSounds() {
  Toggle* t = ToggleOf(toggleSettingsSounds);
  MusicSound* ms = MusicSound::OfButton("Button_Sound");
  if (!t || !ms) return;
  t->is_on ? ms->SetSoundOn() : ms->SetSoundOff();
}

void Menu::ToggleMusic() {
  Toggle* t = ToggleOf(toggleSettingsMusic);
  MusicSound* ms = MusicSound::OfButton("Button_Music");
  if (!t || !ms) return;
  t->is_on ? ms->SetMusicOn() : ms->SetMusicOff();
}

void Menu::MoreGames() {
  if (auto* ads = NorvaneAds::Get()) ads->ShowMoreGame();
}

void Menu::Close() {
  // Only the animator's flag is cleared; the menu element is not deactivated here, and without an
  // Animator nothing happens.
  if (auto* a = element()->Get<Animator>()) a->SetBool("opened", false);
}

void Menu::ShowPage(const std::string& page) {
  for (const char* p : {"Profile", "Guide", "Settings"}) {
    // The name must match exactly. An unknown one hides all three pages and shows every tab as
    // off.
    bool on = page == p;
    if (Element* e = element()->FindChild(std::string("Panel_Menu_") + p)) e->SetActive(on);
    if (Element* tab = element()->FindChild(std::string("Button_Menu_") + p))
      if (auto* img = tab->Get<Image>()) img->sprite = on ? "ui/tab_on" : "ui/tab_off";
  }
}

}  // namespace motos

namespace motos {

// ------------------------------------------------------- the save as a file --

void Menu::SaveFileMessage(const std::string& text) {
  Element* e = saveFileText.Get();
  if (!e) e = E().FindAmongAll("Text_Menu_SaveFile");
  if (Text* t = e ? e->Get<Text>() : nullptr) t->text = text;
  // The message is logged even when there is no text element to show it.
  Log("save file: " + text);
}

Element* Menu::ImportPanel() {
  Element* p = panel_import.Get();
  return p ? p : E().FindAmongAll("Panel_ImportSave");
}

// Why a file was refused, in the player's words.
static std::string RefusalText(const std::string& why) {
  // The reason is recognised by fragments of its English wording, so these strings must follow
  // what ReadGameFile reports. A reason that matches none is shown as damaged.
  if (why.find("not a motos save") != std::string::npos) return Tr("save_file_foreign");
  if (why.find("cut short") != std::string::npos) return Tr("save_file_cut_short");
  if (why.find("newer version") != std::string::npos) return Tr("save_file_newer");
  return Tr("save_file_damaged");
}

void Menu::ExportSave() {
  // What is on the board now goes into the file.
  if (ManagementApp* app = App()) app->SetPlayerPrefData();
  const std::string bytes = ExportGameFile();
  // An empty result means the export failed, so no file is offered.
  if (bytes.empty()) {
    SaveFileMessage(Tr("save_export_failed"));
    return;
  }
  CivilDate d = UtcDate(NowUtc());
  char name[64];
  // The date is in UTC and padded with zeros, so the names sort by day.
  std::snprintf(name, sizeof name, "motos-%04d-%02d-%02d.motos-save", d.year, d.month, d.day);
  std::string where, why;
  if (!TheSaveTransfer().Offer(name, bytes, &where, &why)) {
    Log("save file: " + why);
    SaveFileMessage(Tr("save_export_failed"));
    return;
  }
  // The place is added on a second line only when Offer has filled it in.
  SaveFileMessage(Tr("save_exported") + (where.empty() ? "" : "\n" + where));
}

void Menu::ImportSave() {
  // The pick may be answered after this menu is destroyed. The weak pointer expires with alive_,
  // so each callback tests it before touching anything through this.
  std::weak_ptr<bool> alive = alive_;
  TheSaveTransfer().Pick(
      [this, alive](const std::string& bytes) {
        if (alive.expired()) return;
        std::map<std::string, std::string> texts;
        std::string why;
        // The file is checked before anything is kept, so a refused one never reaches the
        // confirmation panel.
        if (!ReadGameFile(bytes, &texts, &why)) {
          Log("save file refused: " + why);
          SaveFileMessage(RefusalText(why));
          return;
        }
        // The current game is still untouched; the texts wait here for the player's answer, and a
        // later good pick replaces them.
        import_texts_ = std::move(texts);
        SaveFileMessage("");
        if (Element* p = ImportPanel()) p->SetActive(true);
      },
      [this, alive] {
        if (!alive.expired()) SaveFileMessage(Tr("save_import_none"));
      });
}

void Menu::ConfirmImport() {
  if (Element* p = ImportPanel()) p->SetActive(false);
  // With no import waiting, a yes only closes the panel.
  if (import_texts_.empty()) return;
  std::map<std::string, std::string> texts = std::move(import_texts_);
  // A moved-from map may still hold something, so it is cleared explicitly. A second press then
  // finds it empty and cannot import twice.
  import_texts_.clear();
  // On failure the session's copy stays and the game does not restart. The texts are already given
  // up, so the player has to pick the file again.
  if (!ReplaceGameTexts(texts)) {
    SaveFileMessage(Tr("save_import_failed"));
    return;
  }
  Log("save file imported: the game restarts from it");
  // Start-up must read the store, not this session's copy of the old game.
  Program().playerpref_data.clear();
  if (ManagementApp* app = App()) app->RestartGame(false);
}

void Menu::CancelImport() {
  // Dropping the texts matters as much as hiding the panel, since ConfirmImport would still act on
  // any left behind.
  import_texts_.clear();
  if (Element* p = ImportPanel()) p->SetActive(false);
}

}  // namespace motos
