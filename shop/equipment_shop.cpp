/*
 * Sells the equipment levels for wheels. ShopScrollListEquipment loads the table, makes one entry
 * per item, fills it through Setup and scrolls to the first level still to buy. Each entry then
 * works out in its own Start whether it is owned, open or locked, so Setup has to run first: Start
 * reads the name Setup wrote in the label. A purchase in ChoiceWheels writes the game manager's
 * equipment map, sets the factor of that kind, then updates the other entries, the moto list and
 * the last-buyed button.
 */
#include "shop/equipment_shop.h"

#include <cmath>
#include <regex>

#include "core/management_app.h"
#include "core/number_text.h"
#include "platform/scene.h"
#include "platform/table_reader.h"
#include "services/localization.h"
#include "shop/last_buyed.h"
#include "ui/panel_controls.h"

namespace motos {

namespace {

// The table check accepts only titles that begin with one of these, and Setup later swaps the key
// for its localized text, so both must use the same list.
const std::vector<std::string> kTitleLocalizedKeys = {"velocidad", "ingresos", "descuento"};
const std::vector<std::string> kDescriptionLocalizedKeys = {"incrementa_velocidad", "incrementa_ingresos",
                                                   "incrementa_descuento"};

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

bool StartsWithAny(const std::string& s, const std::vector<std::string>& keys) {
  for (auto& k : keys)
    if (StartsWith(s, k)) return true;
  return false;
}

void Show(const ElementRef& r, bool on) {
  if (Element* e = r.Get()) e->SetActive(on);
}

}  // namespace

// ------------------------------------------------------------------ table --

std::vector<Item> LoadEquipmentTable(const std::string& path, std::vector<std::string>* problems) {
  std::vector<Item> out;
  auto problem = [&](const TableReader& r) {
    if (problems) problems->push_back(r.error().Text());
  };
  TableReader table(path);
  const Json* items = table.List("items");
  table.Check(items != nullptr, "\"items\"", "must be the list of items");
  if (!table.ok()) {
    problem(table);
    return out;
  }
  // The level may not start with 0: "Speed3" and "Speed10" pass, "Speed0" and "Speed03" do not. An
  // entry's Start relies on this form to split the name into kind and level.
  static const std::regex kName("^[A-Za-z]+[1-9][0-9]*$");
  int n = 0;
  // A wrong item is left out; the others are still sold.
  for (auto& j : *items) {
    // The number goes up before any check, so left-out items are counted too and a problem line
    // gives the real position in the list.
    TableReader r = table.Item(j, "item " + std::to_string(++n));
    Item it;
    r.Text("name", it.itemName, [](const std::string& s) { return std::regex_match(s, kName); },
           "a kind and a level, like \"Speed3\"");
    if (r.ok()) r.SetItemName("item " + std::to_string(n) + " (" + it.itemName + ")");
    int price = 0;
    double reward = 0;
    r.Text("title", it.itemTitle, [](const std::string& s) { return StartsWithAny(s, kTitleLocalizedKeys); },
           "a text beginning with velocidad, ingresos or descuento")
        .Text("description", it.itemDescription,
              [](const std::string& s) { return StartsWithAny(s, kDescriptionLocalizedKeys); },
              "a text beginning with incrementa_velocidad, incrementa_ingresos or incrementa_descuento")
        .Whole("price", price, 1, 2147483647LL)
        .NumberAbove("reward", reward, 0, INFINITY)
        .Text("image", it.itemImage, {}, "the name of a picture");
    if (!r.ok()) {
      problem(r);
      continue;
    }
    // Item keeps its numbers as text. The upper limit on the price above lets Price() read it back
    // as a 32-bit integer.
    it.itemPrice = IntToText(price);
    it.itemReward = FloatToText(static_cast<float>(reward));
    out.push_back(std::move(it));
  }
  return out;
}

std::string GroupDigits(const std::string& digits) {
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    // With "25000" n is 5, and at i = 2 three digits are left, so the blank goes in there. The i >
    // 0 test keeps a blank from leading a text such as "250".
    if (i > 0 && (n - i) % 3 == 0) out.push_back(' ');
    out.push_back(digits[i]);
  }
  return out;
}

std::string LocalizeLeadingKey(const std::string& text, const std::vector<std::string>& keys) {
  if (keys.empty()) return text;
  std::string key = keys.back();
  for (auto& k : keys)
    if (StartsWith(text, k)) {
      key = k;
      break;
    }
  std::string value = Tr(key), out;
  size_t from = 0;
  // The search runs over the original text and goes on after each match, so a localized value that
  // itself contains the key is not replaced again. Keys must not be empty strings, because the
  // scan moves forward by the key's length.
  for (size_t at; (at = text.find(key, from)) != std::string::npos; from = at + key.size()) {
    out.append(text, from, at - from);
    out += value;
  }
  out.append(text, from, std::string::npos);
  return out;
}

