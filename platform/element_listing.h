// What a frame shows, as text: every drawn element with its rectangle, whether
// a tap at its centre reaches it, and how its text fits. Tests, outside checks
// and the translators' walk read it (`--elements`).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/element.h"

namespace motos {

class Engine;

struct ListedElement {
  ElementRef element;
  std::string name;
  // Screen pixels, origin top left.
  float x = 0, y = 0, w = 0, h = 0;
  bool world = false;     // a world sprite (else a screen control)
  bool tappable = false;  // a tap at the centre reaches it
  std::string fit = "-";  // fit, shrunk, wrapped, overflow; "-" without text
  std::string text;       // as drawn
  // The drawn shape's corners (a turned picture is no rectangle), same pixels.
  std::array<Vec2, 4> quad{};
  // Whether a screen point (origin top left) lies on what is drawn.
  bool Contains(float px, float py) const;
  float cx() const { return x + w / 2; }
  float cy() const { return y + h / 2; }
  bool Overlaps(const ListedElement& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
};

// Tabs, new lines and backslashes written as \t, \n, \r and \\.
std::string EscapeListingText(const std::string& s);
// NAME<TAB>X,Y,W,H<TAB>TAPPABLE<TAB>FIT<TAB>TEXT (whole pixels).
std::string ListingLine(const ListedElement& e);
// Sets each element's `tappable` from the engine's touch routing at its centre.
void MarkTappable(const Engine& engine, std::vector<ListedElement>* list);
bool WriteElementListing(const std::vector<ListedElement>& list, const std::string& path, std::string* error);

}  // namespace motos
