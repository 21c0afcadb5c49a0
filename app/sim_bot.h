// A player bot for the balancing simulator. It plays the running game only
// through a player's touches: taps on shown controls (as an --input file's
// "tap NAME" does), and finger presses, moves and releases on world points
// (taps on boxes, insects and weather, drags of motos). It reads the game's
// state to choose, and never writes it.
//
//   SimBot bot(engine, BotHabits::For("active"));
//   while (...) { bot.Step(); engine.Frame(1.0 / 60); }
#pragma once
#include <deque>
#include <unordered_map>
#include <string>
#include <vector>

#include "platform/component_kinds.h"
#include "platform/engine.h"
#include "shop/moto_shop.h"
#include "shop/wheels.h"

namespace motos {

class Element;
class ManagementBox;
class ManagementMeteorology;
class MovementInsects;
class TurboUp;
class Sprint;
class LetterMoney;
class Inventory;
class ManagementApp;
struct Item;

// How a kind of player plays and comes back.
// The base-10 exponent of an amount: 1.5 K is 3.18; nothing is -1.
double MoneyLog10(const LetterMoney& m);

struct BotHabits {
  std::string style;        // "active", "casual" or "idle"
  double visit_minutes;     // one stay in the game; < 0: never leaves
  double away_minutes;      // away between two stays
  double think_secs;        // between two looks at the screen when nothing was done
  double reaction_secs;     // after a touch, before the next
  double shop_every_secs;   // how often the shop is looked through
  bool watches_videos;      // takes offers paid with a rewarded video
  double video_gap_secs;    // at most one video in this long: a player's patience
  int videos_per_stay;      // at most this many videos in one stay
  double sprint_gap_secs;   // taps a rider's sprint at most this often while no turbo runs; < 0: never
  bool taps_insects;        // smashes a swarm crossing the track
  bool taps_weather;        // clears a weather patch

  // The habits of a style; nullopt-like empty style for an unknown name.
  static BotHabits For(const std::string& style);
  // "casual" or "casual:15/105" (minutes on and away; 0 away: never leaves).
  // False with a reason for a bad style.
  static bool Parse(const std::string& style, BotHabits* out, std::string* error);
  static const std::vector<std::string>& Styles();
};

class SimBot {
 public:
  SimBot(Engine& engine, BotHabits habits);
  // Before each frame: feeds the touches due, or looks at the screen and starts the next one.
  void Step();

  // What the bot did, for the simulator's report.
  long long taps = 0, drags = 0, purchases = 0, videos = 0, sprints = 0;

 private:
  struct Timed {
    long long frame;
    InputEvent event;
  };
  bool Think();
  // Touches.
  bool TapUi(const std::string& name);
  bool TapElement(Element* e);
  void TapWorld(Vec3 at);
  void DragWorld(Vec3 from, Vec3 to);
  // Panels that are up, in the order a player meets them.
  bool AnswerCovers();
  bool BoardCovered() const;
  bool CloseAnyPanel();
  bool WorkShop();
  bool WorkTurbo();
  bool WorkWheels();
  bool WorkMissions();
  bool WorkRoulette();
  bool WorkFidelity();
  // The board.
  bool OpenBoxes();
  bool SmashPests();
  bool TapSprint();
  bool MergeBestPair();
  bool Ride();
  bool SellForRoom();
  bool Buy();
  bool OpenRewardPanels();
  bool BuyWheelsForEquipment();
  // Reading. The bot keeps a handle to each element it has looked for and
  // takes one look over the shown tree per decision, instead of searching
  // the scene for every question.
  Element* Handle(const std::string& name);
  Element* ShownElement(const std::string& name);
  bool Shown(const std::string& name);
  bool Live(const std::string& name);
  void Look();
  int FreeSlots() const;
  // Whether the player would sit through a video now; WatchVideo notes one.
  bool WantsVideo() const;
  bool WatchVideo(Element* button);
  int ModelIndex(const std::string& model) const;
  // The cheapest next equipment item not owned (level before owned), or null.
  const Item* NextEquipment() const;

  Engine& e_;
  BotHabits habits_;
  std::deque<Timed> pending_;
  double next_look_ = 0;
  double next_shop_ = 0;
  double next_rewards_ = 0;
  double next_wheels_ = 0;
  double next_video_ = 0;
  bool shop_done_ = false;       // this shop visit bought what it could
  bool equipment_tab_ = false;   // this shop visit is on the equipment tab
  bool wheels_typed_ = false;
  int mission_tab_ = 0;
  bool claimed_ = false;        // this panel visit took something
  double next_missions_ = 0;
  struct Cached {
    ElementRef ref;
    uint64_t missing_at = ~uint64_t{0};  // the tree's version when it was not there
  };
  std::unordered_map<std::string, Cached> handles_;
  const Scene* handles_scene_ = nullptr;
  // The last look: shown guide pages and bubbles, resting boxes by slot, the first pest.
  std::vector<Element*> covers_, bubbles_;
  std::vector<bool> resting_box_;
  using LookKinds = ComponentKinds<ManagementBox, Sprint, MovementInsects, ManagementMeteorology, TurboUp>;
  LookKinds kinds_;
  Element* pest_ = nullptr;
  Element* sprinter_ = nullptr;  // a riding copy whose sprint is over
  double next_sprint_ = 0;
  WheelsTable wheels_;
  std::vector<Item> equipment_;
};

}  // namespace motos