// ------------------------------------------------------------------- list --

MOTOS_REGISTER(ShopScrollListEquipment) {
  t.Field<ElementRef>("panel_shop", &ShopScrollList::panel_shop)
      .Field<std::vector<Item>>("itemList", &ShopScrollList::itemList)
      .Field<ElementRef>("contentPanel", &ShopScrollList::contentPanel)
      .Field<ElementRef>("buttonObject", &ShopScrollList::buttonObject)
      .Field<ElementRef>("canvas_dialogue", &ShopScrollList::canvas_dialogue)
      .Field("button_height", &ShopScrollListEquipment::button_height)
      .Field("item_table", &ShopScrollListEquipment::item_table)
      .Method("Refresh", &ShopScrollListEquipment::Refresh);
}

void ShopScrollListEquipment::Start() {
  if (!item_table.empty()) {
    std::vector<std::string> problems;
    // The result replaces any list set before, even when it is empty, so a file that cannot be
    // read leaves nothing to sell.
    itemList = LoadEquipmentTable(E().DataPath(item_table), &problems);
    for (auto& p : problems) Log("equipment table " + p);
  }
  Refresh();
}

void ShopScrollListEquipment::Refresh() {
  RemoveButtons();
  AddButtons();
  ManagementApp* app = App();
  if (!app) return;
  // The index in list_equipment serves as the row number, so that list must keep the order of
  // itemList. With a button_height of 325, a first unowned item at index 4 scrolls to 1300. When
  // all are owned, no scroll position is set here.
  for (size_t i = 0; i < app->list_equipment.size(); ++i)
    if (ValueOr(app->equipment, EquipmentKey(app->list_equipment[i]), 0) != 1) {
      ScrollContentTo(button_height * static_cast<float>(i));
      return;
    }
}

void ShopScrollListEquipment::AddButtons() {
  int i = 0;
  for (const Item& item : itemList) {
    if (Element* e = MakeEntry(item, i, button_height))
      if (auto* b = e->Get<ShopButtonEquipment>()) b->Setup(item);
    // Counted even when no entry could be made, so the rows below keep their places and match the
    // content size set after the loop.
    ++i;
  }
  SizeContent(static_cast<int>(itemList.size()), button_height);
}

// ---------------------------------------------------------------- entries --

MOTOS_REGISTER(ShopButtonEquipment) {
  t.Field("buttonComponent", &ShopButtonEquipment::buttonComponent)
      .Field("nameLabel", &ShopButtonEquipment::nameLabel)
      .Field("titleLabel", &ShopButtonEquipment::titleLabel)
      .Field("iconImage", &ShopButtonEquipment::iconImage)
      .Field("descriptionText", &ShopButtonEquipment::descriptionText)
      .Field("currencyText", &ShopButtonEquipment::currencyText)
      .Field("currencyImage", &ShopButtonEquipment::currencyImage)
      .Field("ownedImage", &ShopButtonEquipment::ownedImage)
      .Field("blockImage", &ShopButtonEquipment::blockImage)
      .Method("ChoiceWheels", &ShopButtonEquipment::ChoiceWheels);
}

ManagementApp* ShopButtonEquipment::App() {
  if (!managementApp) managementApp = FindManagementApp();
  return managementApp;
}

Button* ShopButtonEquipment::BuyButton() const {
  Element* b = buttonComponent.Get();
  return b ? b->Get<Button>() : nullptr;
}

int ShopButtonEquipment::Price() const { return ParseInt32(item.itemPrice).value_or(0); }

void ShopButtonEquipment::Setup(const Item& it) {
  item = it;
  has_item = true;
  SetText(nameLabel, item.itemName);
  if (Element* e = iconImage.Get())
    if (auto* i = e->Get<Image>()) i->sprite = item.itemImage;
  SetText(currencyText, GroupDigits(item.itemPrice));
  SetText(titleLabel, LocalizeLeadingKey(item.itemTitle, kTitleLocalizedKeys));
  SetText(descriptionText, LocalizeLeadingKey(item.itemDescription, kDescriptionLocalizedKeys));
  for (const ElementRef* r : {&titleLabel, &descriptionText}) ShapeForDevice(r->Get());
}

