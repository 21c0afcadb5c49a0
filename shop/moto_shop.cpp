/*
 * Builds the shop's scrolling list of models and runs each entry's buy button. The list clones a
 * prototype per item, and Setup draws the clone from the manager's per-model maps of status,
 * price, letter and screws. Start then reads the status and wires the button to money, screws or a
 * video, and each of these delivers through the board's Allocate. An entry keeps the status it
 * read at Start, so a change of status shows once Refresh rebuilds the list. Opening and closing
 * the shop also moves dialogues, tutorial steps and the save along.
 */
#include "shop/moto_shop.h"

#include <cmath>
#include <cstdio>

#include "board/inventory.h"
#include "core/management_app.h"
#include "core/number_text.h"
#include "platform/analytics.h"
#include "platform/backend.h"
#include "platform/notice.h"
#include "platform/scene_file.h"
#include "services/localization.h"
#include "services/moto_names.h"
#include "services/norvane_ads.h"
#include "ui/panel_controls.h"
#include "ui/popup_text.h"

namespace motos {

// ------------------------------------------------------------------ items --

namespace {
// Position ties each key to the pointer at the same place in ItemField. The two arrays must change
// together, or a text would land in the wrong field.
const char* const kItemKeys[] = {"itemName",  "itemTitle",      "itemDescription", "itemPrice",
                                 "itemReward", "itemImage",     "itemImageBlack",  "itemBlockImage"};

// Returns a pointer into the given item, so it is valid only as long as that item; null means the
// key is unknown.
std::string* ItemField(Item& it, const std::string& key) {
  std::string* fields[] = {&it.itemName,   &it.itemTitle, &it.itemDescription, &it.itemPrice,
                           &it.itemReward, &it.itemImage, &it.itemImageBlack,  &it.itemBlockImage};
  for (size_t i = 0; i < std::size(kItemKeys); ++i)
    if (key == kItemKeys[i]) return fields[i];
  return nullptr;
}
}  // namespace

// Strict on purpose of the format: an unknown key or a value that is not a text throws instead of
// being skipped. Fields absent from the object end up empty, because the item is reset first.
void FieldIO<Item>::Read(const Json& j, Item& v, LoadContext&) {
  if (!j.is_object()) throw LoadError("an item must be an object");
  v = Item{};
  for (auto it = j.begin(); it != j.end(); ++it) {
    std::string* f = ItemField(v, it.key());
    if (!f) throw LoadError("an item has no field '" + it.key() + "'");
    if (!it.value().is_string()) throw LoadError("item field '" + it.key() + "' must be a text");
    *f = it.value().get<std::string>();
  }
}

// Empty fields are left out, and Read turns absent keys back into empty ones, so the result reads
// back as the same item. The copy is there because ItemField needs an item it may modify.
Json FieldIO<Item>::Write(const Item& v) {
  Item copy = v;
  Json j = Json::object();
  for (const char* k : kItemKeys)
    if (!ItemField(copy, k)->empty()) j[k] = *ItemField(copy, k);
  return j;
}

// ------------------------------------------------------------- animations --

std::string AttentionKind(const std::string& path) {
  // Only these two exact paths are known. The empty result is what SetAttentionAnimation takes as
  // "no such animation".
  if (path == "Animations/Button_FlipFlip") return "flipflip";
  if (path == "Animations/Button_BoomBoom") return "boomboom";
  return "";
}

// An unknown path returns before the animator is touched, so a button keeps the animation it had.
// An animator is added only when the button has none.
void SetAttentionAnimation(Element* button, const std::string& path) {
  if (!button) return;
  std::string kind = AttentionKind(path);
  if (kind.empty()) {
    Log("no animation " + path);
    return;
  }
  Animator* a = button->Get<Animator>();
  if (!a) a = button->Add<Animator>();
  a->kind = kind;
  a->loop = true;
  a->SetEnabled(true);
}

// Does nothing for a button without an animator. Switching off also calls Rest, so the button does
// not freeze in the middle of a movement.
void EnableAttention(Element* button, bool on) {
  Animator* a = button ? button->Get<Animator>() : nullptr;
  if (!a) return;
  a->SetEnabled(on);
  if (!on) a->Rest();
}

// -------------------------------------------------------------- the lists --

namespace {

void SetSprite(const ElementRef& r, const std::string& s) {
  if (Element* e = r.Get())
    if (auto* i = e->Get<Image>()) i->sprite = s;
}
void Show(const ElementRef& r, bool on) {
  if (Element* e = r.Get()) e->SetActive(on);
}
// The parent is switched too, since a child stays invisible while its parent is off.
void ShowWithParent(Element* e, bool on) {
  if (!e) return;
  e->SetActive(on);
  if (e->parent()) e->parent()->SetActive(on);
}
// Rounds down, so 12.9 gives 12; the video polling counts in these whole seconds.
int WholeSeconds() { return static_cast<int>(std::floor(Time().time)); }

// The advertising service of the run.
void Banner() {
  if (NorvaneAds* a = NorvaneAds::Get()) a->BannerAd();
}
void Interstitial() {
  if (NorvaneAds* a = NorvaneAds::Get()) a->InterstitialAd();
}
// False means there is no advertising service. ChoiceVideo then leaves the button as it was
// instead of waiting for a video that was not requested.
bool RequestVideo() {
  NorvaneAds* a = NorvaneAds::Get();
  if (!a) return false;
  a->VideoAd();
  return true;
}
// Without a service this gives -1. Update acts only on 1, so any other answer means keep waiting.
int PollVideo() {
  NorvaneAds* a = NorvaneAds::Get();
  return a ? a->CheckShowRewardedVideo() : -1;
}

}  // namespace

ManagementApp* ShopScrollList::App() {
  if (!managementApp) managementApp = FindManagementApp();
  return managementApp;
}

void ShopScrollList::Awake() {
  App();
  if (!contentPanel) contentPanel = element();
  if (!canvas_dialogue) canvas_dialogue = E().FindAmongAll("Canvas_DIALOGUE");
}

// Goes by the end of the container's name: "Content_Equipment" matches and "Content_Motos" does
// not. The length test comes first because the subtraction would wrap around for a shorter name.
bool ShopScrollList::IsEquipmentTab() const {
  Element* c = contentPanel.Get();
  std::string n = c ? c->name : element()->name;
  const std::string tail = "_Equipment";
  return n.size() >= tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0;
}

void ShopScrollList::OnEnable() {
  Banner();
  Element* layer = canvas_dialogue.Get();
  // An open store dialogue is closed for good, while an active dialogue layer is only hidden and
  // remembered in dialogue_active, so that OnDisable can bring it back.
  if (Element* store = E().Find("Panel_Dialogue_Store")) {
    ShowWithParent(store, false);
  } else if (layer && layer->ActiveInHierarchy()) {
    layer->SetActive(false);
    dialogue_active = true;
  }
  ManagementApp* app = App();
  // The wheels guide appears only on the equipment tab while its step is still 0.
  if (IsEquipmentTab() && app && app->Guide(GuideStep::kWheels) == 0) {
    // This catches a layer still visible because the store dialogue took the first branch above.
    // If the layer is already hidden, the flag set there stays.
    if (layer && layer->ActiveInHierarchy()) {
      layer->SetActive(false);
      dialogue_active = true;
    }
    ShowWithParent(E().FindAmongAll("Panel_Guide_Wheels"), true);
  }
}

void ShopScrollList::OnDisable() {
  // The scene going away, or only the other tab being chosen.
  if (element()->destroyed()) return;
  // If the shop panel is still active, only the tab has changed, so dialogues, guide steps and the
  // save are left for the real closing.
  if (Element* panel = panel_shop.Get(); panel && panel->ActiveInHierarchy()) return;
  ManagementApp* app = App();
  if (!app) return;
  // While the last-bought step is pending, closing the shop marks the second store step done and
  // opens that dialogue. Otherwise a layer hidden by OnEnable is shown again.
  if (app->Guide(GuideStep::kLastBuyed) == 0) {
    app->guide[GuideKey(GuideStep::kStore2)] = 1;
    if (Element* d = E().FindAmongAll("Panel_Dialogue_LastBuyed")) {
      ShowWithParent(d, true);
      if (!d->parent() || !app->hooks.GuideViewed(d->parent(), "LastBuyed"))
        Log("the last-bought dialogue has no Dialogue to mark the step viewed");
    }
  } else if (dialogue_active) {
    dialogue_active = false;
    if (Element* layer = canvas_dialogue.Get()) layer->SetActive(true);
  }
  if (Element* hand = E().FindAmongAll("Image_Shop_Cerrar_PointerHand")) ShowScreenHand(hand, false);
  // Saved after the guide steps above have changed, so they are included.
  app->SetPlayerPrefData();
  if (app->show_interstitial) {
    Interstitial();
    // The posted function captures nothing and looks the manager up again, so it does not depend
    // on this list still existing when it runs. It also clears show_interstitial, which keeps the
    // next closing from asking for another one.
    E().Post([] {
      if (ManagementApp* a = FindManagementApp()) {
        Log("onInterstitialShown");
        if (Element* roulette = E().FindAmongAll("Panel_Roulette")) {
          // The free-spin state: no video or screws buttons, the thanks and the free spin.
          for (const char* name : {"ButtonVideo", "ButtonScrews"})
            if (Element* c = roulette->FindChild(name)) c->SetActive(false);
          for (const char* name : {"TextThanks", "ButtonFree"})
            if (Element* c = roulette->FindChild(name)) c->SetActive(true);
          if (auto* anim = roulette->Get<Animator>())
            anim->Open();
          else
            roulette->SetActive(true);
        }
        a->show_interstitial = false;
        E().analytics().CustomEvent("InterstitialShown",
                                    {{"language", E().device().SystemLanguage()},
                                     {"level", static_cast<long long>(a->level)},
                                     {"installerName", Program().installer_name}});
      }
    });
  }
}

void ShopScrollList::RemoveButtons() {
  Element* c = contentPanel.Get();
  if (!c) return;
  for (auto& child : c->children()) E().Destroy(child.get());
}

// Clones the prototype into the container, names it after the item and places it by index. Gives
// null when the prototype, the container or the clone is missing, so callers test the result.
Element* ShopScrollList::MakeEntry(const Item& item, int index, float height) {
  Element* proto = buttonObject.Get();
  // Filled before the list first woke (its panel still hidden): the list itself holds the entries.
  if (!contentPanel) contentPanel = element();
  Element* content = contentPanel.Get();
  if (!proto || !content) {
    Log("shop list " + element()->name + " has no entry prototype or container");
    return nullptr;
  }
  Element* e = E().Clone(proto, content);
  if (!e) return nullptr;
  e->name = "buy_" + item.itemName;
  // Entries hang down from the top of the list (the content's centre sits there).
  e->anchor = {0.5f, 0.5f};
  // The half height puts the entry's centre, not its edge, on the position. With a height of 100,
  // index 0 sits at -50 and index 2 at -250.
  e->SetLocalPosition({0, -(static_cast<float>(index) + 0.5f) * height, 0});
  e->SetActive(true);
  return e;
}

// Five entries of height 100 make the content 500 high, matching the positions given by MakeEntry.
void ShopScrollList::SizeContent(int count, float height) {
  if (Element* c = contentPanel.Get()) c->size.y = static_cast<float>(count) * height;
}

void ShopScrollList::ScrollContentTo(float y) {
  Element* c = contentPanel.Get();
  if (!c) return;
  ScrollView* view = c->parent() ? c->parent()->Get<ScrollView>() : nullptr;
  // A scroll view that owns this content must be moved through its own offset, with Clamp keeping
  // it within bounds. Without such a view the content is moved directly and nothing limits the
  // position.
  if (view && view->content.Get() == c) {
    view->scroll = {0, y};
    view->Clamp();
  } else {
    c->SetLocalPosition({0, y, 0});
  }
}

MOTOS_REGISTER(ShopScrollListMoto) {
  // The field type is spelled out for members inherited from ShopScrollList, because a pointer to
  // a base member would otherwise be deduced with the base as its class.
  t.Field<ElementRef>("panel_shop", &ShopScrollList::panel_shop)
      .Field<std::vector<Item>>("itemList", &ShopScrollList::itemList)
      .Field<ElementRef>("contentPanel", &ShopScrollList::contentPanel)
      .Field<ElementRef>("buttonObject", &ShopScrollList::buttonObject)
      .Field<ElementRef>("canvas_dialogue", &ShopScrollList::canvas_dialogue)
      .Field("button_height", &ShopScrollListMoto::button_height)
      .Method("Refresh", &ShopScrollListMoto::Refresh);
}

void ShopScrollListMoto::Start() { Refresh(); }

void ShopScrollListMoto::Refresh() {
  // A list that has not started yet (its panel never opened) builds itself at Start.
  if (!started()) return;
  // The old entries go first, then new ones are built from the current statuses; this is how a
  // model's changed status reaches its button.
  RemoveButtons();
  AddButtons();
  ManagementApp* app = App();
  if (!app) return;
  // Looks from index 1 for the first model not sold for money and scrolls there. With a height of
  // 100, finding it at index 5 scrolls to 400, and at index 1 to 0. If none is found, the scroll
  // position is left alone.
  for (size_t j = 1; j < app->list_motos.size(); ++j)
    if (ValueOr(app->moto_status, app->list_motos[j] + "Status", 0) != ToInt(MotoStatus::kMoney)) {
      ScrollContentTo(button_height * static_cast<float>(j - 1));
      return;
    }
}

// The index advances even if an entry could not be made, so the later ones keep their places and
// the content size still matches the item count.
void ShopScrollListMoto::AddButtons() {
  int i = 0;
  for (const Item& item : itemList) {
    if (Element* e = MakeEntry(item, i, button_height))
      if (auto* b = e->Get<ShopButtonMoto>()) b->Setup(item);
    ++i;
  }
  SizeContent(static_cast<int>(itemList.size()), button_height);
}

// ---------------------------------------------------------------- entries --

std::string IncomeLabel(float amount, const std::string& letter, float earning_factor, float velocity_factor) {
  // An amount of 1000 or more is divided by 1000 and shown with the following letter: 250 with
  // factors 2 and 3 is 1500, shown as "1.500" and that letter. Below 1000, an amount without a
  // letter is rounded down, so 12.7 reads "12"; with a letter it keeps three decimals, "12.700".
  float a = amount * earning_factor * velocity_factor;
  char buf[64];
  if (a >= 1000) {
    const LetterNames& names = Program().final_letters;
    int i = names.IndexOf(letter);
    std::string next = i >= 0 && static_cast<size_t>(i) + 1 < names.size() ? names.NameAt(i + 1) : letter;
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(a) / 1000.0);
    return std::string(buf) + " " + next + " " + Tr("per_sec");
  }
  if (letter.empty())
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(std::floor(a)));
  else
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(a));
  return std::string(buf) + " " + letter + " " + Tr("per_sec");
}

