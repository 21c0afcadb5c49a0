// The insect and weather timer's events: a swarm with its watcher and reward
// insect, or the weather with its patches.
#include "board/timed_events.h"

#include "board/insects.h"
#include "board/meteorology.h"
#include "core/management_app.h"

namespace motos {

namespace {

// Swarm insects are shrunk to about 0.67 of their template's size. The reward insect in
// CheckInsects is not scaled, so it comes out 1.5 times as large as they were.
constexpr float kSwarmScale = 1 / 1.5f;
constexpr float kRewardSpeedFactor = 4;
constexpr double kSwarmSpacing = 0.5;

// A pointer hand at 0.3 below a point, three quarters of its size; blinking in
// place when `blink`, otherwise it only stands there (its owner moves it).
Element* HandBelow(ManagementApp& app, Vec3 at, bool blink) {
  Vec3 p{at.x, at.y - 0.3f, 0};
  Element* hand = blink ? app.NewPointer("static", p, p) : E().Instantiate("Icons/PointerHand");
  if (!hand) return nullptr;
  hand->SetPosition(p);
  hand->SetLocalScale(hand->local_scale() * 0.75f);
  return hand;
}

// Does nothing unless the dialogue is really visible, so a parent that is on for another reason is
// not switched off.
void HideDialogue(Element* dialogue) {
  if (!dialogue || !dialogue->ActiveInHierarchy()) return;
  dialogue->SetActive(false);
  if (dialogue->parent()) dialogue->parent()->SetActive(false);
}

}  // namespace

namespace timed_events {

// An empty insect name in the chosen event means weather.
void Start(ManagementApp& app, int draw) {
  TimedEvent ev = ChooseTimedEvent(draw, app.Guide(GuideStep::kMeteorology), app.Guide(GuideStep::kMeteorology2));
  app.meteorology_name = ev.meteorology_name;
  if (ev.insect.empty()) {
    Log("event: weather " + app.meteorology_name);
    app.StartRoutine(CreateMeteorology(app));
    return;
  }
  Log("event: a swarm of " + ev.insect);
  // CheckInsects reads this only once the swarm is gone, so clearing it before then cancels the
  // reward insect.
  app.insect_reward = true;
  app.insects.clear();
  app.StartRoutine(CreateInsects(app, ev.insect));
  app.StartRoutine(CheckInsects(app, ev.insect));
}

// The name is taken by value because the routine outlives the local event in Start; a reference
// would dangle after the first wait.
Routine CreateInsects(ManagementApp& app, std::string name) {
  app.creating_insects = true;
  for (int x = 0; x < app.insects_amount; ++x) {
    while (Time().time_scale == 0) co_await EndOfFrame();
    Element* insect = E().Instantiate("Insects/" + name);
    if (!insect) {
      Log("insects: no template \"Insects/" + name + "\"; no swarm");
      // Leaves the loop instead of the routine, so creating_insects still drops to false and
      // CheckInsects can stop waiting.
      break;
    }
    insect->SetLocalScale(insect->local_scale() * kSwarmScale);
    // CheckInsects waits for this list to empty, so an id left in it keeps the watcher waiting.
    app.insects.push_back(static_cast<int>(insect->id()));
    // The first insect of a swarm carries a hand until the player has smashed one.
    if (x == 0 && !app.insect_killed && app.Guide(GuideStep::kWelcome) == 1)
      if (auto* mv = insect->Get<MovementInsects>())
        mv->pointer_hand = HandBelow(app, insect->Position(), app.Guide(GuideStep::kInsects2) == 1);
    co_await WaitRealtime(kSwarmSpacing);
  }
  app.creating_insects = false;
  app.insect_killed = false;
}

// The first second gives CreateInsects time to raise its flag. The flag is needed beside the list,
// which can be empty between two insects while more are still to come.
Routine CheckInsects(ManagementApp& app, std::string name) {
  co_await WaitRealtime(1);
  while (!app.insects.empty() || app.creating_insects) co_await WaitRealtime(0.5);
  if (app.Guide(GuideStep::kInsects2) == 0 && app.Guide(GuideStep::kWelcome) == 1) {
    app.guide[GuideKey(GuideStep::kInsects2)] = 1;
    HideDialogue(app.panel_dialogue_insects.Get());
  }
  if (!app.insect_reward) co_return;
  Element* insect = E().Instantiate("Insects/" + name);
  if (!insect) co_return;
  if (auto* mv = insect->Get<MovementInsects>()) {
    mv->speed *= kRewardSpeedFactor;
    mv->reward_insect = true;
  }
  if (auto* picture = insect->Get<SpriteRenderer>()) picture->material = InsectGlowMaterial(name);
}

// Starts at a random patch and wraps round, so no patch is shown twice: with 8 patches and first =
// 6 the order is 6, 7, 0, 1 and on to 5.
Routine CreateMeteorology(ManagementApp& app) {
  ElementRef weather = E().FindAmongAll("meteorology");
  const int count = weather ? weather->ChildCount() : 0;
  if (count == 0) {
    Log("weather: the scene has no patches under \"meteorology\"");
    co_return;
  }
  if (app.meteorology_name.empty()) app.meteorology_name = "Rain";
  const std::string name = app.meteorology_name;
  const int first = E().RandomRange(0, count);
  ElementRef falling = app.ShowParticle("Particle_Meteorology_" + name, nullptr, 0, 0, 0, "", 0, 0);
  int shown = 0;
  // Capturing by reference works across the waits because these locals live in the routine's
  // frame.
  auto show_next = [&] {
    Element* parent = weather.Get();
    if (!parent || shown >= count) return;
    Element* patch = parent->Child((first + shown) % count);
    // Counted before the null test, so a missing patch is passed over and not tried again.
    ++shown;
    if (!patch) return;
    if (auto* sr = patch->Get<SpriteRenderer>()) sr->sprite = "meteorology/" + name;
    patch->SetActive(true);
    if (shown == 1 && app.Guide(GuideStep::kWelcome) == 1)
      if (auto* m = patch->Get<ManagementMeteorology>()) m->pointer_hand = HandBelow(app, patch->Position(), true);
  };
  // Rounds 0 to 9 show one patch and rounds 10 to 14 two, so at most 20 appear. The mute setting
  // is read again each round, so a change takes effect during the weather.
  for (int c = 0; c < 15; ++c) {
    while (Time().time_scale == 0) co_await EndOfFrame();
    co_await WaitRealtime(1);
    show_next();
    if (c > 9) show_next();
    if (Element* f = falling.Get())
      if (auto* sound = f->Get<AudioSource>()) sound->SetMute(Program().settings_sounds == 0);
  }
  if (app.Guide(GuideStep::kMeteorology) == 1 && app.Guide(GuideStep::kMeteorology2) == 0) {
    app.guide[GuideKey(GuideStep::kMeteorology2)] = 1;
    HideDialogue(app.panel_dialogue_meteorology.Get());
  }
}

}  // namespace timed_events
}  // namespace motos
