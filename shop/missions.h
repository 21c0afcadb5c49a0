// The missions panel. One tab shows four repeating missions (a new model, merges,
// smashed insects, watched videos) that pay screws when claimed and start again
// from zero; the other sells six one-time places for screws: two start lines,
// three board slots and switching advertisements off. The counters are raised
// by the board, the insects and the ads service; the panel only reads and
// resets them. It saves the game when it hides.
#pragma once
#include <optional>
#include <string>

#include "platform/behaviour.h"
#include "shop/panel_support.h"

namespace motos {

class ManagementApp;
class Inventory;

class Mission : public Behaviour {
  MOTOS_COMPONENT(Mission)

  static constexpr int kMissions = 4;
  static constexpr int kExchanges = 6;
  // More screws than this fly as this many: the counter still counts them all.
  static constexpr int kMaxFlying = 30;

  ManagementApp* managementApp = nullptr;
  Inventory* inventory = nullptr;
  // Per mission, in the order unlock, merge, smash, watch.
  ElementRef ImageProgressUnlock, ImageProgressMerge, ImageProgressSmash, ImageProgressWatch;
  ElementRef ButtonUnlock, ButtonMerge, ButtonSmash, ButtonWatch;
  ElementRef TextUnlock, TextMerge, TextSmash, TextWatch;
  std::string SpriteFlag = "icons/flag";  // the flag button's picture without the alert
  ElementRef particle_screws;  // flies the claimed screws; the one under "Mission_Screws" when unset
  ElementRef panel_dialogue_missions;     // "Panel_Dialogue_Missions" when unset
  ElementRef canvas_dialogue;             // "Canvas_DIALOGUE" when unset
  // Per exchange, in the order line1, line2, slot1, slot2, slot3, ads.
  ElementRef ButtonLine1, ButtonLine2, ButtonSlot1, ButtonSlot2, ButtonSlot3, ButtonAds;
  ElementRef ImageLine1V, ImageLine2V, ImageSlot1V, ImageSlot2V, ImageSlot3V, ImageAdsV;  // done
  ElementRef ImageLine1I, ImageLine2I, ImageSlot1I, ImageSlot2I, ImageSlot3I, ImageAdsI;  // for sale
  ElementRef TextLine1, TextLine2, TextSlot1, TextSlot2, TextSlot3, TextAds;              // prices
  int next_update = 3;       // game second after which the screws are checked again
  int next_update_secs = 3;

  void OnEnable() override;   // every show
  void OnDisable() override;  // hidden: alert reset, save
  void Update() override;     // the periodic screws check while shown

  // The flag button: shows the panel (again, should it be closing).
  void Open();
  // The tab buttons: "missions" or "exchange".
  void ShowTab(const std::string& tab);
  // A claim button: "unlock", "merge", "smash" or "watch". Pays only a
  // reached mission, once, and starts it again from 0.
  void GetReward(const std::string& name);
  // An exchange button: "line1", "line2", "slot1", "slot2", "slot3" or "ads".
  void BuyWithScrews(const std::string& name);
  // Enables the exchanges still for sale that the screws pay for.
  void CheckScrews();
  void Close();

  // The price written in the exchange's price text; none when it is not a
  // whole number of at least 0 or the name is unknown.
  std::optional<int> Price(const std::string& exchange) const;
  // Still for sale; false for an unknown name or without a game manager.
  bool ForSale(const std::string& exchange);

  // The panel's behaviour, hidden too; null when the scene has none.
  static Mission* Find();

 private:
  ManagementApp* App();
  Inventory* Board();
  void Show();
  void ShowMission(int i);
  void ShowBought(int i);
  // The exchange still has a place to give (a line or slot not yet open).
  bool CanGrant(int i);
  void SendScrews(int amount);
  void FitWideScreen();
  WideScreenFit wide_fit_;
  DialogueLayerAside dialogue_aside_;
};

}  // namespace motos