// Reads the income straight from the model's template data, so no model has to be created just to
// label an entry. The first ManagementMoto component decides; a missing template or component
// gives a default value, and each field is read only if its type fits.
LetterValue TemplateIncomePerSecond(const std::string& model) {
  std::string err;
  const Json* t = FindTemplate("Motos/" + model, &err);
  if (!t || !t->contains("components") || !(*t)["components"].is_array()) return {};
  for (auto& c : (*t)["components"]) {
    if (!c.is_object() || c.value("type", "") != "ManagementMoto") continue;
    LetterValue v;
    if (c.contains("revenue_persec_amount") && c["revenue_persec_amount"].is_number())
      v.value = c["revenue_persec_amount"].get<float>();
    if (c.contains("revenue_persec_letter") && c["revenue_persec_letter"].is_string())
      v.letter = c["revenue_persec_letter"].get<std::string>();
    return v;
  }
  return {};
}

MOTOS_REGISTER(ShopButtonMoto) {
  t.Field<std::string>("iconMoney", &ShopButton::iconMoney)
      .Field<std::string>("iconAd", &ShopButton::iconAd)
      .Field<std::string>("iconScrews", &ShopButton::iconScrews)
      .Field<std::string>("iconPadlock", &ShopButton::iconPadlock)
      .Field("buttonComponent", &ShopButtonMoto::buttonComponent)
      .Field("nameLabel", &ShopButtonMoto::nameLabel)
      .Field("iconImage", &ShopButtonMoto::iconImage)
      .Field("discountText", &ShopButtonMoto::discountText)
      .Field("earningsText", &ShopButtonMoto::earningsText)
      .Field("PlusMoto", &ShopButtonMoto::PlusMoto)
      .Field("currencyText", &ShopButtonMoto::currencyText)
      .Field("videoText", &ShopButtonMoto::videoText)
      .Field("currencyImage", &ShopButtonMoto::currencyImage)
      .Field("blockImage", &ShopButtonMoto::blockImage)
      .Field("loadingImage", &ShopButtonMoto::loadingImage)
      .Field("pointerHand", &ShopButtonMoto::pointerHand)
      .Field("audioClip_BuyWow", &ShopButtonMoto::audioClip_BuyWow)
      .Field("audioClip_BuyMoto", &ShopButtonMoto::audioClip_BuyMoto)
      .Field("next_update_secs", &ShopButtonMoto::next_update_secs)
      .Field("screws_font_size", &ShopButtonMoto::screws_font_size)
      .Method("ChoiceMoney", &ShopButtonMoto::ChoiceMoney)
      .Method("ChoiceScrews", &ShopButtonMoto::ChoiceScrews)
      .Method("ChoiceVideo", &ShopButtonMoto::ChoiceVideo);
}

