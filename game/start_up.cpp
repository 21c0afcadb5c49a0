// Start-up: once per process before the first scene, then the game scene's
// creation and start, which bring the saved game onto the board.
#include <clocale>
#include <locale>

#include "board/inventory.h"
#include "board/turbo.h"
#include "core/box_queue_text.h"
#include "core/game_store.h"
#include "core/management_app.h"
#include "core/number_text.h"
#include "core/saved_game.h"
#include "core/wall_clock.h"
#include "game/game_director.h"
#include "game/game_hooks.h"
#include "guide/animated_init.h"
#include "shop/bonification.h"
#include "shop/last_buyed.h"
#include "ui/settings_menu.h"
#include "platform/analytics.h"
#include "platform/device.h"
#include "services/norvane_ads.h"

namespace motos {

// ---------------------------------------------------------------- stage 1 --

void BeforeFirstSceneLoaded(const std::string& data_dir) {
  Log("Before first Scene loaded");
  Inventory::BuildSlotTable();
  E().SetTargetFrameRate(60);
  // Invariant number and date texts on every thread.
  std::setlocale(LC_ALL, "C");
  std::locale::global(std::locale::classic());
  ProgramState& p = Program();
  p.installer_name = ManagementApp::GetInstallerName(E().device().installer_package());
  OpenGameStore(data_dir);
  PrefStore& store = GameStore();
  for (SavedText text : {SavedText::kMoto, SavedText::kSlot, SavedText::kMoney, SavedText::kOthers})
    if (!store.HasKey(SavedTextKey(text))) store.SetString(SavedTextKey(text), "");
  if (!store.HasKey(SavedTextKey(SavedText::kServices))) {
    store.SetString(SavedTextKey(SavedText::kServices), "");
    store.Save();
    return;
  }
  store.Save();
  std::string services = store.GetString(SavedTextKey(SavedText::kServices));
  if (services.empty()) return;
  LogReadReport(SavedTextKey(SavedText::kServices), ReadServicesText(services, p));
}

void AfterFirstSceneLoaded() { Log("After first Scene loaded"); }

// ---------------------------------------------------------------- stage 2 --

MOTOS_REGISTER(GameDirector) {}

// Right after the manager's own creation, so every behaviour that wakes later
// finds the seams filled.
void GameDirector::Awake() {
  app_ = element()->Get<ManagementApp>();
  if (!app_) {
    Log("game director: no game manager on \"" + element()->name + "\"");
    return;
  }
  hints_ = std::make_unique<PointerHints>(*app_);
  WireGameHooks(*app_, *this);
}

// ---------------------------------------------------------------- stage 3 --

void GameDirector::PlaceInterface() {
  float ratio = static_cast<float>(E().screen_w()) / static_cast<float>(E().screen_h());
  float side = ratio > 0.7f ? 1.0f : ratio > 0.61f ? 0.95f : 0.9f;
  struct Place {
    const char* name;
    float x, y;
  } places[] = {// Between the side buttons, and the unlock bar over the track's top.
                {"Box_money", 0.3f, 3.77f},
                {"Box_progressbar", 0, 3.14f},
                // Under the track's bottom: the sound switches left, the trash right.
                {"Button_LastBuyed", 0, -3.74f},
                {"Button_Turbo", -side, -3.74f},
                {"Button_Shop", side, -3.74f},
                {"Button_Sound", -2.45f, -3.74f},
                {"Button_Music", -1.83f, -3.74f}};
  for (auto& p : places)
    if (Element* e = E().FindAmongAll(p.name)) {
      Vec2 s = E().WorldToScreen({p.x, p.y, 0});
      e->SetPosition({s.x, s.y, 0});
    }
  if (Element* g = E().FindAmongAll("garbage")) {
    // From its place in the scene each time, so placing again does not add up.
    if (!garbage_home_known_) {
      garbage_home_ = g->Position();
      garbage_home_known_ = true;
    }
    g->SetPosition(garbage_home_);
    app_->TransformPosition(g);
  }
  placed_w_ = E().screen_w();
  placed_h_ = E().screen_h();
}

void GameDirector::LockUnreachedControls() {
  const ManagementApp& app = *app_;
  const auto fade = &ManagementApp::DrawFaded;
  if (app.Guide(GuideStep::kStore) == 0) fade(E().FindAmongAll("Button_Shop"), {"Image_Shop", "Text_Shop"}, true);
  if (app.Guide(GuideStep::kLastBuyed) == 0) {
    Element* b = E().FindAmongAll("Button_LastBuyed");
    if (b) {
      if (auto* btn = b->Get<Button>()) btn->interactable = false;
      for (const char* c : {"Image_LastBuyed_Background", "Image_LastBuyed_Moto", "Image_LastBuyed", "Text_LastBuyed",
                            "Text_LastBuyed_Name"})
        if (Element* x = b->FindChild(c)) {
          if (auto* i = x->Get<Image>()) i->material = "Materials/TransparencyUI";
          if (auto* t = x->Get<Text>()) t->material = "Materials/TransparencyUI";
        }
      if (auto* i = b->Get<Image>()) i->material = "Materials/TransparencyUI";
    }
  }
  if (app.Guide(GuideStep::kWheels) == 0) fade(E().FindAmongAll("Box_wheels"), {"icon", "display_wheels"}, true);
  if (app.Guide(GuideStep::kScrews) == 0)
    if (Element* b = E().FindAmongAll("Box_screws"))
      if (auto* btn = b->Get<Button>()) btn->interactable = false;
  if (app.Guide(GuideStep::kTurbo) == 0) fade(E().FindAmongAll("Button_Turbo"), {"Image_Turbo", "Text_Turbo"}, true);
  if (app.Guide(GuideStep::kMenu) == 0)
    if (Element* b = E().FindAmongAll("Box_level"))
      if (auto* btn = b->Get<Button>()) btn->interactable = false;
  if (app.Guide(GuideStep::kGarbage) == 0)
    if (Element* g = E().FindAmongAll("garbage")) g->SetActive(false);
}

void GameDirector::StartMusic(bool mute_for_turbo) {
  Element* m = E().FindAmongAll("music");
  if (!m) return;
  auto* a = m->Get<AudioSource>();
  if (!a) return;
  a->Play();
  a->SetMute(Program().settings_music == 0 || (mute_for_turbo && app_->turbo_time > 0));
}

namespace {
// Boxes that waited for a free slot at the save wait again; the board's queue
// routine places them as slots free up.
void RestoreBoxQueue(Inventory& inventory, std::string_view text) {
  std::vector<BoxRequest> waiting;
  LogReadReport(kBoxQueueKey, ReadBoxQueueText(text, waiting));
  inventory.box_queue.assign(waiting.begin(), waiting.end());
  if (!waiting.empty()) Log("boxes waiting for a free slot: " + std::to_string(waiting.size()));
}
}  // namespace

void GameDirector::Start() {
  if (!app_) return;
  ManagementApp& app = *app_;
  Log("start management");
  if (auto* ads = NorvaneAds::Get()) ads->BannerAd();
  ProgramState& program = Program();
  PlaceInterface();
  UtcTime now = NowUtc();
  Log("reading the saved game");
  Log("playerpref_data:" + program.playerpref_data);
  PrefStore& store = GameStore();
  auto text = [&](SavedText t) { return store.GetString(SavedTextKey(t)); };
  StoreTexts texts{text(SavedText::kMoto), text(SavedText::kSlot), text(SavedText::kMoney), text(SavedText::kOthers)};
  const LoadOutcome loaded = LoadSavedGame(app, program, texts, now);
  // The board: slot objects, their motos and riders, then the unlock bar.
  Inventory* inventory = element()->Get<Inventory>();
  if (inventory) {
    inventory->RestoreBoard();
    inventory->SetProgressBar(true);
    RestoreBoxQueue(*inventory, loaded.choice.source == SavedTextSource::kMemoryCopy ? program.box_queue_data
                                                                                      : store.GetString(kBoxQueueKey));
    // Both live on "pista2": the board goes with this manager.
    app.waiting_boxes = [inventory] { return inventory->BoxesToSave(); };
    app.pay_pending = [inventory] { inventory->PayPendingNow(); };
  }
  app.DisplayMoney();
  SetMoneyPerSec();
  app.DisplayEarning();
  app.DisplaySpeed();
  app.DisplayDiscount();
  // A turbo that was running when the game closed goes on.
  if (app.turbo_time > 0)
    if (Turbo* turbo = Turbo::Find()) turbo->ApplyTurboTime(app.turbo_time);
  app.SetText("display_screws", IntToText(app.screws_save));
  app.SetText("display_wheels", IntToText(app.wheels_save));
  DailyOutcome daily = ApplyDailyRules(app, now);
  for (auto& line : daily.log) Log(line);
  app.SetFidelityAlert();
  // The offline bonus panel, when time away and riders say so.
  if (auto minutes = OfflineBonusMinutes(app, Inventory::IsMotosRunning()))
    if (Element* panel = E().FindAmongAll("Panel_Bonification")) {
      if (auto* b = panel->Get<Bonification>()) b->minutes = *minutes;
      panel->SetActive(true);
    }
  app.DisplayLevel();
  app.SetFlagAlert();
  app.SetRouletteAlert();
  LockUnreachedControls();
  // The last-bought button waits, switched off in the scene, for the state read above.
  if (Element* b = E().FindAmongAll("Button_LastBuyed"))
    for (auto* c : b->GetAll<LastBuyed>()) c->SetEnabled(true);
  // The sound and music buttons wait the same way: their icons follow the settings just read.
  for (const char* name : {"Button_Music", "Button_Sound"})
    if (Element* b = E().FindAmongAll(name))
      for (auto* c : b->GetAll<MusicSound>()) c->SetEnabled(true);
  E().analytics().CustomEvent("gameStart", {{"language", E().device().SystemLanguage()},
                                            {"level", static_cast<long long>(app.level)},
                                            {"motos", static_cast<long long>(app.unlock_motos)},
                                            {"merge", app.merges_done},
                                            {"videos", app.videos_seen}});
  if (app.Guide(GuideStep::kWelcome) != 0) {
    if (inventory && app.Guide(GuideStep::kMerge) == 0 && app.Guide(GuideStep::kWelcome) == 1)
      for (int i = 0; i < 2; ++i) inventory->Allocate("Moto1", "Box5", "", 0, false, false);
    if (app.airplane_started)
      if (Element* p = E().FindAmongAll("Panel_Connection")) p->SetActive(true);
    StartMusic(true);
  } else {
    // The first start: the show on the board, which ends by welcoming the player.
    if (Element* p = E().FindAmongAll("Panel_Animated")) {
      p->SetActive(true);
      if (p->parent()) p->parent()->SetActive(true);
    } else {
      Log("introduction: no \"Panel_Animated\" in the scene");
    }
    element()->Add<AnimatedInit>();
    StartMusic(false);
  }
  app.ShowSaveProblem();
}

}  // namespace motos
