// Effects and displays that reach into the board and the screen: the riders'
// income per second, level particles and the effect dispatcher.
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "board/inventory.h"
#include "board/management_moto.h"
#include "core/management_app.h"
#include "core/number_text.h"
#include "game/game_director.h"
#include "platform/particles.h"
#include "services/localization.h"
#include "ui/popup_text.h"

namespace motos {

// Rebuilds the income from the motos on the board instead of adjusting the old figure, so it can
// be called again after any change without adding up.
void GameDirector::SetMoneyPerSec() {
  if (!app_) return;
  ProgramState& p = Program();
  // The old groups are zeroed before the job runs, so the previous income is not counted into the
  // new one.
  for (size_t i = 0; i < p.final_letters.size(); ++i) p.money_persec_letters.SetGroupAt(i, 0);
  // The riders' incomes per second, from the motos on the board.
  MoneyIncrements incs;
  // A reference whose element is gone, an element without a ManagementMoto and a moto that is not
  // running all add nothing.
  for (auto& [id, ref] : Inventory::Wide().motos)
    if (Element* m = ref.Get())
      if (auto* mm = m->Get<ManagementMoto>(); mm && mm->running) {
        // Incomes may carry different letters, so they are gathered by letter here and handed to
        // the job in one go.
        LetterValue v = app_->IncomePerSecond(mm->revenue_persec_amount, mm->revenue_persec_letter);
        AccumulateIncrement(incs, v.letter, v.value);
      }
  JobParams params;
  params.money_letters_temp = incs;
  app_->ExecuteJob("AddMoneyPerSec", std::move(params));
  // The text is made from money_persec_letters, so it is redrawn only after the job.
  DisplayMoneyPerSec();
}
// Only redraws the stored groups; the income itself is worked out in SetMoneyPerSec.
void GameDirector::DisplayMoneyPerSec() {
  if (!app_) return;
  app_->SetText("display_money_persec",
                FormatMoney(Program().money_persec_letters, app_->decimal_separator) + " " + Tr("sec"));
}
// --------------------------------------------------------------- effects --

Routine GameDirector::LevelParticlesRoutine(int n, float x, float y) {
  // Looks again once a second while either panel is up, so the particles can start about a second
  // after it closes.
  while (ManagementApp::PanelShown("Panel_NewLevel") || ManagementApp::PanelShown("Panel_NewMoto"))
    co_await WaitRealtime(1);
  if (Element* copy = E().Instantiate(app_->particle_level)) {
    copy->SetPosition({x, y, 0});
    if (auto* ps = copy->Get<ParticleSystem>()) {
      // The point tilts the emitter by ten times its offset: x = 2 and y = -3 add 20 to the first
      // angle and 30 to the second. Angles and target are set before Play.
      ps->angles = {ps->angles.x + x * 10, ps->angles.y - y * 10};
      ps->SetTarget(app_->particle_level_collision.Get());
      ps->Play(n);
    }
    if (auto* mp = copy->Get<ManagementParticle>()) mp->amount = n;
  }
  // Outside the copy's check on purpose of order: the level is added half a second later even when
  // no copy was made. An n of 5 passes 0.5 to AddLevel.
  co_await WaitRealtime(0.5);
  app_->AddLevel(static_cast<float>(n) / 10.f);
}

namespace {

// The effects by the names the callers and the scene use.
enum class Effect {
  kMoneyEndLine, kPopupTextMoney, kMotoContainer, kInsectsDeathBig, kInsectsDeathSmall,
  kMoneyCircle, kStarCircle, kMotoMerge, kTurboCircle, kScrewsCircle, kMotoOpenBox,
  kLevel, kRain, kSnow, kMoneyDisplay,
};

// Names must match exactly, case included. A new effect needs its enum value, its row here and its
// case in ShowParticle; without the row, ShowParticle returns null for the name.
constexpr std::pair<std::string_view, Effect> kEffects[] = {
    {"Particle_Money_EndLine", Effect::kMoneyEndLine},
    {"Popup_Text_Money", Effect::kPopupTextMoney},
    {"Particle_Moto_Container", Effect::kMotoContainer},
    {"Particle_Insects_Death_Big", Effect::kInsectsDeathBig},
    {"Particle_Insects_Death_Small", Effect::kInsectsDeathSmall},
    {"Particle_Money_Circle", Effect::kMoneyCircle},
    {"Particle_Star_Circle", Effect::kStarCircle},
    {"Particle_Moto_Merge", Effect::kMotoMerge},
    {"Particle_Turbo_Circle", Effect::kTurboCircle},
    {"Particle_Screws_Circle", Effect::kScrewsCircle},
    {"Particle_Moto_Open_Box", Effect::kMotoOpenBox},
    {"Particle_Level", Effect::kLevel},
    {"Particle_Meteorology_Rain", Effect::kRain},
    {"Particle_Meteorology_Snow", Effect::kSnow},
    {"Particle_Money_Display", Effect::kMoneyDisplay},
};

// A lap's popup text: "+AMOUNT LETTER". Each rider pays the same amount lap
// after lap, so the last few texts are kept (the number's text is the slow part).
std::string PopupMoneyText(float amount, const std::string& letter) {
  struct Kept {
    uint32_t bits = 0;
    std::string letter;
    std::string text;
  };
  // Shared by all calls and filled in turn: the seventeenth different text overwrites the first
  // slot, however recently that one was used.
  static Kept kept[16];
  static size_t next = 0;
  uint32_t bits;
  // Amounts are compared by their bits, so only the very same float finds its kept text.
  std::memcpy(&bits, &amount, sizeof bits);
  // An empty text marks an unused slot. Without that test, an amount of 0 with an empty letter
  // would match a fresh slot and return an empty text.
  for (const Kept& k : kept)
    if (!k.text.empty() && k.bits == bits && k.letter == letter) return k.text;
  Kept& k = kept[next++ % std::size(kept)];
  k.bits = bits;
  k.letter = letter;
  k.text = "+" + FloatToText(amount) + " " + letter;
  return k.text;
}

std::optional<Effect> EffectNamed(std::string_view name) {
  for (const auto& [n, e] : kEffects)
    if (n == name) return e;
  return std::nullopt;
}

}  // namespace

// Turns the name into an Effect, then makes that effect's copy. Only the money end line, the moto
// container, rain and snow hand their copy back; the others finish their setup here or in a
// routine and return null, as an unknown name does.
Element* GameDirector::ShowParticle(const std::string& name, Element* reference, int amount, int less_amount,
                                    float revenue_amount, const std::string& revenue_letter, float position_x,
                                    float position_y) {
  if (!app_) return nullptr;
  const ManagementApp& app = *app_;
  const std::optional<Effect> effect = EffectNamed(name);
  if (!effect) return nullptr;
  // Takes a null copy, so the result of at_reference can be passed straight in.
  auto sound = [](Element* copy) {
    if (copy && Program().settings_sounds == 1)
      if (auto* a = copy->Get<AudioSource>()) a->Play();
  };
  // A copy at the reference's place, under the reference's parent when asked.
  auto at_reference = [&](const std::string& tmpl, bool take_parent) -> Element* {
    Element* parent = take_parent && reference ? reference->parent() : nullptr;
    Element* copy = E().Instantiate(tmpl, parent);
    // Without a reference the copy stays where Instantiate put it.
    if (copy && reference) copy->SetPosition(reference->Position());
    return copy;
  };
  // Unlike the one-off sounds, the source plays even with sounds off, only muted, so unmuting it
  // later is enough to hear it.
  auto weather = [](const std::string& tmpl) {
    Element* copy = E().Instantiate(tmpl);
    if (copy)
      if (auto* a = copy->Get<AudioSource>()) {
        a->Play();
        a->SetMute(Program().settings_sounds == 0);
      }
    return copy;
  };
  switch (*effect) {
    case Effect::kMoneyEndLine:
      return E().Instantiate(app.particle_money_endline);
    case Effect::kPopupTextMoney:
      if (Element* copy = E().Instantiate(app.popup_text_money, E().Find("Canvas"))) {
        // The text is filled in before DisplayPopupText starts the popup.
        if (auto* t = copy->GetInChildren<Text>(true)) t->text = PopupMoneyText(revenue_amount, revenue_letter);
        if (auto* p = copy->Get<ManagementParticle>()) p->DisplayPopupText("playable", reference);
      }
      return nullptr;
    case Effect::kMotoContainer:
      return E().Instantiate(app.particle_moto_container);
    case Effect::kInsectsDeathBig:
      sound(at_reference(app.particle_insects_death_big, false));
      return nullptr;
    case Effect::kInsectsDeathSmall:
      sound(at_reference(app.particle_insects_death_small, false));
      return nullptr;
    case Effect::kMoneyCircle:
      sound(at_reference(app.particle_money_circle, true));
      return nullptr;
    case Effect::kStarCircle:
      sound(at_reference(app.particle_star_circle, true));
      return nullptr;
    case Effect::kMotoMerge:
      sound(at_reference(app.particle_moto_merge, true));
      return nullptr;
    case Effect::kTurboCircle:
      sound(at_reference(app.particle_turbo_circle, true));
      return nullptr;
    case Effect::kScrewsCircle:
      sound(at_reference(app.particle_screws_circle, true));
      return nullptr;
    case Effect::kMotoOpenBox:
      sound(at_reference(app.particle_moto_open_box, true));
      return nullptr;
    case Effect::kLevel:
      // On the manager, as every effect routine: it ends with the manager.
      app_->StartRoutine(LevelParticlesRoutine(amount, position_x, position_y));
      return nullptr;
    case Effect::kRain:
      return weather(app.particle_meteorology_rain);
    case Effect::kSnow:
      return weather(app.particle_meteorology_snow);
    case Effect::kMoneyDisplay:
      if (Element* copy = E().Instantiate(app.particle_money_display))
        if (auto* ps = copy->Get<ParticleSystem>()) ps->SetTarget(app.particle_money_collision.Get());
      return nullptr;
  }
  // Each Effect has a case above that returns, so this answers only a value outside the enum.
  return nullptr;
}

}  // namespace motos