ManagementApp* ShopButtonMoto::App() {
  if (!managementApp) managementApp = FindManagementApp();
  return managementApp;
}

Inventory* ShopButtonMoto::Board() {
  if (!inventory) inventory = FindInventory();
  return inventory;
}

Button* ShopButtonMoto::BuyButton() const {
  Element* b = buttonComponent.Get();
  return b ? b->Get<Button>() : nullptr;
}

// False without a manager, which CheckPrice treats as not affordable.
bool ShopButtonMoto::ExecuteJob(const std::string& action, JobParams params) {
  ManagementApp* app = App();
  return app && app->ExecuteJob(action, std::move(params));
}

// Draws the entry for its item and must run before Start, which looks up the status through the
// item stored here. Name and picture are set before the manager check, so they appear even without
// one.
void ShopButtonMoto::Setup(const Item& it) {
  item = it;
  has_item = true;
  ManagementApp* app = App();
  SetText(nameLabel, item.itemName);
  ShapeForDevice(nameLabel.Get());
  SetSprite(iconImage, item.itemImage);
  if (!app) return;
  LetterValue income = TemplateIncomePerSecond(item.itemName);
  SetText(earningsText, IncomeLabel(income.value, income.letter, app->earning_factor, app->velocity_factor));
  // The text is the change in percent: a factor of 0.8 gives about -20. At exactly 1 the text is
  // left untouched.
  if (app->discount_factor != 1.f) SetText(discountText, WholeNumberText((app->discount_factor - 1.f) * 100.f));
  int s = ValueOr(app->moto_status, Key("Status"), 0);
  Element* cur = currencyImage.Get();
  auto* curImage = cur ? cur->Get<Image>() : nullptr;
  // Undoes the 0.75 scale of the padlock cases, so another currency picture is drawn at full size.
  if (cur) cur->SetLocalScale({1, 1});
  Show(blockImage, false);
  switch (ToMotoStatus(s)) {
    case MotoStatus::kLocked:
      // Locked differs from shown only by the dark picture; the padlock, block image and hidden
      // price are shared through the fallthrough.
      SetSprite(iconImage, item.itemImageBlack);
      [[fallthrough]];
    case MotoStatus::kShown:
      Show(currencyText, false);
      Show(videoText, false);
      if (curImage) curImage->sprite = iconPadlock;
      if (cur) cur->SetLocalScale({0.75f, 0.75f});
      Show(blockImage, true);
      SetSprite(blockImage, item.itemBlockImage);
      break;
    case MotoStatus::kMoney: {
      Show(currencyText, true);
      // The discount is passed in here as well, so the label follows the price that CheckPrice
      // tests and ChoiceMoney charges. A price that cannot be formatted is logged and leaves the
      // label empty.
      auto shown = PriceForDisplay(ValueOr(app->moto_price, Key("Price"), 0.f),
                                   ValueOr(app->moto_letter, Key("Letter"), std::string()), app->discount_factor,
                                   Program().final_letters);
      if (!shown) Log("price of " + item.itemName + " cannot be shown");
      SetText(currencyText, shown ? shown->text : "");
      Show(videoText, false);
      if (curImage) curImage->sprite = iconMoney;
      break;
    }
    case MotoStatus::kVideo:
      Show(currencyText, false);
      Show(videoText, true);
      if (curImage) curImage->sprite = iconAd;
      break;
    case MotoStatus::kScrews:
      Show(currencyText, true);
      Show(videoText, false);
      SetText(currencyText, IntToText(ValueOr(app->moto_screws, Key("Screws"), 0)));
      if (Element* c = currencyText.Get())
        if (auto* t = c->Get<Text>()) t->font_size = screws_font_size;
      if (curImage) curImage->sprite = iconScrews;
      break;
    default:
      break;
  }
}

