#include "core/management_app.h"

#include <clocale>
#include <cmath>
#include <locale>

#include "board/inventory.h"
#include "board/management_moto.h"
#include "board/board_links.h"
#include "board/turbo.h"
#include "core/game_store.h"
#include "core/number_text.h"
#include "core/saved_game.h"
#include "core/wall_clock.h"
#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/particles.h"
#include "services/localization.h"
#include "services/norvane_ads.h"
#include "ui/popup_text.h"

namespace motos {

MOTOS_REGISTER(ManagementApp) {
  t.Field("ButtonFlag", &ManagementApp::ButtonFlag)
      .Field("BrightFlag", &ManagementApp::BrightFlag)
      .Field("ButtonFidelity", &ManagementApp::ButtonFidelity)
      .Field("BrightFidelity", &ManagementApp::BrightFidelity)
      .Field("ButtonRoulette", &ManagementApp::ButtonRoulette)
      .Field("BrightRoulette", &ManagementApp::BrightRoulette)
      .Field("SpriteFlagAlert", &ManagementApp::SpriteFlagAlert)
      .Field("SpriteFlag", &ManagementApp::SpriteFlag)
      .Field("panel_dialogue_insects", &ManagementApp::panel_dialogue_insects)
      .Field("panel_dialogue_meteorology", &ManagementApp::panel_dialogue_meteorology)
      .Field("popup_text_money", &ManagementApp::popup_text_money)
      .Field("particle_money_endline", &ManagementApp::particle_money_endline)
      .Field("particle_money_display", &ManagementApp::particle_money_display)
      .Field("particle_money_collision", &ManagementApp::particle_money_collision)
      .Field("particle_level", &ManagementApp::particle_level)
      .Field("particle_level_collision", &ManagementApp::particle_level_collision)
      .Field("particle_moto_container", &ManagementApp::particle_moto_container)
      .Field("particle_insects_death_big", &ManagementApp::particle_insects_death_big)
      .Field("particle_insects_death_small", &ManagementApp::particle_insects_death_small)
      .Field("particle_screws_circle", &ManagementApp::particle_screws_circle)
      .Field("particle_turbo_circle", &ManagementApp::particle_turbo_circle)
      .Field("particle_money_circle", &ManagementApp::particle_money_circle)
      .Field("particle_star_circle", &ManagementApp::particle_star_circle)
      .Field("particle_moto_merge", &ManagementApp::particle_moto_merge)
      .Field("particle_moto_open_box", &ManagementApp::particle_moto_open_box)
      .Field("particle_meteorology_rain", &ManagementApp::particle_meteorology_rain)
      .Field("particle_meteorology_snow", &ManagementApp::particle_meteorology_snow)
      .Method("RestartGame", &ManagementApp::RestartGame)
      .Method("CheckInternet", &ManagementApp::CheckInternet)
      .Method("RateUs", &ManagementApp::RateUs)
      .Method("SetPlayerPrefData", &ManagementApp::SetPlayerPrefData);
}

ManagementApp* FindManagementApp() {
  Element* e = E().FindAmongAll("pista2");
  return e ? e->Get<ManagementApp>() : nullptr;
}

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
  for (const char* key : {"moto", "slot", "money", "others"})
    if (!store.HasKey(key)) store.SetString(key, "");
  if (!store.HasKey("services")) {
    store.SetString("services", "");
    store.Save();
    return;
  }
  store.Save();
  std::string services = store.GetString("services");
  if (services.empty()) return;
  LogReadReport("services", ReadServicesText(services, p));
}

void AfterFirstSceneLoaded() { Log("After first Scene loaded"); }

// ---------------------------------------------------------------- stage 2 --

void ManagementApp::Awake() {
  Log("awake management");
  scene_loaded_at = Time().realtime;
  if (!E().device().InternetReachable()) airplane_started = true;
}

// ---------------------------------------------------------------- stage 3 --

