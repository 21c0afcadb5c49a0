// The insect and weather timer's events: a swarm with its watcher and reward
// insect, or the weather with its patches.
#include <cmath>

#include "board/insects.h"
#include "board/meteorology.h"
#include "core/management_app.h"

namespace motos {

namespace {

// Multiplied into the template's own scale, so a swarm insect has two thirds of its template's
// size. The reward insect is not scaled down in CheckInsects and so looks one and a half times as
// large.
constexpr float kSwarmScale = 1 / 1.5f;
constexpr float kRewardSpeedFactor = 4;
constexpr double kSwarmSpacing = 0.5;

// A pointer hand at 0.3 below a point, three quarters of its size; blinking in
// place when `blink`, otherwise it only stands there (its owner moves it).
Element* HandBelow(ManagementApp* app, Vec3 at, bool blink) {
  Vec3 p{at.x, at.y - 0.3f, 0};
  Element* hand = blink ? app->NewPointer("static", p, p) : E().Instantiate("Icons/PointerHand");
  if (!hand) return nullptr;
  hand->SetPosition(p);
  hand->SetLocalScale(hand->local_scale() * 0.75f);
  return hand;
}

// The parent is the layer the bubbles share. A bubble that is not on screen returns before
// touching it, since switching the layer off would take another open bubble with it.
void HideDialogue(Element* dialogue) {
  if (!dialogue || !dialogue->ActiveInHierarchy()) return;
  dialogue->SetActive(false);
  if (dialogue->parent()) dialogue->parent()->SetActive(false);
}

}  // namespace

void ManagementApp::StartTimedEvent(int draw) {
  TimedEvent ev = ChooseTimedEvent(draw, Guide(GuideStep::kMeteorology), Guide(GuideStep::kMeteorology2));
  meteorology_name = ev.meteorology_name;
  // An empty insect name means weather. The weather's name was stored just above because
  // CreateMeteorology takes no parameter and reads it from the app.
  if (ev.insect.empty()) {
    Log("event: weather " + meteorology_name);
    StartRoutine(CreateMeteorology());
    return;
  }
  Log("event: a swarm of " + ev.insect);
  insect_reward = true;
  insects.clear();
  StartRoutine(CreateInsects(ev.insect));
  StartRoutine(CheckInsects(ev.insect));
}

Routine ManagementApp::CreateInsects(std::string name) {
  // The list can be empty between two spawns when the player is quick. This flag keeps
  // CheckInsects from taking that for the end of the swarm.
  creating_insects = true;
  // Real-time waits run on through a pause, so each round first holds while time_scale is 0.
  for (int x = 0; x < insects_amount; ++x) {
    while (Time().time_scale == 0) co_await EndOfFrame();
    Element* insect = E().Instantiate("Insects/" + name);
    if (!insect) {
      Log("insects: no template \"Insects/" + name + "\"; no swarm");
      break;
    }
    insect->SetLocalScale(insect->local_scale() * kSwarmScale);
    insects.push_back(static_cast<int>(insect->id()));
    // The first insect of a swarm carries a hand until the player has smashed one.
    if (x == 0 && !insect_killed && Guide(GuideStep::kWelcome) == 1)
      if (auto* mv = insect->Get<MovementInsects>())
        mv->pointer_hand = HandBelow(this, insect->Position(), Guide(GuideStep::kInsects2) == 1);
    co_await WaitRealtime(kSwarmSpacing);
  }
  creating_insects = false;
  insect_killed = false;
}

Routine ManagementApp::CheckInsects(std::string name) {
  co_await WaitRealtime(1);
  while (!insects.empty() || creating_insects) co_await WaitRealtime(0.5);
  if (Guide(GuideStep::kInsects2) == 0 && Guide(GuideStep::kWelcome) == 1) {
    guide[GuideKey(GuideStep::kInsects2)] = 1;
    HideDialogue(panel_dialogue_insects.Get());
  }
  if (!insect_reward) co_return;
  // The reward insect is not entered in the insects list, so no routine here waits for it to be
  // smashed.
  Element* insect = E().Instantiate("Insects/" + name);
  if (!insect) co_return;
  if (auto* mv = insect->Get<MovementInsects>()) {
    mv->speed *= kRewardSpeedFactor;
    mv->reward_insect = true;
  }
  if (auto* picture = insect->Get<SpriteRenderer>()) picture->material = InsectGlowMaterial(name);
}

Routine ManagementApp::CreateMeteorology() {
  ElementRef weather = E().FindAmongAll("meteorology");
  const int count = weather ? weather->ChildCount() : 0;
  // Leaving here also keeps show_next from taking a remainder by zero.
  if (count == 0) {
    Log("weather: the scene has no patches under \"meteorology\"");
    co_return;
  }
  if (meteorology_name.empty()) meteorology_name = "Rain";
  // A copy, so the patches keep one look even if meteorology_name changes while this routine is
  // waiting.
  const std::string name = meteorology_name;
  const int first = E().RandomRange(0, count);
  ElementRef falling = ShowParticle("Particle_Meteorology_" + name, nullptr, 0, 0, 0, "", 0, 0);
  int shown = 0;
  // Walks the patches from a random start and wraps around: with 6 patches and first = 4 the order
  // is 4, 5, 0, 1, 2, 3.
  auto show_next = [&] {
    Element* parent = weather.Get();
    if (!parent || shown >= count) return;
    Element* patch = parent->Child((first + shown) % count);
    ++shown;
    if (!patch) return;
    if (auto* sr = patch->Get<SpriteRenderer>()) sr->sprite = "meteorology/" + name;
    patch->SetActive(true);
    if (shown == 1 && Guide(GuideStep::kWelcome) == 1)
      if (auto* m = patch->Get<ManagementMeteorology>()) m->pointer_hand = HandBelow(this, patch->Position(), true);
  };
  // Rounds 0 to 9 show one patch each and rounds 10 to 14 two, so 20 at most; with fewer patches
  // the later calls do nothing.
  for (int c = 0; c < 15; ++c) {
    while (Time().time_scale == 0) co_await EndOfFrame();
    co_await WaitRealtime(1);
    show_next();
    if (c > 9) show_next();
    // Set again each round, so a change of the sound setting is heard while the weather lasts.
    if (Element* f = falling.Get())
      if (auto* sound = f->Get<AudioSource>()) sound->SetMute(Program().settings_sounds == 0);
  }
  if (Guide(GuideStep::kMeteorology) == 1 && Guide(GuideStep::kMeteorology2) == 0) {
    guide[GuideKey(GuideStep::kMeteorology2)] = 1;
    HideDialogue(panel_dialogue_meteorology.Get());
  }
}

}  // namespace motos