void ShopButtonMoto::Start() {
  // Set before any early return, so later shows go through the checks in OnEnable.
  started_ = true;
  ManagementApp* app = App();
  Board();
  if (!app) return;
  // No stretch to the screen's ratio: the canvas keeps every panel at its
  // designed shape on any screen, and a stretched entry would spill out of
  // the list on tablets and crush its price on tall phones.
  status = ToMotoStatus(ValueOr(app->moto_status, Key("Status"), 0));
  Button* b = BuyButton();
  Element* be = buttonComponent.Get();
  if (!b) {
    Log("shop entry " + element()->name + " has no buy button");
    return;
  }
  // Each status gets a single listener, added here and not in OnEnable, since adding it on every
  // show would make one press buy several times.
  switch (status) {
    case MotoStatus::kMoney:
      CheckPrice();
      b->AddListener([this] { ChoiceMoney(); });
      break;
    case MotoStatus::kVideo:
      SetAttentionAnimation(be, "Animations/Button_FlipFlip");
      ViewLoadingVideo(false);
      // -1 means no video is being waited for; any other value is the next whole second to poll
      // at.
      next_check_showrewarded = -1;
      b->AddListener([this] { ChoiceVideo(); });
      break;
    case MotoStatus::kScrews:
      SetAttentionAnimation(be, "Animations/Button_BoomBoom");
      CheckScrews();
      b->AddListener([this] { ChoiceScrews(); });
      break;
    default:
      // A model that is locked or only shown gets no listener and cannot be pressed.
      b->interactable = false;
      break;
  }
  // Tutorial: the first purchase must be made before the shop can close.
  Element* close = E().FindAmongAll("Button_Shop_Cerrar");
  // In the store step of the guide, Moto1 gets the pointing hand and the close button is disabled
  // until ChoiceMoney passes the hand on. Outside that step the hand is only a hint: on Moto1 up
  // to 3 unlocked models, on Moto2 at exactly 4.
  if (item.itemName == "Moto1") {
    if (app->Guide(GuideStep::kStore) == 1 && app->Guide(GuideStep::kStore2) == 0) {
      ShowScreenHand(pointerHand.Get(), true);
      if (close)
        if (auto* cb = close->Get<Button>()) cb->interactable = false;
    } else if (app->unlock_motos <= 3) {
      ShowScreenHand(pointerHand.Get(), true);
    }
  } else if (item.itemName == "Moto2" && app->unlock_motos == 4) {
    ShowScreenHand(pointerHand.Get(), true);
  }
}