void ManagementApp::PlaceInterface() {
  float ratio = static_cast<float>(E().screen_w()) / static_cast<float>(E().screen_h());
  float side = ratio > 0.7f ? 1.0f : ratio > 0.61f ? 0.95f : 0.9f;
  struct Place {
    const char* name;
    float x, y;
  } places[] = {{"Box_money", 0.25f, 2.7f},
                {"Box_progressbar", 0, 2.175f},
                {"Button_LastBuyed", 0, -2.9f},
                {"Button_Turbo", -side, -2.9f},
                {"Button_Shop", side, -2.9f}};
  for (auto& p : places)
    if (Element* e = E().FindAmongAll(p.name)) {
      Vec2 s = E().WorldToScreen({p.x, p.y, 0});
      e->SetPosition({s.x, s.y, 0});
    }
  if (Element* g = E().FindAmongAll("garbage")) TransformPosition(g);
}

void ManagementApp::DrawFaded(Element* e, std::initializer_list<const char*> children, bool stop_button) {
  if (!e) return;
  if (stop_button)
    if (auto* b = e->Get<Button>()) b->interactable = false;
  auto fade = [](Element* x) {
    if (!x) return;
    if (auto* i = x->Get<Image>()) i->material = "Materials/TransparencyUI";
    if (auto* t = x->Get<Text>()) t->material = "Materials/TransparencyUI";
  };
  fade(e);
  for (const char* c : children) fade(e->FindChild(c));
  if (Element* lvl = e->FindChild("Text_Moto_Level")) lvl->SetActive(true);
}

void ManagementApp::LockUnreachedControls() {
  if (Guide("Store") == 0) DrawFaded(E().FindAmongAll("Button_Shop"), {"Image_Shop", "Text_Shop"}, true);
  if (Guide("LastBuyed") == 0) {
    Element* b = E().FindAmongAll("Button_LastBuyed");
    if (b) {
      if (auto* btn = b->Get<Button>()) btn->interactable = false;
      for (const char* c : {"Image_LastBuyed_Background", "Image_LastBuyed_Moto", "Image_LastBuyed", "Text_LastBuyed"})
        if (Element* x = b->FindChild(c)) {
          if (auto* i = x->Get<Image>()) i->material = "Materials/TransparencyUI";
          if (auto* t = x->Get<Text>()) t->material = "Materials/TransparencyUI";
        }
      if (auto* i = b->Get<Image>()) i->material = "Materials/TransparencyUI";
    }
  }
  if (Guide("Wheels") == 0) DrawFaded(E().FindAmongAll("Box_wheels"), {"icon", "display_wheels"}, true);
  if (Guide("Screws") == 0)
    if (Element* b = E().FindAmongAll("Box_screws"))
      if (auto* btn = b->Get<Button>()) btn->interactable = false;
  if (Guide("Turbo") == 0) DrawFaded(E().FindAmongAll("Button_Turbo"), {"Image_Turbo", "Text_Turbo"}, true);
  if (Guide("Menu") == 0)
    if (Element* b = E().FindAmongAll("Box_level"))
      if (auto* btn = b->Get<Button>()) btn->interactable = false;
  if (Guide("Garbage") == 0)
    if (Element* g = E().FindAmongAll("garbage")) g->SetActive(false);
}

void ManagementApp::StartMusic(bool mute_for_turbo) {
  Element* m = E().FindAmongAll("music");
  if (!m) return;
  auto* a = m->Get<AudioSource>();
  if (!a) return;
  a->Play();
  a->SetMute(Program().settings_music == 0 || (mute_for_turbo && turbo_time > 0));
}