void ShopButtonEquipment::Start() {
  started_ = true;
  ManagementApp* app = App();
  if (!app) return;
  // No stretch to the screen's ratio (as the moto entries).
  std::string name;
  // Kind and level come from the label and not from `item`, so the label must hold the plain item
  // name, such as "Speed3".
  if (Element* e = nameLabel.Get())
    if (auto* t = e->Get<Text>()) name = t->text;
  static const std::regex kPattern("^([a-zA-Z]+)([0-9]+)");
  std::smatch m;
  if (!std::regex_search(name, m, kPattern)) {
    Log("equipment entry '" + name + "' has no kind and level");
    ShowLocked();
    return;
  }
  type = m[1].str();
  num = ParseInt32(m[2].str()).value_or(0);
  // For "Speed3" this is the key of "Speed2"; for a first level it is the key of level 0. A key
  // that is not in the map counts as open, which is how first levels can be bought with nothing
  // owned. The find below also keeps operator[] from inserting a missing key.
  std::string previous = EquipmentKey(type + std::to_string(num - 1));
  if (ValueOr(app->equipment, EquipmentKey(type + std::to_string(num)), 0) == 1) {
    ShowOwned();
  } else if (app->equipment.find(previous) == app->equipment.end() || app->equipment[previous] == 1) {
    CheckWheels();
    Bind();
  } else {
    ShowLocked();
  }
}

// CheckWheels can switch a button on whatever the entry's state, so a visible price is used as the
// sign of an entry for sale; owned and locked ones hide theirs. Before Start there is no state to
// refresh.
void ShopButtonEquipment::OnEnable() {
  if (!started_ || !has_item) return;
  Element* price = currencyText.Get();
  if (price && price->active_self()) CheckWheels();
}

void ShopButtonEquipment::Bind() {
  // Start and Unlock can both get here. A second listener would run ChoiceWheels twice for one tap
  // and could charge twice.
  if (bound_) return;
  bound_ = true;
  if (Button* b = BuyButton()) b->AddListener([this] { ChoiceWheels(); });
}

bool ShopButtonEquipment::CheckWheels() {
  ManagementApp* app = App();
  bool ok = app && app->wheels_save >= Price();
  if (Button* b = BuyButton()) b->interactable = ok;
  return ok;
}

void ShopButtonEquipment::ShowOwned() {
  Show(currencyText, false);
  Show(currencyImage, false);
  Show(blockImage, false);
  Show(ownedImage, true);
  if (Button* b = BuyButton()) b->interactable = false;
}

void ShopButtonEquipment::ShowLocked() {
  Show(currencyText, false);
  Show(currencyImage, false);
  Show(blockImage, true);
  if (Button* b = BuyButton()) b->interactable = false;
}

void ShopButtonEquipment::Unlock() {
  Show(currencyText, true);
  Show(currencyImage, true);
  Show(blockImage, false);
  if (Button* b = BuyButton()) b->interactable = true;
  Bind();
  // Has the last word: the button switched on above goes off again when the wheels do not cover
  // this level.
  CheckWheels();
}

void ShopButtonEquipment::ChoiceWheels() {
  ManagementApp* app = App();
  // The button is live only while affordable; a stale one must not leave the wheels below 0.
  if (!app || !CheckWheels()) return;
  // The charge comes before the other entries are re-checked, since they compare their prices with
  // the wheels that are left.
  app->RemoveWheels(Price());
  app->equipment[EquipmentKey(item.itemName)] = 1;
  // The reward replaces the factor of its kind and is not added to it. As levels are sold in
  // order, the latest one bought is the highest. A reward that cannot be read gives 1.
  float reward = ParseFloat(item.itemReward).value_or(1.f);
  if (type == "Speed") {
    app->velocity_factor = reward;
    app->DisplaySpeed();
    app->SetMoneyPerSec();
  } else if (type == "Earning") {
    app->earning_factor = reward;
    app->DisplayEarning();
    app->SetMoneyPerSec();
  } else if (type == "Discount") {
    app->discount_factor = reward;
    app->DisplayDiscount();
  }
  ShowOwned();
  // The next level of the kind opens at once; the others re-check what is left.
  std::string next = "buy_" + type + std::to_string(num + 1);
  std::vector<ShopButtonEquipment*> entries;
  // The entries are gathered first and changed afterwards, so none is switched while the tree is
  // still being walked.
  E().scene()->Walk([&](Element* e) {
    if (e->destroyed() || e == element()) return;
    if (auto* b = e->Get<ShopButtonEquipment>()) entries.push_back(b);
  });
  for (ShopButtonEquipment* b : entries) {
    const std::string& n = b->element()->name;
    if (n == next) {
      b->Unlock();
    } else if (StartsWith(n, "buy_Speed") || StartsWith(n, "buy_Earning") || StartsWith(n, "buy_Discount")) {
      Button* bb = b->BuyButton();
      // The wheels have only gone down, so a button that is off can stay off. Skipping it also
      // keeps owned and locked entries from being switched on.
      if (bb && bb->interactable) b->CheckWheels();
    }
  }
  if (Element* list = E().FindAmongAll("Content_Shop_Moto"))
    if (auto* l = list->Get<ShopScrollListMoto>()) l->Refresh();
  // This button shows a price multiplied by discount_factor, which a discount bought here has just
  // changed.
  if (Element* lb = E().FindAmongAll("Button_LastBuyed"))
    if (auto* l = lb->Get<LastBuyed>()) l->Refresh();
}

}  // namespace motos