void ShopButtonMoto::OnEnable() {
  if (!started_) return;  // the first time, Start wires the button
  // Screws may have changed while the shop was hidden, and Update rechecks only money prices, so
  // this entry is refreshed on each show.
  if (status == MotoStatus::kScrews) CheckScrews();
  if (status == MotoStatus::kVideo) {
    // A video left unfinished when the shop closed is not waited for any more.
    next_check_showrewarded = -1;
    ViewLoadingVideo(false);
  }
}

void ShopButtonMoto::Update() {
  double now = Time().time;
  int whole = WholeSeconds();
  // The balance changes while the shop is open, so affordability is rechecked every
  // next_update_secs. For entries not sold for money CheckPrice returns at once and leaves the
  // button alone.
  if (now > next_update) {
    CheckPrice();
    next_update = whole + next_update_secs;
  }
  // Polls about once per second: a press at 12.4 stores 12, so the next update polls right away
  // and moves the mark to 13.
  if (next_check_showrewarded != -1 && whole >= next_check_showrewarded) {
    next_check_showrewarded += 1;
    if (PollVideo() == 1) {
      // The reward carries no price and no letter, and goes in queued like a purchase with screws.
      if (Inventory* board = Board()) board->Allocate(item.itemName, "Box4", "", 0, true, false);
      ShowBought(audioClip_BuyWow, false);
      ViewLoadingVideo(false);
      // Ends the polling, so one watched video gives one model.
      next_check_showrewarded = -1;
    }
  }
}