void ManagementApp::Start() {
  Log("start management");
  if (auto* ads = NorvaneAds::Get()) ads->BannerAd();
  ProgramState& program = Program();
  PlaceInterface();
  UtcTime now = NowUtc();
  Log("reading the saved game");
  Log("playerpref_data:" + program.playerpref_data);
  PrefStore& store = GameStore();
  StoreTexts texts{store.GetString("moto"), store.GetString("slot"), store.GetString("money"),
                   store.GetString("others")};
  LoadSavedGame(*this, program, texts, now);
  // Without the introduction and the guide in this scene, a first start skips
  // them as a player who finished both: every step is marked as reached.
  bool no_intro = Guide("Welcome") == 0 && !E().FindAmongAll("Panel_Animated");
  if (no_intro && !E().FindAmongAll("Panel_Guide"))
    for (auto& step : list_guide) GameState::guide[GuideKey(step)] = 1;
  // The board: slot objects, their motos and riders, then the unlock bar.
  Inventory* inventory = element()->Get<Inventory>();
  if (inventory) {
    inventory->RestoreBoard();
    inventory->SetProgressBar(true);
  }
  DisplayMoney();
  SetMoneyPerSec();
  DisplayEarning();
  DisplaySpeed();
  DisplayDiscount();
  // A turbo that was running when the game closed goes on.
  if (turbo_time > 0)
    if (Turbo* turbo = Turbo::Find()) turbo->ApplyTurboTime(turbo_time);
  SetText("display_screws", IntToText(screws_save));
  SetText("display_wheels", IntToText(wheels_save));
  DailyOutcome daily = ApplyDailyRules(*this, now);
  for (auto& line : daily.log) Log(line);
  SetFidelityAlert();
  // The offline bonus panel, when time away and riders say so.
  if (auto minutes = OfflineBonusMinutes(*this, Inventory::IsMotosRunning()))
    if (Element* panel = E().FindAmongAll("Panel_Bonification")) {
      links::SetField(links::Find(panel, "Bonification"), "minutes", *minutes);
      panel->SetActive(true);
    }
  DisplayLevel();
  SetFlagAlert();
  SetRouletteAlert();
  LockUnreachedControls();
  // The last-bought button waits, switched off in the scene, for the state read above.
  if (Element* b = E().FindAmongAll("Button_LastBuyed"))
    for (auto& c : b->components())
      if (std::string_view(c->TypeName()) == "LastBuyed") c->SetEnabled(true);
  // The sound and music buttons wait the same way: their icons follow the settings just read.
  for (const char* name : {"Button_Music", "Button_Sound"})
    if (Element* b = E().FindAmongAll(name))
      for (auto& c : b->components())
        if (std::string_view(c->TypeName()) == "MusicSound") c->SetEnabled(true);
  E().analytics().CustomEvent("gameStart", {{"language", E().device().SystemLanguage()},
                                            {"level", static_cast<long long>(level)},
                                            {"motos", static_cast<long long>(unlock_motos)},
                                            {"merge", merges_done},
                                            {"videos", videos_seen}});
  if (no_intro) {
    // Ends the way the introduction does: welcomed, with the first two motos.
    Log("no introduction in this scene: starting as after it");
    GameState::guide[GuideKey("Welcome")] = 1;
    if (inventory)
      for (int i = 0; i < 2; ++i) inventory->Allocate("Moto1", "Box5", "", 0, false, false);
    if (!E().device().InternetReachable())
      if (Element* c = E().FindAmongAll("Panel_Connection")) c->SetActive(true);
    StartMusic(false);
  } else if (Guide("Welcome") != 0) {
    if (inventory && Guide("Merge") == 0 && Guide("Welcome") == 1)
      for (int i = 0; i < 2; ++i) inventory->Allocate("Moto1", "Box5", "", 0, false, false);
    if (airplane_started)
      if (Element* p = E().FindAmongAll("Panel_Connection")) p->SetActive(true);
    StartMusic(true);
  } else if (Element* p = E().FindAmongAll("Panel_Animated")) {
    p->SetActive(true);
    if (p->parent()) p->parent()->SetActive(true);
    StartMusic(false);
  }
  ShowSaveProblem();
}

void ManagementApp::ShowSaveProblem() {
  const std::string why = GameStore().NotSavingReason();
  if (why.empty() || save_problem_shown_) return;
  save_problem_shown_ = true;
  const std::string message = "Progress cannot be saved: " + why + ".";
  Log("shown to the player: " + message);
  Element* panel = E().FindAmongAll("Panel_SaveProblem");
  if (!panel) return;
  if (Element* e = panel->FindChild("Image_Panel/Text_Message"))
    if (auto* t = e->Get<Text>()) t->text = message;
  panel->SetActive(true);
}

// ------------------------------------------------------------- main loop --

bool ManagementApp::PanelShown(const char* name) { return E().Find(name) != nullptr; }

