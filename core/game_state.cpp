/*
 * Builds the text keys of the state's maps, turns tutorial steps into names and back, and gives
 * both state records their first values. Steps and names meet through the table that
 * GuideStepNames returns, indexed by the enum's value, so both must keep the same order. The
 * amounts of a ProgramState read their group names from one list that they do not own, and
 * assigning to a state keeps that tie.
 */
#include "core/game_state.h"

#include <array>

#include "core/catalogue.h"

namespace motos {
namespace {

std::string Join(std::string_view prefix, int n, std::string_view field) {
  std::string key(prefix);
  key += std::to_string(n);
  key += field;
  return key;
}

}  // namespace

std::string MotoKey(int n, std::string_view field) { return Join("Moto", n, field); }
std::string SlotKey(int n, std::string_view field) { return Join("Slot", n, field); }
std::string LineKey(int n) { return Join("Line", n, "Status"); }
std::string EquipmentKey(std::string_view name) { return "Equipment" + std::string(name); }
std::string GuideKey(std::string_view name) { return "Guide" + std::string(name); }

std::string_view GuideStepName(GuideStep step) { return GuideStepNames()[static_cast<std::size_t>(step)]; }

std::optional<GuideStep> GuideStepNamed(std::string_view name) {
  const auto names = GuideStepNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<GuideStep>(i);
  return std::nullopt;
}

const std::string& GuideKey(GuideStep step) {
  // The lambda runs on the first call; later calls return a reference into the same array, so no
  // string is built again and a kept reference stays valid.
  static const std::array<std::string, kGuideSteps> keys = [] {
    std::array<std::string, kGuideSteps> k;
    for (int i = 0; i < kGuideSteps; ++i) k[i] = GuideKey(GuideStepNames()[i]);
    return k;
  }();
  return keys[static_cast<std::size_t>(step)];
}
std::string FidelityKey(std::string_view day) { return "Fidelity" + std::string(day); }

ProgramState::ProgramState() : ProgramState(GameLetterNames()) {}

ProgramState::ProgramState(LetterNames& names)
    : final_letters(names),
      money_letters(names),
      money_letters_total(names),
      money_persec_letters(names) {}

ProgramState& ProgramState::operator=(const ProgramState& other) {
  if (this == &other) return *this;
  installer_name = other.installer_name;
  // final_letters is a reference, so this overwrites the names in our own list. It comes before
  // the amounts because SetGroupAt refuses an index at or past the list's size.
  if (&final_letters != &other.final_letters) final_letters = other.final_letters;
  // Rebuilt on our own list so the amounts never point at the other one.
  auto copy_amount = [&](LetterMoney& to, const LetterMoney& from) {
    to = LetterMoney(final_letters);
    // The groups go over by index, not by name; an empty source leaves an empty amount.
    for (std::size_t i = 0; i < from.groups().size(); ++i) to.SetGroupAt(i, from.GroupAt(i));
  };
  copy_amount(money_letters, other.money_letters);
  copy_amount(money_letters_total, other.money_letters_total);
  copy_amount(money_persec_letters, other.money_persec_letters);
  settings_sounds = other.settings_sounds;
  settings_music = other.settings_music;
  playerpref_data = other.playerpref_data;
  box_queue_data = other.box_queue_data;
  play_time = other.play_time;
  ads = other.ads;
  damaged_store_notice_shown = other.damaged_store_notice_shown;
  return *this;
}

ProgramState& Program() {
  static ProgramState instance;
  return instance;
}

GameState::GameState()
    : list_motos(MotoNames()),
      list_equipment(EquipmentNames()),
      list_guide(GuideNames()),
      list_fidelitydays(FidelityDayNames()),
      letters(LetterAlphabet()) {}

}  // namespace motos