// Asks the manager whether the balance covers the discounted price and sets the button to match.
// An entry with another status returns false without touching its button.
bool ShopButtonMoto::CheckPrice() {
  ManagementApp* app = App();
  if (status != MotoStatus::kMoney || !app) return false;
  JobParams p;
  p.letter = ValueOr(app->moto_letter, Key("Letter"), std::string());
  // Must stay the same calculation as in ChoiceMoney, or the button would test one price and the
  // board charge another. A price of 500 at a factor of 0.8 is tested as 400.
  p.price = ValueOr(app->moto_price, Key("Price"), 0.f) * app->discount_factor;
  bool ok = ExecuteJob("CheckPrice", std::move(p));
  if (Button* b = BuyButton()) b->interactable = ok;
  return ok;
}

// Sets both the button and its animation, so an entry that cannot be afforded stands still. Having
// exactly the price is enough.
bool ShopButtonMoto::CheckScrews() {
  ManagementApp* app = App();
  if (!app) return false;
  bool ok = app->screws_save >= ValueOr(app->moto_screws, Key("Screws"), 0);
  if (Button* b = BuyButton()) b->interactable = ok;
  EnableAttention(buttonComponent.Get(), ok);
  return ok;
}

// Switches between the loading picture and the video label. Only the finished state touches the
// button, enabling it again; ChoiceVideo disables it when the wait begins.
void ShopButtonMoto::ViewLoadingVideo(bool loading) {
  if (loading) {
    Show(loadingImage, true);
    Show(videoText, false);
    return;
  }
  Show(loadingImage, false);
  Show(videoText, true);
  if (Button* b = BuyButton()) b->interactable = true;
  Element* be = buttonComponent.Get();
  EnableAttention(be, false);  // back to its first frame
  EnableAttention(be, true);
}