void ManagementApp::Update() {
  double now = Time().time;
  int whole = static_cast<int>(std::floor(now));
  bool new_panel = PanelShown("Panel_NewMoto") || PanelShown("Panel_NewLevel");
  // 1. Insects and weather.
  if (now > next_insect && Guide("Insects") == 1 && !new_panel) {
    next_insect = next_insect_secs + whole;
    meteorology_name = "";
    int draw = E().RandomRange(1, 11);
    (void)draw;
  }
  // 2. Interstitial becomes due.
  if (now > next_interstitial) {
    show_interstitial = true;
    next_interstitial = next_interstitial_secs + whole;
  }
  // 3. Early tutorial hints.
  if (Guide("Welcome") == 1 && Guide("Insects") == 0 && Guide("Menu") == 0) {
    if (now > next_pointer) next_pointer = whole + 2;
    return;
  }
  // 4. Later hints.
  if (now > next_pointer && Guide("Insects") == 1) next_pointer = next_pointer_secs + whole;
}

void ManagementApp::OnApplicationPause(bool paused) {
  Log(std::string("OnApplicationPause ") + BoolToText(paused));
  if (paused) SetPlayerPrefData();
}

void ManagementApp::OnApplicationQuit() {
  Log("OnApplicationQuit");
  SetPlayerPrefData();
}

void ManagementApp::RestartGame(bool save) {
  Log("restart game");
  if (save && Guide("Welcome") == 1) SetPlayerPrefData();
  ProgramState& p = Program();
  p.money_letters.Clear();
  p.money_letters_total.Clear();
  p.money_persec_letters.Clear();
  p.final_letters.Clear();
  Inventory::ResetBoard();
  Turbo::time_amount = 0;
  E().LoadScene("Loading");
}

void ManagementApp::CheckInternet() {
  const char* name = !E().device().InternetReachable() ? "Panel_Connection"
                     : airplane_started                 ? "Panel_ResetGame"
                                                        : "Panel_Screw";
  for (Element* e : E().FindAllNamed(name)) e->SetActive(true);
}

// ---------------------------------------------------------------- saving --

void ManagementApp::SetPlayerPrefData() {
  Log("SetPlayerPrefData");
  ProgramState& program = Program();
  if (Guide("Welcome") == 1) {
    Log("setting player prefs");
    SavedTexts t = PrepareSave(*this, program, NowUtc(), Time().time);
    PrefStore& store = GameStore();
    store.SetString("moto", t.moto);
    store.SetString("slot", t.slot);
    store.SetString("money", t.money);
    store.SetString("others", t.others);
    store.SetString("services", t.services);
    if (store.Save()) {
      Log("player prefs saved to disk");
    } else {
      Log("player prefs could not be saved to disk; the previous save is kept");
      ShowSaveProblem();
    }
  }
  E().analytics().CustomEvent("gameQuit", {{"language", E().device().SystemLanguage()},
                                           {"level", static_cast<long long>(level)},
                                           {"motos", static_cast<long long>(unlock_motos)},
                                           {"merge", merges_done},
                                           {"videos", videos_seen},
                                           {"time_elapsed", Time().realtime - scene_loaded_at}});
}

// ------------------------------------------------------------ money jobs --

bool ManagementApp::ExecuteJob(const std::string& action, JobParams params) {
  ProgramState& p = Program();
  ThreadedJob job(MoneyContext{&p.money_letters, &p.money_letters_total, &p.money_persec_letters},
                  [](const std::string& l) { Log(l); });
  job.Init(action, std::move(params));
  bool r = job.WaitFor();
  if (job.failed()) Log("money job " + action + " failed: " + job.error());
  return r;
}

void ManagementApp::AddMoney(const MoneyIncrements& increments, bool display) {
  JobParams p;
  p.money_letters_temp = increments;
  ExecuteJob("AddMoney", std::move(p));
  if (display) DisplayMoney();
}

void ManagementApp::RemoveMoney(const std::string& letter, float amount) {
  JobParams p;
  p.letter = letter;
  p.price = amount;
  ExecuteJob("RemoveMoney", std::move(p));
  DisplayMoney();
}

void ManagementApp::AddMoneyPerSec(const std::string& letter, float amount) {
  JobParams p;
  p.money_letters_temp = MoneyIncrements{{letter, amount}};
  ExecuteJob("AddMoneyPerSec", std::move(p));
  DisplayMoneyPerSec();
}

void ManagementApp::RemoveMoneyPerSec(const std::string& letter, float amount) {
  JobParams p;
  p.letter = letter;
  p.revenue = amount;
  ExecuteJob("RemoveMoneyPerSec", std::move(p));
  DisplayMoneyPerSec();
}

