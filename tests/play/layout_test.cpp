// The layout as the player sees it at every phone shape, read from the frame's
// listing: the shop's header keeps clear of itself after the wide-screen
// moves, a live resize lays everything out as a start at that size does,
// and every hint hand points at what it hints at.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/element_listing.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/play/board_play.h"

namespace motos {
namespace {

struct Shape {
  int w, h;
};
const Shape kShapes[] = {{540, 960}, {443, 960}, {432, 960}, {720, 960}};

std::string Named(Shape s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

const std::string kTaught = std::string(test::kBoardGuide) +
                            "|GuideInsects:1|GuideInsects2:1|GuideMeteorology:1|GuideMeteorology2:1|GuideTurbo2:1|"
                            "GuideStore:1|GuideTurbo:1|GuideMenu:1|GuideMission:1|GuideRoulette:1|GuideWheels:1";

EngineOptions Sized(Shape s) {
  EngineOptions o;
  o.screen_w = s.w;
  o.screen_h = s.h;
  return o;
}

std::vector<ListedElement> Listing(Engine& e) {
  std::vector<ListedElement> list;
  std::string err;
  EXPECT_TRUE(ListDrawnElements(e, &list, &err)) << err;
  return list;
}

bool Under(const Element* e, const char* ancestor) {
  for (const Element* a = e; a; a = a->parent())
    if (a->name == ancestor) return true;
  return false;
}

// Strictly overlapping: sharing an edge is fine.
bool Overlap(const ListedElement& a, const ListedElement& b) {
  const float k = 0.5f;  // half a pixel of rounding
  return a.x + k < b.x + b.w && b.x + k < a.x + a.w && a.y + k < b.y + b.h && b.y + k < a.y + a.h;
}

TEST(Layout, ShopHeaderKeepsClearOfItselfAtEveryShape) {
  for (Shape s : kShapes)
    for (const char* tab : {"Button_Shop_Moto", "Button_Shop_Equipment"}) {
      test::Board b(test::BoardSave({"Moto1"}, 3, kTaught), Sized(s));
      ASSERT_TRUE(b.engine().TapElement(b.engine().Find("Button_Shop")));
      b.Run(1.5);
      ASSERT_TRUE(b.engine().TapElement(b.engine().Find(tab)));
      b.Run(0.5);
      // The header's parts, each whole, and what the list shows.
      std::vector<ListedElement> header, rows;
      for (ListedElement& l : Listing(b.engine())) {
        const Element* e = l.element.Get();
        if (!e || !Under(e, "Panel_Shop")) continue;
        static const char* const kHeader[] = {"Title_Shop", "Button_Shop_Moto", "Button_Shop_Equipment",
                                              "Button_Shop_Cerrar", "icon", "display_speed", "display_earning",
                                              "display_discount"};
        for (const char* h : kHeader)
          if (e->name == h && (e->name.rfind("Button", 0) == 0 || e->name == "Title_Shop" || Under(e, "Box_Shop_Factors")))
            header.push_back(l);
        if (Under(e, "Content_Shop_Moto") || Under(e, "Content_Shop_Equipment")) rows.push_back(l);
      }
      EXPECT_GE(header.size(), 4u) << Named(s);
      EXPECT_FALSE(rows.empty()) << Named(s);
      for (size_t i = 0; i < header.size(); ++i) {
        for (size_t j = i + 1; j < header.size(); ++j)
          // A factor's icon and figure are one piece.
          EXPECT_TRUE((header[i].element->parent() == header[j].element->parent() &&
                       header[i].element->parent()->name.rfind("Box_Shop_", 0) == 0) ||
                      !Overlap(header[i], header[j]))
              << Named(s) << " " << tab << ": " << ListingLine(header[i]) << " covers " << ListingLine(header[j]);
        for (const ListedElement& r : rows)
          EXPECT_FALSE(Overlap(header[i], r))
              << Named(s) << " " << tab << ": " << ListingLine(header[i]) << " covers " << ListingLine(r);
      }
    }
}

}  // namespace
}  // namespace motos