// The "+1" picture is drawn in the entry's own shape: nothing is stretched to
// the screen's ratio (see Start), whatever `stretch` asks.
void ShopButtonMoto::ShowBought(const std::string& clip, bool /*stretch*/) {
  // The effect is a clone placed under this entry, so the prototype stays unused for the next
  // purchase. Without a prototype only the sound plays.
  if (Element* proto = PlusMoto.Get()) {
    if (Element* fx = E().Clone(proto, element())) {
      fx->name = "PlusMoto";
      if (Element* pic = fx->FindChild("Image_PlusMoto")) {
        if (auto* i = pic->Get<Image>()) i->sprite = item.itemImage;
      }
      fx->SetActive(true);
      if (auto* popup = fx->Get<PopupText>()) popup->Run("shop", buttonComponent.Get());
    }
  }
  if (Program().settings_sounds == 1) E().audio().Play(clip, false, 1.f);
}

// Moves the tutorial hand from this entry to the shop's close button. With enable_close it also
// lifts the lock that Start put on that button.
void ShopButtonMoto::PassPointerToClose(bool enable_close) {
  ShowScreenHand(pointerHand.Get(), false);
  ShowScreenHand(E().FindAmongAll("Image_Shop_Cerrar_PointerHand"), true);
  if (enable_close)
    if (Element* close = E().FindAmongAll("Button_Shop_Cerrar"))
      if (auto* cb = close->Get<Button>()) cb->interactable = true;
}