LetterValue ManagementApp::IncomePerSecond(float amount, const std::string& letter) const {
  float v = amount * earning_factor * velocity_factor;
  if (letter.empty() && v < 1000) v = std::floor(v);
  return {v, letter};
}

void ManagementApp::SetMoneyPerSec() {
  ProgramState& p = Program();
  for (size_t i = 0; i < p.final_letters.size(); ++i) p.money_persec_letters.SetGroupAt(i, 0);
  // The riders' incomes per second, from the motos on the board.
  MoneyIncrements incs;
  for (auto& [id, ref] : Inventory::motos)
    if (Element* m = ref.Get())
      if (auto* mm = m->Get<ManagementMoto>(); mm && mm->running) {
        LetterValue v = IncomePerSecond(mm->revenue_persec_amount, mm->revenue_persec_letter);
        AccumulateIncrement(incs, v.letter, v.value);
      }
  JobParams params;
  params.money_letters_temp = incs;
  ExecuteJob("AddMoneyPerSec", std::move(params));
  DisplayMoneyPerSec();
}

void ManagementApp::SetText(const char* element, const std::string& text) {
  if (Element* e = E().FindAmongAll(element))
    if (auto* t = e->Get<Text>()) t->text = text;
}

void ManagementApp::DisplayMoney() { SetText("display_money", FormatMoney(Program().money_letters, decimal_separator)); }

void ManagementApp::DisplayMoneyPerSec() {
  SetText("display_money_persec", FormatMoney(Program().money_persec_letters, decimal_separator) + " " + Tr("sec"));
}

static void SetAllTexts(const char* name, const std::string& text) {
  for (Element* e : E().FindAllNamed(name))
    if (auto* t = e->Get<Text>()) t->text = text;
}

void ManagementApp::DisplayEarning() {
  if (earning_factor != 1.f) SetAllTexts("display_earning", FactorPercentText(earning_factor, true));
}
void ManagementApp::DisplaySpeed() {
  if (velocity_factor != 1.f) SetAllTexts("display_speed", FactorPercentText(velocity_factor, true));
}
void ManagementApp::DisplayDiscount() {
  if (discount_factor != 1.f) SetAllTexts("display_discount", FactorPercentText(discount_factor, false));
}

void ManagementApp::IncrementMotoMoney(const std::string& model, const std::string& letter) {
  std::string pkey = model + "Price", lkey = model + "Letter";
  float price = ValueOr(moto_price, pkey, 0.f);
  auto raised = RaisedPrice(price, letter, discount_factor, Program().final_letters);
  if (!raised) {
    Log("price of " + model + " cannot rise from " + FloatToText(price) + " " + letter);
    return;
  }
  moto_price[pkey] = raised->value;
  moto_letter[lkey] = raised->letter;
  if (Element* entry = E().FindAmongAll("buy_" + model)) {
    Element* sixth = entry->Child(5);
    Element* label = sixth ? sixth->Child(1) : nullptr;
    if (label)
      if (auto* t = label->Get<Text>())
        if (auto d = PriceForDisplay(raised->value, raised->letter, discount_factor, Program().final_letters))
          t->text = d->text;
  }
}

// ------------------------------------------------------------ currencies --

void ManagementApp::AddScrews(int amount, bool display) {
  screws_save += amount;
  screws_save_total += amount;
  if (display) DisplayScrews(0);
}

void ManagementApp::RemoveScrews(int amount) {
  screws_save -= amount;
  DisplayScrews(0);
}

void ManagementApp::DisplayScrews(int amount) {
  Element* e = E().FindAmongAll("display_screws");
  auto* t = e ? e->Get<Text>() : nullptr;
  if (!t) return;
  if (amount == 0) {
    t->text = IntToText(screws_save);
    return;
  }
  // Counting up while the screws fly in; a text that is not a number counts from 0.
  int shown = ParseInt32(t->text).value_or(0);
  t->text = IntToText(static_cast<int64_t>(shown) + amount);
}

void ManagementApp::AddWheels(int amount) {
  wheels_save += amount;
  wheels_save_total += amount;
  SetText("display_wheels", IntToText(wheels_save));
}

void ManagementApp::RemoveWheels(int amount) {
  wheels_save -= amount;
  SetText("display_wheels", IntToText(wheels_save));
}

