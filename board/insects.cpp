/*
 * Moves an insect along the stops of the scene's path and back, and turns a tap on it into mission
 * progress, particles and, for the reward insect, a pickup with a video offer. Start reads the
 * stops once; Update walks them by index, turns at final_point and calls Escape after returning to
 * stop 0. Escape and OnTap both remove the insect's pointer hand along with the insect.
 * ChooseTimedEvent stands apart: it maps a draw and two tutorial flags to an insect, a weather
 * name or both.
 */
#include "board/insects.h"

#include <algorithm>
#include <cctype>

#include "board/management_box.h"
#include "core/management_app.h"

namespace motos {

MOTOS_REGISTER(MovementInsects) {
  t.Field("reward", &MovementInsects::reward)
      .Field("amount", &MovementInsects::amount)
      .Field("speed", &MovementInsects::speed)
      .Field("pointer_hand", &MovementInsects::pointer_hand)
      .Field("targetPosition", &MovementInsects::targetPosition)
      .Field("target_point", &MovementInsects::target_point)
      .Field("final_point", &MovementInsects::final_point)
      .Field("move_left", &MovementInsects::move_left)
      .Field("reward_insect", &MovementInsects::reward_insect);
}

// With guide_meteorology at 0, draw 4 gives both "Mosquito" and "Rain"; at 1 with the second flag
// also set, it gives "Rain" alone. Any draw outside 1 to 5 gives a plain "Mosquito".
TimedEvent ChooseTimedEvent(int draw, int guide_meteorology, int guide_meteorology2) {
  TimedEvent ev;
  if (draw == 1) {
    ev.insect = "Avispa";
  } else if (draw == 2 || draw == 3) {
    ev.insect = "Abeja";
  } else if (draw == 4 || draw == 5) {
    // The weather's name stays even when the tutorial sends insects instead:
    // with no patch shown it slows nobody.
    ev.meteorology_name = draw == 4 ? "Rain" : "Snow";
    if (guide_meteorology == 0) ev.insect = "Mosquito";
  } else {
    ev.insect = "Mosquito";
  }
  // The weather tutorial waits for its first weather: rain, whatever the draw.
  if (guide_meteorology == 1 && guide_meteorology2 == 0) {
    ev.insect.clear();
    ev.meteorology_name = "Rain";
  }
  return ev;
}

std::string InsectGlowMaterial(const std::string& insect) {
  std::string lower = insect;
  // "Avispa" becomes "Materials/avispa_glow_material". The callback takes unsigned char because
  // tolower is undefined for negative char values.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return "Materials/" + lower + "_glow_material";
}

std::vector<Vec3> MovementInsects::Stops() {
  std::vector<Vec3> out;
  if (Element* road = E().FindAmongAll("RoadLine_Insects"))
    for (auto& c : road->children()) out.push_back(c->Position());
  return out;
}

void MovementInsects::Start() {
  if (!managementApp) managementApp = FindManagementApp();
  stops_ = Stops();
  // Two stops are the least the walk needs, as the insect starts on stop 0 and heads for stop 1.
  if (stops_.size() < 2) {
    Log("insects: the scene has no path \"RoadLine_Insects\"; the insect flies away");
    Escape();
    return;
  }
  // Keeps final_point a valid index other than the start. With 4 stops the default of 6 becomes 3,
  // and so does 0 or a negative value.
  if (final_point >= static_cast<int>(stops_.size()) || final_point < 1) {
    Log("insects: the path has " + std::to_string(stops_.size()) + " stops; the insect turns at the last");
    final_point = static_cast<int>(stops_.size()) - 1;
  }
  element()->SetPosition(stops_[0]);
  target_point = 1;
  targetPosition = stops_[1];
  if (auto* buzz = element()->Get<AudioSource>()) {
    buzz->Play();
    FollowSound();
  }
}

void MovementInsects::FollowSound() {
  if (auto* buzz = element()->Get<AudioSource>()) buzz->SetMute(Program().settings_sounds == 0);
}

void MovementInsects::Update() {
  // Repeats the length test of Start, so no index is used on a path that is too short.
  if (stops_.size() < 2 || element()->destroyed()) return;
  Vec3 pos = element()->Position();
  // An exact comparison works only because MoveTowards ends on the target itself instead of
  // stepping past it.
  if (pos == targetPosition) {
    // With final_point 3 the targets run 1, 2, 3, 2, 1, 0 and then the insect escapes. The two
    // ends are tested before the plain step, which would otherwise take the index outside stops_.
    // Here move_left being true means outward bound.
    if (target_point == final_point && move_left) {
      if (auto* sr = element()->Get<SpriteRenderer>()) sr->flip_x = true;
      move_left = false;
      target_point -= 1;
    } else if (target_point == 0 && !move_left) {
      Escape();
      return;
    } else {
      target_point += move_left ? 1 : -1;
    }
    targetPosition = stops_[static_cast<size_t>(target_point)];
    FollowSound();
  }
  pos = MoveTowards(pos, targetPosition, speed * static_cast<float>(Time().delta));
  element()->SetPosition(pos);
  if (Element* hand = pointer_hand.Get()) hand->SetPosition({pos.x, pos.y - 0.3f, 0});
}

void MovementInsects::Escape() {
  // The app may be missing; the insect is then removed without touching the swarm's state.
  if (managementApp) {
    auto& list = managementApp->insects;
    list.erase(std::remove(list.begin(), list.end(), static_cast<int>(element()->id())), list.end());
    // One insect home is enough: this swarm brings no reward insect.
    managementApp->insect_reward = false;
  }
  if (Element* hand = pointer_hand.Get()) E().Destroy(hand);
  E().Destroy(element());
}

void MovementInsects::OnTap() {
  // Ignores an insect that is already marked destroyed, so one insect cannot be counted twice.
  if (ManagementApp::CheckTouchOnUI() || element()->destroyed()) return;
  if (!managementApp) managementApp = FindManagementApp();
  ManagementApp* app = managementApp;
  if (!app) return;
  // Only an ordinary insect takes itself out of the swarm list here; the reward insect leaves a
  // pickup and an offer instead.
  if (!reward_insect) {
    auto& list = app->insects;
    list.erase(std::remove(list.begin(), list.end(), static_cast<int>(element()->id())), list.end());
    app->insect_killed = true;
    app->ShowParticle("Particle_Insects_Death_Small", element(), 0, 0, 0, "", 0, 0);
  } else {
    if (Element* up = E().Instantiate("Icons/Turbo2Up")) {
      up->SetPosition(element()->Position());
      // The first offer's pickup hurries at once; the offer marks itself shown.
      if (!app->first_offer_shown)
        if (Element* hurry = up->FindChild("Turbo2Up_Hurry")) hurry->SetActive(true);
    }
    PrepareOffer();
    app->insect_killed = true;
    // Shown before Destroy below, since the particle call is given the insect's element.
    app->ShowParticle("Particle_Insects_Death_Big", element(), 0, 0, 0, "", 0, 0);
  }
  app->mission_smash += 1;
  app->SetFlagAlert();
  app->smashed_insects += 1;
  app->DelayPointer();
  if (Element* hand = pointer_hand.Get()) E().Destroy(hand);
  E().Destroy(element());
}

// Relies on managementApp being set, which OnTap has checked before calling.
void MovementInsects::PrepareOffer() {
  Element* panel = E().FindAmongAll("Panel_Video");
  const GameState& s = *managementApp;
  VideoOffer offer;
  if (reward == "money") {
    // The offer is worked out from twice the price stored for the current money_box model, so a
    // price of 150 goes in as 300. A model without a stored price goes in as 0.
    float price = ValueOr(s.moto_price, s.money_box + "Price", 0.f);
    std::string letter = ValueOr(s.moto_letter, s.money_box + "Letter", std::string());
    ManagementBox::Offer o = ManagementBox::MoneyBoxOffer(price * 2, letter);
    offer.amount = o.amount;
    offer.letter = o.letter;
  } else {
    offer.amount = amount;
  }
  offer.reward = reward;
  offer.without_video = false;
  if (!managementApp->hooks.OfferVideo(panel, offer))
    Log("insects: no video offer \"Panel_Video\" in the scene; the pickup gives turbo only");
}

}  // namespace motos
