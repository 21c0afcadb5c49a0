/*
 * Runs the guide's speech bubbles and the controls they introduce. OpenDialogue shows one bubble,
 * hides the others on its layer and passes the step to that layer's Dialogue, whose GuideViewed
 * records it through MarkStep and lets BringIn restore the control and point a hand at it.
 * Progress lives in the app's guide map, where any value but 0 means the step is done. Separately,
 * Update keeps the merge bubble's words in line with what stands on the board.
 */
#include "guide/dialogue.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "board/inventory.h"
#include "board/management_moto.h"
#include "core/management_app.h"
#include "platform/analytics.h"
#include "services/localization.h"

namespace motos {

MOTOS_REGISTER(Dialogue) {
  GuideControls::Describe(t);
  t.Method("GuideViewed", &Dialogue::GuideViewed)
      .Method("Close", &Dialogue::Close)
      .Method("ReadAgain", &Dialogue::ReadAgain);
}

// The keys the merge bubble switches between.
const char* const kMergeBubbleLocalizedKeys[] = {"guide_dialogue_merge", "guide_dialogue_merge_open"};

// True only if no two motos share a model and at least one slot holds a moto box still closed; a
// pair ready to merge always wins.
bool Dialogue::BoxesToOpenFirst() {
  ManagementApp* app = FindManagementApp();
  if (!app) return false;
  // Asked every frame while the bubble shows: the names are sorted in a
  // kept buffer rather than gathered into a set.
  static thread_local std::vector<std::string_view> names;
  // The views point into the motos' own real_name strings and are good only during this call, so
  // the buffer is emptied before each use.
  names.clear();
  for (auto& [id, ref] : Inventory::Wide().motos)
    if (auto* mm = Inventory::RecordOf(ref.Get())) names.push_back(mm->real_name);
  // Sorting puts equal names side by side, so comparing neighbours is enough: Moto3, Moto1, Moto3
  // becomes Moto1, Moto3, Moto3.
  std::sort(names.begin(), names.end());
  if (std::adjacent_find(names.begin(), names.end()) != names.end()) return false;  // a pair to merge stands there
  if (!Inventory::Slot(1)) return false;  // builds the table on first use
  std::vector<SlotRecord>& slots = Inventory::Wide().slots_pos;
  const int n_slots = std::min(static_cast<int>(slots.size()), ProgramState::max_slots);
  for (int n = 1; n <= n_slots; ++n) {
    // Not const, because the [] lookups below add a missing key with the value 0.
    SlotRecord& r = slots[n - 1];
    // A landed moto box: the slot names its model, no moto stands on it yet.
    if (r["box"] == 1 && r["moto_id"] == 0 &&
        !ValueOr(app->slot_moto, SlotKey(n, "Moto"), std::string()).empty())
      return true;
  }
  return false;
}

void Dialogue::Update() {
  // Once found, the text is kept and the search by name stops; a scene without the bubble is
  // searched again at each update.
  if (!merge_text_) {
    Element* bubble = E().FindAmongAll("Panel_Dialogue_Merge");
    if (!bubble) return;
    merge_text_ = bubble->FindChild("Text_Dialogue");
  }
  Element* text = merge_text_.Get();
  if (!text || !text->ActiveInHierarchy()) return;
  auto* words = text->Get<LocalizedText>();
  if (!words) return;
  const char* want = kMergeBubbleLocalizedKeys[BoxesToOpenFirst() ? 1 : 0];
  if (words->key == want) return;  // most frames: no text made
  words->key = want;
  words->SetFormat(want, true);
}

// ------------------------------------------------------------ shared steps --

void GuideControls::FindMissing(ManagementApp* app) {
  // Pairs each reference with its element's name, so only those still empty are searched for and a
  // control already set is kept.
  struct Named {
    ElementRef* ref;
    const char* name;
  } named[] = {{&button_store, "Button_Shop"},         {&box_wheels, "Box_wheels"},
               {&box_screws, "Box_screws"},            {&box_level, "Box_level"},
               {&button_turbo, "Button_Turbo"},        {&button_lastbuyed, "Button_LastBuyed"},
               {&button_garbage, "garbage"},           {&button_roulette, "Button_Roulette"}};
  for (auto& n : named)
    if (!*n.ref) *n.ref = E().FindAmongAll(n.name);
  // The flag button comes from the app alone, while the roulette button falls back to it only if
  // the search by name found nothing.
  if (!button_flag && app) button_flag = app->ButtonFlag;
  if (!button_roulette && app) button_roulette = app->ButtonRoulette;
}

// Returns whether the step is one handled here, not whether its control was found: a missing
// control is skipped and the answer is still true. With `show` false a hidden control stays hidden
// and only its look and button change.
bool GuideControls::BringIn(ManagementApp& app, const std::string& step, bool show) {
  const std::optional<GuideStep> named = GuideStepNamed(step);
  if (!named) return false;
  auto bring = [&](Element* control, std::initializer_list<const char*> children) {
    if (!control) return;
    if (show) control->SetActive(true);
    guide::Unfade(control, children);
  };
  // Makes the button usable but leaves materials alone, unlike Unfade.
  auto enable_button = [](Element* control) {
    if (auto* b = control ? control->Get<Button>() : nullptr) b->interactable = true;
  };
  Element* hand = nullptr;
  switch (*named) {
    case GuideStep::kStore:
      bring(button_store.Get(), {"Image_Shop", "Text_Shop"});
      hand = E().FindAmongAll("UIPointerHand_Shop");
      break;
    case GuideStep::kTurbo:
      bring(button_turbo.Get(), {"Image_Turbo", "Text_Turbo"});
      hand = E().FindAmongAll("UIPointerHand_Turbo");
      break;
    case GuideStep::kLastBuyed:
      bring(button_lastbuyed.Get(),
            {"Image_LastBuyed_Background", "Image_LastBuyed_Moto", "Image_LastBuyed", "Text_LastBuyed"});
      hand = E().FindAmongAll("UIPointerHand_LastBuyed");
      break;
    case GuideStep::kWheels:
      // Always on the screen: only its faded look goes.
      guide::Unfade(box_wheels.Get(), {"icon", "display_wheels"});
      hand = E().FindAmongAll("UIPointerHand_Wheels");
      break;
    case GuideStep::kScrews:
      enable_button(box_screws.Get());
      hand = E().FindAmongAll("UIPointerHand_Screws");
      break;
    case GuideStep::kMenu:
      enable_button(box_level.Get());
      hand = E().FindAmongAll("UIPointerHand_Level");
      break;
    case GuideStep::kMission:
      bring(button_flag.Get(), {});
      app.SetFlagAlert();
      hand = E().FindAmongAll("UIPointerHand_Mission");
      break;
    case GuideStep::kRoulette:
      bring(button_roulette.Get(), {});
      app.SetRouletteAlert();
      hand = E().FindAmongAll("UIPointerHand_Roulette");
      break;
    case GuideStep::kMeteorology:
      // The first weather comes at once.
      if (app.Guide(GuideStep::kMeteorology2) == 0) app.next_insect = 0;
      // Returns before the pointer step, as the weather has no control to point at.
      return true;
    default:
      return false;
  }
  if (hand) app.PointerTo(hand, "static", {}, {});
  return true;
}

namespace guide {

// Records a step once. The event goes out only on the first call, because the stored 1 makes later
// calls return false.
bool MarkStep(ManagementApp& app, const std::string& step) {
  std::string key = GuideKey(step);
  if (ValueOr(app.guide, key, 0) != 0) return false;
  E().analytics().CustomEvent(key, {{"language", E().device().SystemLanguage()},
                                    {"level", static_cast<long long>(app.level)},
                                    {"motos", static_cast<long long>(app.unlock_motos)},
                                    {"merge", app.merges_done},
                                    {"videos", app.videos_seen}});
  app.guide[key] = 1;
  return true;
}

void ShowDialogue(Element* dialogue, bool on) {
  if (!dialogue) return;
  dialogue->SetActive(on);
  if (Element* layer = dialogue->parent()) layer->SetActive(on);
}

// False only when the scene has no such bubble. Without a Dialogue on the layer the bubble still
// shows and the answer is true, but the step is not marked. Children of the layer that are not
// bubbles keep their state.
bool OpenDialogue(const std::string& topic, const std::string& step) {
  Element* d = E().FindAmongAll("Panel_Dialogue_" + topic);
  if (!d) return false;
  // One bubble at a time: they share their place on the screen.
  if (Element* layer = d->parent())
    for (auto& other : layer->children())
      if (other.get() != d && other->name.rfind("Panel_Dialogue_", 0) == 0) other->SetActive(false);
  guide::ShowDialogue(d, true);
  Element* layer = d->parent();
  Dialogue* presenter = layer ? layer->Get<Dialogue>() : nullptr;
  if (!presenter) {
    Log("the dialogue " + d->name + " has no Dialogue on its layer to mark " + step);
    return true;
  }
  presenter->GuideViewed(step);
  return true;
}

void Unfade(Element* control, std::initializer_list<const char*> children) {
  if (!control) return;
  if (auto* b = control->Get<Button>()) b->interactable = true;
  auto restore = [](Element* x) {
    if (!x) return;
    if (auto* i = x->Get<Image>()) i->material = "";
    if (auto* t = x->Get<Text>()) t->material = "";
  };
  restore(control);
  for (const char* c : children) restore(control->FindChild(c));
  if (Element* lock = control->FindChild("Text_Moto_Level")) lock->SetActive(false);
}

}  // namespace guide

// -------------------------------------------------------------- presenter --

void Dialogue::Find() {
  // Start, OnEnable and GuideViewed all come through here, so a step can be handled whichever runs
  // first; only empty fields are filled.
  if (!managementApp) managementApp = FindManagementApp();
  if (!inventory) inventory = FindInventory();
  FindMissing(managementApp);
}

void Dialogue::Start() { Find(); }

void Dialogue::OnEnable() {
  Find();
  if (Element* level = panel_level.Get()) level->SetActive(false);
}

void Dialogue::GuideViewed(const std::string& step) {
  Find();
  ManagementApp* app = managementApp;
  if (!app) return;
  // The result is ignored on purpose of the flow below: a step already marked still gets its
  // control and pointer again.
  guide::MarkStep(*app, step);
  // The garbage step has no case in BringIn, which would return false for it, so its button is
  // handled here.
  if (step != GuideStepName(GuideStep::kGarbage)) {
    BringIn(*app, step, false);
    return;
  }
  Element* trash = button_garbage.Get();
  if (trash) trash->SetActive(true);
  if (inventory) inventory->CheckNoPossibleMovement();
  if (trash) {
    Vec3 at = trash->Position();
    // Start and end are the same point, so the hand stays in place.
    app->NewPointer("static", at, at);
  }
}

void Dialogue::ReadAgain(const std::string& topic) {
  if (topic == "Garbage") {
    if (Element* page = E().FindAmongAll("Panel_Guide_Garbage")) guide::ShowDialogue(page, true);
    return;
  }
  // The screws are told about with the turbo; the missions' bubble has a plural name.
  std::string bubble = topic == "Screws" ? "Turbo" : topic == "Mission" ? "Missions" : topic;
  // Looks only among this layer's children and marks no step, so reading a bubble again leaves the
  // guide's progress as it was.
  Element* d = element()->FindChild("Panel_Dialogue_" + bubble);
  if (!d) return;
  // Switches every child of the layer, not only the bubbles as OpenDialogue does.
  for (auto& other : element()->children()) other->SetActive(other.get() == d);
  guide::ShowDialogue(d, true);
}

// The bubbles are switched off one by one besides the layer; otherwise an old one would reappear
// the next time the layer is shown.
void Dialogue::Close() {
  for (auto& c : element()->children())
    if (c->name.rfind("Panel_Dialogue_", 0) == 0) c->SetActive(false);
  element()->SetActive(false);
}

}  // namespace motos