void ManagementApp::AddLevel(float a) {
  if (level >= 1) a = a / static_cast<float>(level);
  level_progress += a;
  if (level_progress >= 1) {
    level_progress -= 1;
    level += 1;
    StartRoutine(NewLevelRoutine());
  }
  DisplayLevel();
}

Routine ManagementApp::NewLevelRoutine() {
  co_await WaitRealtime(0.5);
  for (;;) {
    if (!PanelShown("Panel_NewMoto") && !PanelShown("Panel_Guide")) {
      if (Element* p = E().FindAmongAll("Panel_NewLevel")) p->SetActive(true);
      co_return;
    }
    co_await WaitRealtime(1);
  }
}

void ManagementApp::DisplayLevel() {
  SetText("display_level", IntToText(level));
  if (Element* e = E().FindAmongAll("progress_level"))
    if (auto* i = e->Get<Image>()) i->fill_amount = level_progress;
}

void ManagementApp::SetFlagAlert() {
  Element* b = ButtonFlag.Get();
  if (Guide("Mission") != 1) {
    DrawFaded(b, {}, true);
    return;
  }
  if (!b) return;
  bool reached = mission_unlock >= max_mission_unlock || mission_merge >= max_mission_merge ||
                 mission_smash >= max_mission_smash || mission_watch >= max_mission_watch;
  if (alert_flag == 0 && reached) {
    if (auto* i = b->Get<Image>()) i->sprite = SpriteFlagAlert;
    if (Element* g = BrightFlag.Get()) g->SetActive(true);
    alert_flag = 1;
  }
}

void ManagementApp::SetRouletteAlert() {
  Element* b = ButtonRoulette.Get();
  if (Guide("Roulette") == 1) {
    bool on = roulette_pending_videos > 0;
    if (b && b->Child(0)) b->Child(0)->SetActive(on);
    if (Element* g = BrightRoulette.Get()) g->SetActive(on);
  } else {
    DrawFaded(b, {}, true);
  }
}

void ManagementApp::SetFidelityAlert() {
  bool ready = false;
  for (auto& d : list_fidelitydays)
    if (ValueOr(fidelity_reward_status, FidelityKey(d), 0) == 1) ready = true;
  Element* b = ButtonFidelity.Get();
  if (b && b->Child(0)) b->Child(0)->SetActive(ready);
  if (Element* g = BrightFidelity.Get()) g->SetActive(ready);
}

// --------------------------------------------------------------- effects --

Routine ManagementApp::LevelParticlesRoutine(int n, float x, float y) {
  while (PanelShown("Panel_NewLevel") || PanelShown("Panel_NewMoto")) co_await WaitRealtime(1);
  if (Element* copy = E().Instantiate(particle_level)) {
    copy->SetPosition({x, y, 0});
    if (auto* ps = copy->Get<ParticleSystem>()) {
      ps->angles = {ps->angles.x + x * 10, ps->angles.y - y * 10};
      ps->SetTarget(particle_level_collision.Get());
      ps->Play(n);
    }
    if (auto* mp = copy->Get<ManagementParticle>()) mp->amount = n;
  }
  co_await WaitRealtime(0.5);
  AddLevel(static_cast<float>(n) / 10.f);
}

