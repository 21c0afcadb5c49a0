// The shop's lists and the moto tab. ShopScrollList is what both tabs share:
// building entries from the Item list and what happens when the shop opens
// and closes. ShopScrollListMoto lists the 42 models; each entry
// (ShopButtonMoto) sells its model for money, screws or a rewarded video, or
// shows a padlock while the model is locked.
#pragma once
#include <string>
#include <vector>

#include "core/threaded_job.h"
#include "core/catalogue.h"
#include "platform/behaviour.h"

namespace motos {

class ManagementApp;
class Inventory;

// One list entry, as the scene writes it.
struct Item {
  std::string itemName;         // "Moto7" or "Speed3"
  std::string itemTitle;        // equipment: begins with a localization key
  std::string itemDescription;  // equipment: begins with a localization key
  std::string itemPrice;        // equipment: wheels, digits only
  std::string itemReward;       // equipment: the new factor, "1.25"
  std::string itemImage;        // picture
  std::string itemImageBlack;   // silhouette while the model is hidden
  std::string itemBlockImage;   // lock overlay
  bool operator==(const Item&) const = default;
};
template <>
struct FieldIO<Item> {
  static void Read(const Json& j, Item& v, LoadContext& ctx);
  static Json Write(const Item& v);
};

// Attention animations of buy buttons, loaded by path ("Animations/Button_FlipFlip",
// "Animations/Button_BoomBoom"); each is one kind of the engine's Animator.
// Gives the Animator kind of a path, "" when the path names none.
std::string AttentionKind(const std::string& path);
// Gives the button that looping animation (switched on).
void SetAttentionAnimation(Element* button, const std::string& path);
// Switches the button's animation on or off; off puts it back to its first frame.
void EnableAttention(Element* button, bool on);

class ShopScrollList : public Behaviour {
 public:
  ManagementApp* managementApp = nullptr;
  ElementRef panel_shop;       // the whole shop panel
  std::vector<Item> itemList;  // entries in catalogue order
  ElementRef contentPanel;     // receives the entries; this element when unset
  ElementRef buttonObject;     // the entry prototype (a hidden element)
  ElementRef canvas_dialogue;  // the tutorial's dialogue layer; "Canvas_DIALOGUE" when unset
  bool dialogue_active = false;

  void Awake() override;
  // Opening: banner, tutorial dialogues out of the way.
  void OnEnable() override;
  // Closing (not switching tabs): tutorial step, save, interstitial.
  void OnDisable() override;
  void RemoveButtons();

 protected:
  // A copy of the prototype named "buy_" + item name, placed as entry `index`.
  Element* MakeEntry(const Item& item, int index, float height);
  // Sizes the content for `count` entries and scrolls it to `y`.
  void SizeContent(int count, float height);
  void ScrollContentTo(float y);
  bool IsEquipmentTab() const;
  ManagementApp* App();

 private:
  void AfterInterstitial();
};

class ShopScrollListMoto : public ShopScrollList {
  MOTOS_COMPONENT(ShopScrollListMoto)
  float button_height = 325;  // one entry's height in the content's units

  void Start() override;
  // Rebuilds every entry and scrolls to the last money model before the first
  // model that is not for money.
  void Refresh();
  void AddButtons();
};

class ShopButton : public Behaviour {
 public:
  ManagementApp* managementApp = nullptr;
  std::string iconMoney = "icons/coin";
  std::string iconAd = "icons/video";
  std::string iconScrews = "icons/screw";
  std::string iconPadlock = "icons/lock";
  Item item;
  bool has_item = false;
};

class ShopButtonMoto : public ShopButton {
  MOTOS_COMPONENT(ShopButtonMoto)
  ElementRef buttonComponent;  // the buy button
  ElementRef nameLabel;
  ElementRef iconImage;
  ElementRef discountText;
  ElementRef earningsText;
  ElementRef PlusMoto;  // prototype of the bought effect; its second child takes the picture
  ElementRef currencyText;
  ElementRef videoText;
  ElementRef currencyImage;
  ElementRef blockImage;
  ElementRef loadingImage;
  ElementRef pointerHand;
  std::string audioClip_BuyWow = "sounds/reward";
  std::string audioClip_BuyMoto = "sounds/buy";
  Inventory* inventory = nullptr;
  MotoStatus status = MotoStatus::kLocked;
  int next_check_showrewarded = -1;  // whole seconds of game time; -1: no video awaited
  int next_update = 3;
  int next_update_secs = 3;
  int screws_font_size = 45;

  void Setup(const Item& item);
  bool CheckPrice();
  bool CheckScrews();
  void ChoiceMoney();
  void ChoiceScrews();
  void ChoiceVideo();
  void ViewLoadingVideo(bool loading);
  bool ExecuteJob(const std::string& action, JobParams params);

  void Start() override;
  void OnEnable() override;
  void Update() override;

 private:
  Button* BuyButton() const;
  ManagementApp* App();
  Inventory* Board();
  std::string Key(const char* field) const { return item.itemName + field; }
  void ShowBought(const std::string& clip, bool stretch);
  void PassPointerToClose(bool enable_close);
  bool started_ = false;
  bool pointer_for_store_ = false;  // the first-purchase hand of the tutorial
};

// Income per second of a model as its entry shows it ("2.500 M /s").
std::string IncomeLabel(float revenue_persec_amount, const std::string& letter, float earning_factor,
                        float velocity_factor);
// The template values of "Motos/" + model: income per second (0 and "" when unknown).
LetterValue TemplateIncomePerSecond(const std::string& model);

}  // namespace motos
