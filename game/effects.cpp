// Effects and displays that reach into the board and the screen: the riders'
// income per second, level particles and the effect dispatcher.
#include <cmath>

#include "board/inventory.h"
#include "board/management_moto.h"
#include "core/management_app.h"
#include "core/number_text.h"
#include "platform/particles.h"
#include "services/localization.h"
#include "ui/popup_text.h"

namespace motos {

void ManagementApp::SetMoneyPerSec() {
  ProgramState& p = Program();
  for (size_t i = 0; i < p.final_letters.size(); ++i) p.money_persec_letters.SetGroupAt(i, 0);
  // The riders' incomes per second, from the motos on the board.
  MoneyIncrements incs;
  for (auto& [id, ref] : Inventory::Wide().motos)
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
void ManagementApp::DisplayMoneyPerSec() {
  SetText("display_money_persec", FormatMoney(Program().money_persec_letters, decimal_separator) + " " + Tr("sec"));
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

}  // namespace motos
