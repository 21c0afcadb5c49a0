/*
 * Turns the arrival of reward particles into movement on the counters. OnParticleArrived reads the
 * counter named by the particle and starts one timed routine, which enlarges the display, waits in
 * real time and puts it back. The screws routine holds isAlive while it runs, so count-ups don't
 * overlap; money and level bursts are instead destroyed on their first arrival. A separate
 * component destroys its own element after a delay.
 */
#include "ui/counter_effects.h"

#include <algorithm>
#include <cmath>

#include "core/management_app.h"
#include "ui/popup_text.h"

namespace motos {

MOTOS_REGISTER(AddingEffect) {
  t.Field("isAlive", &AddingEffect::isAlive)
      .Field("display_screws", &AddingEffect::display_screws)
      .Field("screws_font_size", &AddingEffect::screws_font_size)
      .Field("display_money", &AddingEffect::display_money)
      .Field("display_level", &AddingEffect::display_level)
      .Field("level_font_size", &AddingEffect::level_font_size)
      .Field("step_seconds", &AddingEffect::step_seconds);
}

MOTOS_REGISTER(RemoveAfterState) { t.Field("length", &RemoveAfterState::length); }

namespace {
AddingEffect* g_current = nullptr;

// Rounds up, so 25 becomes 38 and any positive size grows by at least one.
int Grown(int font_size) { return static_cast<int>(std::ceil(static_cast<double>(font_size) * 1.5)); }
}  // namespace

AddingEffect* AddingEffect::Current() { return g_current; }

void AddingEffect::Awake() {
  g_current = this;
  FindCounters();
}

void AddingEffect::OnDestroy() {
  // Clears the pointer only if it is still this object, so a later instance that has taken over in
  // Awake stays registered.
  if (g_current == this) g_current = nullptr;
}

// Runs again on each arrival and fills only what is still unset. The sizes are read only while
// they are zero or less, so a call in the middle of a pulse doesn't take the enlarged size as the
// resting one.
void AddingEffect::FindCounters() {
  if (!managementApp) managementApp = FindManagementApp();
  if (!display_screws) display_screws = E().FindAmongAll("display_screws");
  if (!display_money) display_money = E().FindAmongAll("display_money");
  if (!display_level) display_level = E().FindAmongAll("display_level");
  // The resting sizes: a pulse always returns to these.
  if (Text* t = TextOf(display_screws); t && screws_font_size <= 0) screws_font_size = t->font_size;
  if (Text* t = TextOf(display_level); t && level_font_size <= 0) level_font_size = t->font_size;
}

Text* AddingEffect::TextOf(const ElementRef& r) const {
  Element* e = r.Get();
  return e ? e->Get<Text>() : nullptr;
}

void AddingEffect::OnParticleArrived(Element* particle) {
  if (!particle) return;
  FindCounters();
  auto* mp = particle->Get<ManagementParticle>();
  if (!mp) return;
  const std::string& counter = mp->counter;
  if (counter == ManagementParticle::kScrewsCounter) {
    // One count-up per burst; its final refresh covers any burst that came meanwhile.
    if (isAlive) return;
    // Set before the routine starts, so the next particle of the same burst is turned away.
    // CountScrews clears it on its only exit.
    isAlive = true;
    StartRoutine(CountScrews(mp->amount, mp->less_amount));
  } else if (counter == ManagementParticle::kMoneyCounter) {
    // The first coin in removes the burst; later coins of it are already gone.
    if (particle->destroyed()) return;
    E().Destroy(particle);
    StartRoutine(PulseMoney());
  } else if (counter == ManagementParticle::kLevelCounter) {
    if (particle->destroyed()) return;
    E().Destroy(particle);
    StartRoutine(PulseLevel());
  }
}

// Adds the amount in steps, the last one cut to what is left: 25 with a step of 10 shows 10, 10
// and 5, then refreshes with 0 and unlocks. A missing display ends the count early by the same
// exit.
Routine AddingEffect::CountScrews(int amount, int less_amount) {
  // A step below 1 would never use the amount up and the counter would stay
  // locked for every later burst.
  int step = std::max(1, less_amount);
  for (;;) {
    Text* t = TextOf(display_screws);
    int remembered = t ? t->font_size : screws_font_size;
    if (amount <= 0 || !t) {
      if (managementApp) managementApp->DisplayScrews(0);
      isAlive = false;
      co_return;
    }
    t->font_size = Grown(remembered);
    co_await WaitRealtime(step_seconds);
    if (managementApp) managementApp->DisplayScrews(std::min(amount, step));
    amount -= step;
    // Looked up again because the text may have gone during the wait.
    if (Text* back = TextOf(display_screws)) back->font_size = screws_font_size;
    co_await WaitRealtime(step_seconds);
  }
}

Routine AddingEffect::PulseMoney() {
  if (Element* m = display_money.Get()) m->SetLocalScale({1.5f, 1.5f});
  co_await WaitRealtime(step_seconds);
  if (managementApp) managementApp->DisplayMoney();
  if (Element* m = display_money.Get()) m->SetLocalScale({1.f, 1.f});
}

Routine AddingEffect::PulseLevel() {
  if (Text* t = TextOf(display_level)) t->font_size = Grown(t->font_size);
  co_await WaitRealtime(step_seconds);
  if (Text* t = TextOf(display_level)) t->font_size = level_font_size;
}

void RemoveAfterState::OnEnable() { StartRoutine(RemoveLater()); }

Routine RemoveAfterState::RemoveLater() {
  // Real time, counted afresh from each enabling.
  co_await WaitRealtime(length);
  E().Destroy(element());
}

}  // namespace motos