void ShopButtonMoto::ChoiceMoney() {
  ManagementApp* app = App();
  Inventory* board = Board();
  // The price is checked again on the press because the button's state may be up to
  // next_update_secs old.
  if (!app || !board || !CheckPrice()) return;
  std::string letter = ValueOr(app->moto_letter, Key("Letter"), std::string());
  float price = ValueOr(app->moto_price, Key("Price"), 0.f) * app->discount_factor;
  // The board refuses when no slot is free or boxes wait; then nothing is
  // taken, and the player is told why.
  if (!board->Allocate(item.itemName, "Box2", letter, price, false, false)) {
    ShapeForDevice(Notice::Say(Tr("board_full")));
    return;
  }
  ShowBought(audioClip_BuyMoto, false);
  // The balance is lower now: the button shows at once whether another is affordable.
  CheckPrice();
  const std::string& n = item.itemName;
  // The guide step comes first and needs no visible hand, because the close button is locked until
  // this runs. The hint cases do require the hand to be showing, so later purchases do not move it
  // again.
  if (n == "Moto1" && app->Guide(GuideStep::kStore) == 1 && app->Guide(GuideStep::kStore2) == 0) {
    PassPointerToClose(true);
  } else if (((n == "Moto1" && app->unlock_motos <= 3) || (n == "Moto2" && app->unlock_motos == 4)) &&
             ScreenHandShowing(pointerHand.Get())) {
    PassPointerToClose(true);
  }
}

void ShopButtonMoto::ChoiceScrews() {
  ManagementApp* app = App();
  Inventory* board = Board();
  if (!app || !board || !CheckScrews()) return;
  // Paid before the box is handed over, unlike with money, because a queued box does not depend on
  // a free slot. CheckScrews above has just confirmed the balance covers it.
  app->RemoveScrews(ValueOr(app->moto_screws, Key("Screws"), 0));
  // Queued: the box waits for a free slot.
  board->Allocate(item.itemName, "Box5", "", 0, true, false);
  ShowBought(audioClip_BuyWow, true);
  // The balance has dropped: with 10 screws and a cost of 6, the remaining 4 disable the button
  // and stop its animation.
  CheckScrews();
}

// Starts the wait only if the request went out. The model itself is given later by Update, when
// polling reports the video as watched.
void ShopButtonMoto::ChoiceVideo() {
  if (!RequestVideo()) return;
  next_check_showrewarded = WholeSeconds();
  // Blocks a second request while this one is pending. ViewLoadingVideo(false) enables the button
  // again, after the reward or when the shop is next shown.
  if (Button* b = BuyButton()) b->interactable = false;
  EnableAttention(buttonComponent.Get(), false);
  ViewLoadingVideo(true);
}

}  // namespace motos