Element* ManagementApp::ShowParticle(const std::string& name, Element* reference, int amount, int less_amount,
                                     float revenue_amount, const std::string& revenue_letter, float position_x,
                                     float position_y) {
  auto sound = [](Element* copy) {
    if (Program().settings_sounds == 1)
      if (auto* a = copy->Get<AudioSource>()) a->Play();
  };
  auto at_reference = [&](const std::string& tmpl, bool take_parent) -> Element* {
    Element* parent = take_parent && reference ? reference->parent() : nullptr;
    Element* copy = E().Instantiate(tmpl, parent);
    if (copy && reference) copy->SetPosition(reference->Position());
    return copy;
  };
  if (name == "Particle_Money_EndLine") return E().Instantiate(particle_money_endline);
  if (name == "Popup_Text_Money") {
    Element* copy = E().Instantiate(popup_text_money, E().Find("Canvas"));
    if (copy) {
      if (auto* t = copy->GetInChildren<Text>(true)) t->text = "+" + FloatToText(revenue_amount) + " " + revenue_letter;
      if (auto* p = copy->Get<ManagementParticle>()) p->DisplayPopupText("playable", reference);
    }
    return nullptr;
  }
  if (name == "Particle_Moto_Container") {
    const Json* t = nullptr;
    (void)t;
    return E().Instantiate(particle_moto_container);
  }
  if (name == "Particle_Insects_Death_Big" || name == "Particle_Insects_Death_Small") {
    Element* copy = at_reference(name == "Particle_Insects_Death_Big" ? particle_insects_death_big
                                                                      : particle_insects_death_small,
                                 false);
    if (copy) sound(copy);
    return nullptr;
  }
  struct AtRef {
    const char* name;
    const std::string* tmpl;
  } at_ref[] = {{"Particle_Money_Circle", &particle_money_circle}, {"Particle_Star_Circle", &particle_star_circle},
                {"Particle_Moto_Merge", &particle_moto_merge},     {"Particle_Turbo_Circle", &particle_turbo_circle},
                {"Particle_Screws_Circle", &particle_screws_circle}, {"Particle_Moto_Open_Box", &particle_moto_open_box}};
  for (auto& r : at_ref)
    if (name == r.name) {
      if (Element* copy = at_reference(*r.tmpl, true)) sound(copy);
      return nullptr;
    }
  if (name == "Particle_Level") {
    StartRoutine(LevelParticlesRoutine(amount, position_x, position_y));
    return nullptr;
  }
  if (name == "Particle_Meteorology_Rain" || name == "Particle_Meteorology_Snow") {
    Element* copy = E().Instantiate(name == "Particle_Meteorology_Rain" ? particle_meteorology_rain
                                                                        : particle_meteorology_snow);
    if (copy)
      if (auto* a = copy->Get<AudioSource>()) {
        a->Play();
        a->SetMute(Program().settings_sounds == 0);
      }
    return copy;
  }
  if (name == "Particle_Money_Display") {
    if (Element* copy = E().Instantiate(particle_money_display))
      if (auto* ps = copy->Get<ParticleSystem>()) ps->SetTarget(particle_money_collision.Get());
    return nullptr;
  }
  return nullptr;
}

void ManagementApp::TransformPosition(Element* e) {
  if (!e) return;
  float r = static_cast<float>(E().screen_h()) / static_cast<float>(E().screen_w());
  Vec3 p = e->Position();
  e->SetPosition({p.x + (16.f / 9.f - r), p.y, 0});
}

void ManagementApp::TransformScale(Element* e) {
  if (!e) return;
  float r = static_cast<float>(E().screen_h()) / static_cast<float>(E().screen_w());
  e->local_scale = {(16.f / 9.f - r) * 0.5f + 1.f, 1.f};
}

// ------------------------------------------------------------ store links --

std::string ManagementApp::GetInstallerName(const std::string& pkg) {
  if (pkg == "com.amazon.venezia") return "amazon";
  if (pkg == "com.oppo.market" || pkg == "com.coloros.filemanager") return "oppo";
  if (pkg == "com.sec.android.app.samsungapps") return "samsung";
  if (pkg == "com.huawei.appmarket") return "huawei";
  if (pkg == "com.xiaomi.mipicks") return "xiaomi";
  for (const char* k : {".skt", ".kt", ".lguplus", ".lgt"})
    if (pkg.find(k) != std::string::npos) return "one";
  return "google";
}

std::string ManagementApp::StoreLink(const std::string& store, const std::string& id) {
  if (store == "amazon") return "amzn://apps/android?p=" + id;
  if (store == "one") return "onestore://common/product/" + id;
  if (store == "samsung") return "samsungapps://ProductDetail/" + id;
  if (store == "huawei") return "appmarket://details?id=" + id;
  if (store == "oppo") return "market://details?id=" + id + "&caller=" + id;
  if (store == "apple") return "itms-apps://itunes.apple.com/app/" + id;
  if (store == "xiaomi") return "mimarket://details?id=" + id + "&back=true|false&ref=refstr&startDownload=true";
  return "market://details?id=" + id;
}

void ManagementApp::RateUs() { E().device().OpenLink(StoreLink(Program().installer_name, E().device().package_id())); }

}  // namespace motos
