/*
 * Drives a riding copy round a closed path and handles what it meets there. StartRiding clones a
 * board moto and BeginRiding switches the clone's Movement on; Start then places it, from the
 * saved slot or at the start of the track. Update steps towards targetPosition, picks the next
 * waypoint on arrival, turns the copy, stores its place and then tests the end line and the
 * weather at the new position. Collider pointers are kept between frames and found again when
 * Element::TreeVersion() changes; the list of weather patches is shared by the riders.
 */
#include "board/movement.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "board/drag_drop.h"
#include "board/inventory.h"
#include "board/management_moto.h"
#include "board/sprint.h"
#include "core/management_app.h"
#include "platform/controls.h"
#include "platform/physics.h"

namespace motos {

MOTOS_REGISTER(Movement) {
  t.Field("end_line", &Movement::end_line)
      .Field("in_line_up", &Movement::in_line_up)
      .Field("speed", &Movement::speed)
      .Field("pointer_hand", &Movement::pointer_hand)
      .Field("targetPosition", &Movement::targetPosition)
      .Field("percentagePosition", &Movement::percentagePosition)
      .Field("on_start", &Movement::on_start)
      .Field("next_set_position", &Movement::next_set_position);
}

namespace {

constexpr float kRadToDeg = 57.29577951308232f;
constexpr float kFirstLapFraction = 0.1f;
constexpr float kFractionStep = 0.03f;
constexpr float kLastFraction = 0.95f;
constexpr float kWeatherSpeed = 0.5f;

// Degrees from a to b, in (-180, 180].
float DeltaAngle(float a, float b) {
  // Within a turn either way fmod gives its argument back (it is exact), so
  // the call is only needed beyond.
  float d = b - a;
  if (!(std::fabs(d) < 360.f)) d = std::fmod(d, 360.f);
  // From 10 to 350 degrees d is 340 and becomes -20; exactly -180 becomes 180, so a half turn has
  // one value.
  if (d > 180.f) d -= 360.f;
  if (d <= -180.f) d += 360.f;
  return d;
}

float Normalized(float degrees) { return DeltaAngle(0.f, degrees); }

// The live weather patches under one parent, in the tree's order: one list
// for every rider, made again when the tree changes.
struct LivePatch {
  // The id outlives the patch and can be stored as a reference; the collider pointer holds only
  // for the tree version the list was made from.
  uint64_t id;
  BoxCollider* collider;
};
struct LivePatchList {
  uint64_t tree = ~uint64_t{0};
  uint64_t parent = 0;
  std::vector<LivePatch> live;
};
LivePatchList g_patches;

// The returned list is overwritten when a later call sees another tree version or parent, so use
// it at once and don't keep it. A null parent gives an empty list.
const std::vector<LivePatch>& LivePatches(const Element* weather) {
  const uint64_t parent = weather ? weather->id() : 0;
  if (g_patches.tree != Element::TreeVersion() || g_patches.parent != parent) {
    g_patches.tree = Element::TreeVersion();
    g_patches.parent = parent;
    g_patches.live.clear();
    if (weather)
      for (auto& patch : weather->children())
        if (BoxCollider* c = patch->Get<BoxCollider>(); c && c->IsLive()) g_patches.live.push_back({patch->id(), c});
  }
  return g_patches.live;
}

void SetWeatherLook(Element* moto, bool in_weather) {
  if (auto* anim = moto->Get<Animator>()) {
    anim->SetBool("root_motion", !in_weather);
    anim->SetBool("meteorology", in_weather);
  }
}

}  // namespace

bool Movement::OnStraight(float f) {
  return (f >= 0.f && f <= 0.13f) || (f >= 0.35f && f <= 0.63f) || (f >= 0.84f && f <= 0.99f);
}

// A copy right of the origin gets -90 degrees, above it 0, left of it 90 and below it 180. This
// fits the road only where it bends round the origin.
float Movement::CurveHeading(Vec3 p) { return Normalized(std::atan2(p.y, p.x) * kRadToDeg - 90.f); }

// From 0.1 the steps run up to 0.94 and 0.97, and then back to 0, so a fraction never grows past
// 1.
float Movement::NextFraction(float f) { return f >= kLastFraction ? 0.f : f + kFractionStep; }

BezierPath Movement::TrackPath() {
  Element* road = E().FindAmongAll("RoadLine2");
  if (!road) return {};
  std::vector<Vec3> anchors;
  for (auto& c : road->children()) anchors.push_back(c->Position());
  return BezierPath(std::move(anchors), true);
}

void Movement::BeginRiding(Element* copy, bool on_start, float animation_speed) {
  if (!copy) return;
  if (auto* m = copy->Get<Movement>()) {
    // Set before the component is enabled, because Start chooses between the saved place and a
    // fresh lap by this flag.
    m->on_start = on_start;
    m->SetEnabled(true);
  }
  // The copy is not dragged: its touches only sprint it.
  for (DragDrop* drag : copy->GetAll<DragDrop>()) drag->SetEnabled(false);
  if (!copy->Get<Sprint>()) copy->Add<Sprint>();
  if (auto* anim = copy->Get<Animator>()) {
    anim->speed = animation_speed;
    anim->loop = true;
    anim->SetEnabled(true);
  }
  // The bike turns with the track; its number disc stays upright beside it,
  // so a "3" never reads as an "E".
  auto* mm = copy->Get<ManagementMoto>();
  auto* body = copy->Get<SpriteRenderer>();
  // The picture is swapped once: afterwards the sprite is the "ride" one and a Badge child exists,
  // so a second call leaves both alone. A moto showing another picture is left as it is.
  if (mm && body && body->sprite == "motos/" + mm->real_name && !copy->FindChild("Badge")) {
    body->sprite = "motos/ride/" + mm->real_name;
    // The disc's place and size in the bike's 128-pixel picture: centre (20, 20), 40 across.
    auto badge = std::make_unique<Element>("Badge");
    auto* disc = badge->Add<SpriteRenderer>();
    disc->sprite = "motos/badge/" + mm->real_name;
    disc->size = {body->size.x * 40.f / 128.f, body->size.y * 40.f / 128.f};
    disc->order = body->order + 2;
    disc->material = body->material;
    // Picture rows count downwards and world y upwards, hence the swapped order in y. A body 1.28
    // wide and high puts the disc at (-0.44, 0.44).
    badge->Add<KeepUpright>()->offset = {body->size.x * (20.f - 64.f) / 128.f, body->size.y * (64.f - 20.f) / 128.f};
    badge->layer = kIgnoreRaycastLayer;
    E().Adopt(std::move(badge), copy);
  }
}

Element* Movement::StartRiding(Element* board_moto, bool on_start, float animation_speed) {
  if (!board_moto) return nullptr;
  Element* copy = E().Clone(board_moto);
  if (!copy) return nullptr;
  BeginRiding(copy, on_start, animation_speed);
  return copy;
}

// A failed search stores null, so Record() searches again at its next call.
ManagementMoto* Movement::FindRecord() const {
  record_ = element()->Get<ManagementMoto>();
  return record_;
}

void Movement::Start() {
  roadLinePath2 = TrackPath();
  if (!end_line) end_line = E().Find("end_line");
  if (!managementApp) managementApp = FindManagementApp();
  if (!inventory) inventory = FindInventory();
  meteorology = E().FindAmongAll("meteorology");
  // Comes after end_line is found, since FollowTree takes the line's collider from it.
  FollowTree();
  if (roadLinePath2.empty()) {
    Log("movement: the scene has no track \"RoadLine2\"; the moto stays where it is");
    return;
  }
  ManagementMoto* rec = Record();
  // Resuming needs the flag, the game state and a record for the slot number; if one is missing,
  // the copy begins a fresh lap.
  if (on_start && managementApp && rec) {
    int n = rec->slot_occupied;
    GameState& s = *managementApp;
    percentagePosition = ValueOr(s.slot_moto_percentage, SlotKey(n, "MotoPercentage"), 0.f);
    element()->SetPosition({ValueOr(s.slot_moto_position_x, SlotKey(n, "MotoPositionX"), 0.f),
                            ValueOr(s.slot_moto_position_y, SlotKey(n, "MotoPositionY"), 0.f), 0});
    targetPosition = {ValueOr(s.slot_moto_target_position_x, SlotKey(n, "MotoTargetPositionX"), 0.f),
                      ValueOr(s.slot_moto_target_position_y, SlotKey(n, "MotoTargetPositionY"), 0.f), 0};
    element()->SetLocalRotation(CurveHeading(element()->Position()));
  } else {
    // The first target of a fresh lap is 0.1, so the copy heads straight there from point 0.
    percentagePosition = kFirstLapFraction;
    element()->SetPosition(roadLinePath2.PointAt(0));
    targetPosition = roadLinePath2.PointAt(percentagePosition);
  }
}

void Movement::Update() {
  if (roadLinePath2.empty() || !managementApp) return;
  ManagementMoto* rec = Record();
  // In a patch the fixed speed replaces the whole product, so neither a sprint nor a turbo helps:
  // 1.5 * 2 would give 3, but the copy still goes 0.5.
  const float v = rec && rec->meteorology_effect
                      ? kWeatherSpeed
                      : speed * managementApp->turbo_factor * managementApp->velocity_factor;
  Vec3 pos = element()->Position();
  // The exact comparison relies on MoveTowards returning the target itself on arrival. What is
  // left of that frame's step is not carried on to the next waypoint.
  if (pos == targetPosition) {
    percentagePosition = NextFraction(percentagePosition);
    targetPosition = roadLinePath2.PointAt(percentagePosition);
  }
  pos = MoveTowards(pos, targetPosition, v * static_cast<float>(Time().delta));
  element()->SetPosition(pos);
  // On arrival the difference to the target is too small to give a direction, so the heading
  // stays.
  if (Distance(pos, targetPosition) >= 1e-5f) Turn(pos);
  if (Time().time > next_set_position) StorePlace(pos);
  CheckEndLine();
  // A patch still held keeps the check running after the weather's name is cleared; without that
  // the copy would stay slow.
  if (stay_meteorology_collider.id() != 0 || !managementApp->meteorology_name.empty()) CheckWeather();
  if (Element* hand = pointer_hand.Get()) hand->SetPosition(element()->Position());
}

void Movement::Turn(Vec3 pos) {
  if (!OnStraight(percentagePosition)) {
    element()->SetLocalRotation(CurveHeading(pos));
    return;
  }
  // Along a straight the copy points along the road, either way round,
  // whichever is the smaller turn from where it points now.
  float ahead = std::atan2(targetPosition.y - pos.y, targetPosition.x - pos.x) * kRadToDeg;
  float behind = ahead + 180.f;
  float now = element()->local_rotation();
  // With the copy at 90 and the road ahead at -90, `behind` is 90 and wins, so the picture does
  // not flip over. A tie goes to `ahead`.
  float pick = std::fabs(DeltaAngle(now, ahead)) <= std::fabs(DeltaAngle(now, behind)) ? ahead : behind;
  element()->SetLocalRotation(Normalized(pick));
}

void Movement::StorePlace(Vec3 pos) {
  // Moves on by one and not to the present time, so a copy that starts late stores its place on
  // successive frames until it has caught up. It also moves on without a record.
  next_set_position += 1;
  ManagementMoto* rec = Record();
  if (!rec) return;
  const int n = rec->slot_occupied;
  GameState& s = *managementApp;
  if (place_.state != &s || place_.slot != n || !place_.x) {
    place_.state = &s;
    place_.slot = n;
    // Indexing creates a missing entry, so the pointer has a value to write to even on a slot's
    // first save.
    place_.x = &s.slot_moto_position_x[SlotKey(n, "MotoPositionX")];
    place_.y = &s.slot_moto_position_y[SlotKey(n, "MotoPositionY")];
    place_.target_x = &s.slot_moto_target_position_x[SlotKey(n, "MotoTargetPositionX")];
    place_.target_y = &s.slot_moto_target_position_y[SlotKey(n, "MotoTargetPositionY")];
    place_.fraction = &s.slot_moto_percentage[SlotKey(n, "MotoPercentage")];
  }
  *place_.x = pos.x;
  *place_.y = pos.y;
  *place_.target_x = targetPosition.x;
  *place_.target_y = targetPosition.y;
  *place_.fraction = percentagePosition;
}

void Movement::FollowTree() {
  tree_seen_ = Element::TreeVersion();
  moto_collider = element()->Get<BoxCollider>();
  Element* line = end_line.Get();
  end_line_collider = line ? line->Get<BoxCollider>() : nullptr;
  own_live_ = moto_collider && moto_collider->IsLive();
  // Includes own_live_, so CheckEndLine can test this one flag before it reads both colliders.
  line_live_ = own_live_ && end_line_collider && end_line_collider->IsLive();
  Element* patch = stay_meteorology_collider.Get();
  BoxCollider* c = patch ? patch->Get<BoxCollider>() : nullptr;
  // A patch that is gone or hidden leaves null here, which CheckWeather takes as having left it.
  stay_live_ = c && c->IsLive() ? c : nullptr;
}

void Movement::CheckEndLine() {
  Follow();
  if (line_live_ && moto_collider->WorldRect().Overlaps(end_line_collider->WorldRect())) {
    // From the default -1, the first touch of the line pays nothing and sets 1; leaving sets 0,
    // and the next entry pays.
    if (in_line_up == 0) PayLap();
    in_line_up = 1;
  } else if (in_line_up == 1) {
    in_line_up = 0;
  }
}

void Movement::PayLap() {
  ManagementMoto* rec = Record();
  if (!rec) return;
  if (Program().settings_sounds == 1)
    if (Element* line = end_line.Get())
      if (auto* sound = line->Get<AudioSource>()) {
        // Stopping first makes the sound begin anew when laps follow closely.
        if (sound->IsPlaying()) sound->Stop();
        sound->Play();
      }
  float amount = rec->revenue_amount * managementApp->earning_factor;
  if (inventory) inventory->AccumulateMoney(rec->revenue_letter, amount, IncomeSource::kLaps);
  // The money is already paid here, so a missing particle costs the player nothing. The coins are
  // moved to the rider before they are passed to the popup.
  Element* coins = managementApp->ShowParticle("Particle_Money_EndLine", nullptr, 0, 0, 0, "", 0, 0);
  if (coins) coins->SetPosition(element()->Position());
  // Three decimals, halves to even (the default rounding mode).
  float shown = static_cast<float>(std::nearbyint(static_cast<double>(amount) * 1000.0) / 1000.0);
  managementApp->ShowParticle("Popup_Text_Money", coins, 0, 0, shown, rec->revenue_letter, 0, 0);
}

void Movement::CheckWeather() {
  ManagementMoto* rec = Record();
  if (!rec) return;
  Follow();
  // Tests the id and not Get(), so that a removed patch still reaches the leaving steps below
  // instead of looking like no patch at all.
  if (stay_meteorology_collider.id() == 0) {
    if (managementApp->meteorology_name.empty() || !own_live_) return;
    const Rect own = moto_collider->WorldRect();
    for (const LivePatch& patch : LivePatches(meteorology.Get())) {
      if (!own.Overlaps(patch.collider->WorldRect())) continue;
      rec->meteorology_effect = true;
      SetWeatherLook(element(), true);
      stay_meteorology_collider = Element::ById(patch.id);
      // Set by hand, since FollowTree runs again only when the tree changes and the next check
      // needs the collider.
      stay_live_ = patch.collider;
      return;
    }
    return;
  }
  // A patch that was hidden or removed counts as left, and so does every
  // patch once the weather is over: a copy is never left crawling.
  if (stay_live_ && own_live_ && !managementApp->meteorology_name.empty() &&
      moto_collider->WorldRect().Overlaps(stay_live_->WorldRect()))
    return;
  rec->meteorology_effect = false;
  SetWeatherLook(element(), false);
  // On a straight, Turn keeps to the side nearest the present heading, so the heading set here
  // decides which way round the copy points next.
  element()->SetLocalRotation(CurveHeading(element()->Position()));
  stay_meteorology_collider = ElementRef();
  stay_live_ = nullptr;
}

}  // namespace motos
