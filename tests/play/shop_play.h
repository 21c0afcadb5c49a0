// A game with the shop reachable: the board laid out by the test, the shop
// button live, and taps on the shop's controls as the player makes them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/management_box.h"
#include "platform/scene.h"
#include "shop/equipment_shop.h"
#include "shop/last_buyed.h"
#include "shop/moto_shop.h"
#include "shop/shop_panel.h"
#include "tests/play/board_play.h"

namespace motos::test {

// The board's guide flags and the shop's first visit done, the last-bought
// step reached; `more` adds entries or replaces these ("GuideStore2:0").
inline std::string ShopGuide(const std::string& more = "") {
  std::vector<std::pair<std::string, std::string>> entries;
  auto put = [&](const std::string& list) {
    size_t from = 0;
    while (from < list.size()) {
      size_t bar = list.find('|', from);
      std::string e = list.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
      from = bar == std::string::npos ? list.size() : bar + 1;
      size_t colon = e.find(':');
      if (colon == std::string::npos) continue;
      std::string k = e.substr(0, colon), v = e.substr(colon + 1);
      auto it = std::find_if(entries.begin(), entries.end(), [&](auto& p) { return p.first == k; });
      if (it != entries.end())
        it->second = v;
      else
        entries.emplace_back(k, v);
    }
  };
  put(std::string(kBoardGuide) + "|GuideStore:1|GuideStore2:1|GuideLastBuyed:1|GuideLastBuyed2:1");
  put(more);
  std::string s;
  for (auto& [k, v] : entries) s += (s.empty() ? "" : "|") + k + ":" + v;
  return s;
}

struct Shop : Board {
  using Board::Board;
  using Board::Tap;

  Element* Find(const std::string& name) { return engine().FindAmongAll(name); }
  bool Shown(const std::string& name) { return engine().Find(name) != nullptr; }
  // A tap on a shown control as a finger makes it: its button, or its first button child.
  bool Tap(const std::string& name) {
    Element* e = engine().Find(name);
    EXPECT_TRUE(e) << name << " is not shown";
    bool pressed = e && engine().TapElement(e);
    engine().StepFrames(1);
    return pressed;
  }
  void Open() {
    ASSERT_TRUE(Tap("Button_Shop"));
    Run(0.5);  // the panel's opening, and every entry has started
    ASSERT_TRUE(Shown("Panel_Shop"));
  }
  void Close() {
    ASSERT_TRUE(Tap("Button_Shop_Cerrar"));
    Run(0.5);
    ASSERT_FALSE(Shown("Panel_Shop"));
  }

  Element* Entry(const std::string& item) { return Find("buy_" + item); }
  // Child 5 of a moto entry, child 4 of an equipment entry.
  Button* BuyButton(const std::string& item) {
    Element* e = Entry(item);
    if (!e) return nullptr;
    Element* b = e->Child(e->Get<ShopButtonMoto>() ? 5 : 4);
    return b ? b->Get<Button>() : nullptr;
  }
  // The moto entry's price: the second child of its sixth child.
  std::string PriceLabel(const std::string& model) {
    Element* e = Entry(model);
    Element* label = e && e->Child(5) ? e->Child(5)->Child(1) : nullptr;
    return label && label->Get<Text>() ? label->Get<Text>()->text : "<no label>";
  }
  std::string Sprite(const std::string& name) {
    Element* e = Find(name);
    return e && e->Get<Image>() ? e->Get<Image>()->sprite : "<no image>";
  }
  std::string TextOf(const std::string& name) { return g.TextOf(name); }
  bool Active(const ElementRef& r) { return r.Get() && r.Get()->active_self(); }

  // The boxes on their way or resting, as "model/box" ("Moto1/Box2(Clone)").
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    engine().scene()->Walk([&](Element* e) {
      if (auto* b = e->Get<ManagementBox>(); b && !e->destroyed()) out.push_back(b->moto_name + "/" + e->name);
    });
    return out;
  }
};

inline std::string Money() { return FormatMoney(Program().money_letters); }

}  // namespace motos::test
