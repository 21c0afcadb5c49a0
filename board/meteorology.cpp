/*
 * Carries a weather patch from its showing to its end, and moves the drops that fall over the
 * scene. Enabling a patch starts LifeCycle, which waits, puts up a hand and, if no tap comes,
 * hands over to DelayDeactivate; a tap pays and starts DelayDeactivate itself. A waiting LifeCycle
 * learns from shown_ and isClickable that its showing is over. FallingWeather works apart from
 * this: Start makes a fixed set of drops, and Update sends them back to the top until the duration
 * has passed.
 */
#include "board/meteorology.h"

#include <algorithm>
#include <cmath>

#include "board/inventory.h"
#include "core/management_app.h"
#include "platform/physics.h"

namespace motos {

MOTOS_REGISTER(ManagementMeteorology) {
  t.Field("isClickable", &ManagementMeteorology::isClickable)
      .Field("pointer_hand", &ManagementMeteorology::pointer_hand);
}

MOTOS_REGISTER(FallingWeather) {
  t.Field("sprite", &FallingWeather::sprite)
      .Field("count", &FallingWeather::count)
      .Field("duration", &FallingWeather::duration)
      .Field("fall_speed", &FallingWeather::fall_speed)
      .Field("drift", &FallingWeather::drift)
      .Field("sway", &FallingWeather::sway)
      .Field("size", &FallingWeather::size)
      .Field("color", &FallingWeather::color)
      .Field("order", &FallingWeather::order);
}

// ----------------------------------------------------------------- patch --

void ManagementMeteorology::Find() {
  if (!managementApp) managementApp = FindManagementApp();
  if (!inventory) inventory = FindInventory();
}

void ManagementMeteorology::OnEnable() {
  Find();
  ++shown_;
  StartRoutine(LifeCycle());
}

void ManagementMeteorology::OnDisable() {
  // Hiding counts too, so a LifeCycle still waiting from showing 1 finds 2 and ends, even if the
  // patch is not shown again.
  ++shown_;
  DropHand();
}

void ManagementMeteorology::DropHand() {
  if (Element* h = pointer_hand.Get()) E().Destroy(h);
  pointer_hand = ElementRef();
}

Routine ManagementMeteorology::LifeCycle() {
  const int showing = shown_;
  isClickable = true;
  co_await WaitRealtime(kHintAfter);
  if (showing != shown_ || !isClickable) co_return;
  Vec3 at = element()->Position();
  // An older hand goes first: overwriting pointer_hand would lose the reference needed to destroy
  // it.
  DropHand();
  if (Element* hand = managementApp ? managementApp->NewPointer("static", {at.x, at.y - 0.3f, 0}, {at.x, at.y - 0.3f, 0}) : nullptr) {
    hand->SetLocalScale({0.75f, 0.75f});
    pointer_hand = hand;
  }
  co_await WaitRealtime(kGoneAfter);
  if (showing != shown_ || !isClickable) co_return;
  StartRoutine(DelayDeactivate());
}

Routine ManagementMeteorology::DelayDeactivate() {
  Element* splash = element()->FindChild("meteorology_splash");
  // Without a splash or an animator the loop ends at once and the patch is hidden without a wait.
  for (;;) {
    auto* anim = splash ? splash->Get<Animator>() : nullptr;
    if (!anim || !anim->Playing()) break;
    co_await NextFrame();
  }
  if (splash) splash->SetActive(false);
  DropHand();
  element()->SetActive(false);
  isClickable = true;
}

void ManagementMeteorology::OnTap() {
  if (!isClickable) return;
  // Cleared before paying, so a second tap during the splash earns nothing and LifeCycle stops at
  // its next check.
  isClickable = false;
  Find();
  if (managementApp) {
    const GameState& s = *managementApp;
    auto letter = s.moto_letter.find(s.video_moto + "Letter");
    if (letter != s.moto_letter.end()) {
      float price = ValueOr(s.moto_price, s.video_moto + "Price", 0.f);
      if (inventory)
        inventory->AccumulateMoney(letter->second, price, IncomeSource::kWeather);
      else
        Log("weather: no board to pay the cleared patch into");
    }
  }
  if (Element* splash = element()->FindChild("meteorology_splash")) {
    splash->SetActive(true);
    // The animation is rewound and enabled before DelayDeactivate starts, because that routine
    // hides the patch as soon as it finds the animator not playing.
    if (auto* anim = splash->Get<Animator>()) {
      anim->phase = 0;
      anim->SetEnabled(true);
    }
    if (Program().settings_sounds == 1)
      if (auto* sound = splash->Get<AudioSource>()) sound->Play();
  }
  DropHand();
  StartRoutine(DelayDeactivate());
  if (managementApp) managementApp->DelayPointer();
}

// --------------------------------------------------------------- falling --

void FallingWeather::Start() {
  float aspect = static_cast<float>(E().screen_w()) / static_cast<float>(std::max(1, E().screen_h()));
  // A 1080 by 1920 screen gives 5 * 0.5625 + 0.5 = 3.3125 units to either side.
  half_w_ = 5.f * aspect + 0.5f;
  drops_.resize(static_cast<size_t>(std::max(0, count)));
  for (auto& d : drops_) {
    auto e = std::make_unique<Element>("drop");
    auto* sr = e->Add<SpriteRenderer>();
    sr->sprite = sprite;
    sr->color = color;
    sr->size = {size, size};
    sr->order = order;
    e->layer = kIgnoreRaycastLayer;
    d.e = E().Adopt(std::move(e), element());
    d.phase = E().RandomFloat(0, 6.2831853f);
    d.speed = fall_speed * E().RandomFloat(0.75f, 1.25f);
    Place(d, true);
  }
}

void FallingWeather::Place(Drop& d, bool anywhere) {
  Element* e = d.e.Get();
  if (!e) return;
  // Up to one unit of extra height keeps returning drops from coming in as a row.
  float y = anywhere ? E().RandomFloat(bottom_, top_) : top_ + E().RandomFloat(0, 1);
  e->SetPosition({E().RandomFloat(-half_w_, half_w_), y, 0});
}

void FallingWeather::Update() {
  float dt = static_cast<float>(Time().unscaled_delta);
  age_ += dt;
  bool falling = age_ < duration;
  bool any = false;
  for (auto& d : drops_) {
    Element* e = d.e.Get();
    if (!e) continue;
    Vec3 p = e->Position();
    d.phase += dt * 2.f;
    // The phase gains 2 radians a second, so this cosine term adds up to a sine swing of about
    // `sway` to either side of the drift.
    float dx = drift * dt + (sway != 0 ? std::cos(d.phase) * sway * dt * 2.f : 0);
    p = {p.x + dx, p.y - d.speed * dt, 0};
    if (p.y < bottom_) {
      if (falling) {
        e->SetPosition(p);
        Place(d, false);
        any = true;
        continue;
      }
      // The weather is over: this drop has fallen out of the scene.
      E().Destroy(e);
      d.e = ElementRef();
      continue;
    }
    // A drop leaving at one side comes back at the other with its overshoot kept: with half_w_
    // 3.2, x = -3.3 becomes 3.1.
    if (p.x < -half_w_) p.x += 2 * half_w_;
    if (p.x > half_w_) p.x -= 2 * half_w_;
    e->SetPosition(p);
    any = true;
  }
  if (!falling) {
    // The sound fades with the last drops.
    if (auto* a = element()->Get<AudioSource>()) a->volume = std::max(0.f, a->volume - dt * 0.5f);
    // The element goes in the first pass that leaves no drop; with a count of 0 that is right
    // after the duration.
    if (!any) E().Destroy(element());
  }
}

}  // namespace motos
