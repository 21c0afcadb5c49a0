/*
 * Raises a rider's speed for a fixed time by changing Movement::speed, then puts it back. Start
 * and OnTap both run SprintSpeed; while `speed` is not 0 a sprint is on and taps are refused. The
 * hand that asks for a tap is kept in Movement::pointer_hand: the end of a sprint puts it up, and
 * an accepted tap or OnDisable removes it.
 */
#include "board/sprint.h"

#include "board/management_moto.h"
#include "board/movement.h"
#include "core/management_app.h"
#include "platform/particles.h"

namespace motos {

MOTOS_REGISTER(Sprint) { t.Field("speed", &Sprint::speed); }

Movement* Sprint::Ride() const { return element()->Get<Movement>(); }

void Sprint::Start() {
  if (!managementApp) managementApp = FindManagementApp();
  StartRoutine(SprintSpeed());
}

void Sprint::OnTap() {
  // A sprint begun during another would take the raised speed as its base: 1 becomes 1.5, then
  // 2.25.
  if (E().CheckTouchOnUI() || speed != 0) return;
  if (auto* rec = element()->Get<ManagementMoto>(); rec && rec->meteorology_effect) return;
  if (!managementApp) managementApp = FindManagementApp();
  StartRoutine(SprintSpeed());
  if (!managementApp) return;
  managementApp->sprints_done += 1;
  managementApp->DelayPointer();
  if (Movement* ride = Ride())
    if (Element* hand = ride->pointer_hand.Get()) {
      E().Destroy(hand);
      ride->pointer_hand = ElementRef();
    }
  // Marks the guide step as done, which also keeps SprintSpeed from putting up another hand.
  if (managementApp->Guide(GuideStep::kSprint2) == 0) {
    managementApp->guide[GuideKey(GuideStep::kSprint2)] = 1;
    if (Element* d = E().Find("Panel_Dialogue_Sprint")) {
      d->SetActive(false);
      if (d->parent()) d->parent()->SetActive(false);
    }
  }
}

Routine Sprint::SprintSpeed() {
  Movement* ride = Ride();
  if (!ride) co_return;
  bool turbo = managementApp && managementApp->turbo_factor != 1;
  speed = ride->speed;
  ride->speed = speed * kFactor;
  if (Program().settings_sounds == 1)
    if (auto* sound = element()->Get<AudioSource>()) sound->Play();
  if (auto* ps = element()->Get<ParticleSystem>()) ps->Play();
  if (auto* a = element()->Get<Animator>()) a->speed = turbo ? kSprintAnimationTurbo : kSprintAnimation;
  co_await WaitRealtime(kSeconds);
  // Read again, because a turbo may have begun or ended during the wait.
  turbo = managementApp && managementApp->turbo_factor != 1;
  // Restored before `speed` is cleared; the other way round the rider would be left at 0.
  ride->speed = speed;
  speed = 0;
  if (auto* a = element()->Get<Animator>()) a->speed = turbo ? kRideAnimationTurbo : kRideAnimation;
  // Until the first sprint tap, the rider carries a hand that asks for one.
  if (managementApp && managementApp->Guide(GuideStep::kSprint2) == 0 && managementApp->Guide(GuideStep::kMenu) == 0 &&
      managementApp->Guide(GuideStep::kWelcome) == 1 && !ride->pointer_hand) {
    Vec3 at = element()->Position();
    ride->pointer_hand = managementApp->NewPointer("static", at, at);
  }
}

void Sprint::OnDisable() {
  // The hand goes with its rider.
  if (!Engine::Exists()) return;
  if (Movement* ride = Ride())
    if (Element* hand = ride->pointer_hand.Get()) {
      E().Destroy(hand);
      ride->pointer_hand = ElementRef();
    }
}

}  // namespace motos
