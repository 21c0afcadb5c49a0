/*
 * Counts the open lines and the motos riding on them, and shows both as arrows and a text. Start
 * first counts the lines saved as open and then calls Put for motos saved as running, as that
 * number is limited by the first. Put and Take fill and empty arrows from the highest number in
 * use, so running_motos is also the number of the last full arrow. NewLine opens further lines and
 * records them where Start reads them.
 */
#include "board/start_line.h"

#include <algorithm>
#include <cmath>

#include "core/management_app.h"

namespace motos {

MOTOS_REGISTER(StartLine) {
  t.Field("total_arrows", &StartLine::total_arrows)
      .Field("running_motos", &StartLine::running_motos)
      .Field("arrow_full", &StartLine::arrow_full)
      .Field("arrow_void", &StartLine::arrow_void)
      .Field("text", &StartLine::text)
      .Method("UpdateText", &StartLine::UpdateText)
      .Method("NewLine", &StartLine::NewLine);
}

StartLine* FindStartLine() {
  Element* e = E().FindAmongAll("start_line");
  return e ? e->Get<StartLine>() : nullptr;
}

Element* StartLine::Arrow(int n) const { return element()->FindChild("start_line_" + std::to_string(n)); }

void StartLine::ShowArrow(int n, const std::string& sprite) {
  if (Element* a = Arrow(n))
    if (auto* sr = a->Get<SpriteRenderer>()) sr->sprite = sprite;
}

void StartLine::PlaceCounter() {
  // Noted even when there is no counter, so Update does not call this again until the size
  // changes.
  placed_w_ = E().screen_w();
  placed_h_ = E().screen_h();
  if (Element* counter = text.Get()) {
    // Screen coordinates: the counter stands above the line by a share of its height.
    Vec2 at = E().WorldToScreen(element()->Position());
    // A line at screen height 500 puts the counter at 660.
    counter->SetPosition({at.x, at.y * 1.32f, counter->Position().z});
  }
}

void StartLine::Update() {
  if (E().screen_w() != placed_w_ || E().screen_h() != placed_h_) PlaceCounter();
}

void StartLine::Start() {
  Log("start startline");
  managementApp = FindManagementApp();
  PlaceCounter();
  if (!managementApp) {
    Log("start line: no game manager on \"pista2\"");
    UpdateText();
    return;
  }
  for (int n = 1; n <= ProgramState::max_lines; ++n) {
    Element* arrow = Arrow(n);
    bool open = ValueOr(managementApp->line_status, LineKey(n), 0) == 1;
    if (arrow) arrow->SetActive(open);
    if (open) total_arrows += 1;
  }
  // Five motos saved as running with three lines open give 3/3; the rest are not counted.
  for (int n = 1; n <= ProgramState::max_slots; ++n)
    if (ValueOr(managementApp->slot_moto_running, SlotKey(n, "MotoRunning"), 0) == 1 && running_motos < total_arrows)
      Put();
  UpdateText();
}

bool StartLine::Check() const { return running_motos < total_arrows; }

bool StartLine::AnimationPlaying() const {
  auto* anim = element()->Get<Animator>();
  if (!anim || !anim->enabled()) return false;
  // One pulse lasts 1 / speed, so at speed 2 a single run ends past phase 0.5. The lower bound of
  // 0.01 prevents a division by zero.
  return anim->loop || anim->phase <= 1.f / std::max(0.01f, anim->speed);
}

// Does not test for a free line itself; call Check first.
void StartLine::Put() {
  running_motos += 1;
  ShowArrow(running_motos, arrow_full);
  UpdateText();
  if (AnimationPlaying()) {
    // Once: the pulse under way ends instead of starting again.
    auto* anim = element()->Get<Animator>();
    // Once looping is off, a phase beyond one pulse counts as finished. At speed 2, 1.7 becomes
    // 0.2, and the pulse plays out its remaining 0.3.
    anim->phase = std::fmod(anim->phase, 1.f / std::max(0.01f, anim->speed));
    anim->loop = false;
  }
}

void StartLine::Take() {
  if (running_motos > 0) {
    // Empties the arrow before the count drops, as the count is its number. Arrows belong to no
    // particular moto: whichever leaves, the last one empties.
    ShowArrow(running_motos, arrow_void);
    running_motos -= 1;
    UpdateText();
  }
  // With no moto left the pulse loops again to draw attention; one still playing is not restarted.
  if (running_motos == 0 && !AnimationPlaying())
    if (auto* anim = element()->Get<Animator>()) {
      anim->loop = true;
      anim->phase = 0;
      anim->SetEnabled(true);
    }
}

void StartLine::NewLine(int amount) {
  if (amount <= 0) return;
  if (!managementApp) managementApp = FindManagementApp();
  int added = 0;
  // Lines beyond the last arrow do not exist: they are neither counted nor saved.
  for (int i = 1; i <= amount && total_arrows + i <= ProgramState::max_lines; ++i) {
    int n = total_arrows + i;
    if (Element* arrow = E().FindAmongAll("start_line_" + std::to_string(n))) arrow->SetActive(true);
    if (managementApp) managementApp->line_status[LineKey(n)] = 1;
    added += 1;
  }
  if (added < amount) Log("start line: only " + std::to_string(added) + " of " + std::to_string(amount) +
                          " new lines fit; every line is open");
  total_arrows += added;
  UpdateText();
}

void StartLine::UpdateText() {
  if (Element* counter = text.Get())
    if (auto* t = counter->Get<Text>())
      t->text = "--- " + std::to_string(running_motos) + "/" + std::to_string(total_arrows) + " ---";
}

}  // namespace motos
