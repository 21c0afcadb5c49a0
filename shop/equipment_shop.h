// The shop's equipment tab: 27 items bought with wheels, nine levels each of
// speed, earnings and discount, each level sold only once the level before it
// is owned. The items come from the table data/equipment.json.
#pragma once
#include <string>
#include <vector>

#include "shop/moto_shop.h"

namespace motos {

// Reads the equipment table. Entries that are malformed are left out, each
// with a line in `problems` naming the file, the entry and what is wrong.
// A file that cannot be read or has no "items" list gives no items.
std::vector<Item> LoadEquipmentTable(const std::string& path, std::vector<std::string>* problems);

// "25000" -> "25 000": a blank between groups of three digits from the right.
std::string GroupDigits(const std::string& digits);

// The text with every occurrence of the first of `keys` it begins with (the
// last key when it begins with none) replaced by that key's localized text.
std::string LocalizeLeadingKey(const std::string& text, const std::vector<std::string>& keys);

class ShopScrollListEquipment : public ShopScrollList {
  MOTOS_COMPONENT(ShopScrollListEquipment)
  float button_height = 325;
  std::string item_table = "equipment.json";  // in the game's data folder; "" keeps itemList

  void Start() override;
  // Rebuilds the entries and scrolls to the first item not owned.
  void Refresh();
  void AddButtons();
};

class ShopButtonEquipment : public ShopButton {
  MOTOS_COMPONENT(ShopButtonEquipment)
  ElementRef buttonComponent;
  ElementRef nameLabel;
  ElementRef titleLabel;
  ElementRef iconImage;
  ElementRef descriptionText;
  ElementRef currencyText;   // the price in wheels
  ElementRef currencyImage;  // the wheel icon
  ElementRef ownedImage;
  ElementRef blockImage;     // the lock
  std::string type;          // "Speed", "Earning" or "Discount"
  int num = 0;               // the level, 1 to 9

  void Setup(const Item& item);
  bool CheckWheels();
  void ChoiceWheels();

  void Start() override;
  void OnEnable() override;

 private:
  friend class ShopScrollListEquipment;
  ManagementApp* App();
  Button* BuyButton() const;
  int Price() const;
  void ShowOwned();
  void ShowLocked();
  // The level before it was bought: price shown, lock gone, button live.
  void Unlock();
  void Bind();
  bool started_ = false;
  bool bound_ = false;
};

}  // namespace motos
