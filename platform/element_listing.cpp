/*
 * Turns a list of drawn elements into tab-separated text and works out which of them a tap
 * reaches. MarkTappable fills each entry's flag from the engine's touch routing, and
 * WriteElementListing prints that flag as it stands, so marking has to come first.
 */
#include "platform/element_listing.h"

#include <cmath>
#include <cstdio>

#include "platform/controls.h"
#include "platform/engine.h"

namespace motos {

std::string EscapeListingText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      // Doubled so that a backslash followed by t in the text stays distinct from an escaped tab.
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

bool ListedElement::Contains(float px, float py) const {
  if (px < x || px > x + w || py < y || py > y + h) return false;
  // Inside the parallelogram: on the same side of all four edges.
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    Vec2 a = quad[i], b = quad[(i + 1) % 4];
    // The sign tells the side of edge a-b, so either winding of the corners works. Near zero (on
    // the edge's line, or a zero-length edge) it decides nothing, so with an all-zero quad the
    // rectangle alone answers.
    float cross = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    if (std::fabs(cross) < 1e-3f) continue;
    int s = cross > 0 ? 1 : -1;
    if (sign == 0) sign = s;
    else if (s != sign) return false;
  }
  return true;
}

std::string ListingLine(const ListedElement& e) {
  // Halves round away from zero: 2.5 prints as 3, -2.5 as -3.
  auto px = [](float v) { return std::to_string(static_cast<long>(std::lround(v))); };
  std::string name = EscapeListingText(e.name);
  return name + '\t' + px(e.x) + ',' + px(e.y) + ',' + px(e.w) + ',' + px(e.h) + '\t' + (e.tappable ? '1' : '0') +
         '\t' + e.fit + '\t' + EscapeListingText(e.text);
}

namespace {
bool SelfOrAncestor(const Element* a, const Element* of) {
  for (const Element* x = of; x; x = x->parent())
    if (x == a) return true;
  return false;
}
}  // namespace

void MarkTappable(const Engine& engine, std::vector<ListedElement>* list) {
  const float h = static_cast<float>(engine.screen_h()), w = static_cast<float>(engine.screen_w());
  for (ListedElement& item : *list) {
    item.tappable = false;
    Element* e = item.element.Get();
    if (!e) continue;
    float cx = item.cx(), cy = item.cy();
    if (cx < 0 || cy < 0 || cx >= w || cy >= h) continue;
    // Flips y, as the engine counts from the bottom: on a screen 800 high, a centre at 100 is
    // asked about at 700.
    Element* target = engine.TapTarget({cx, h - cy});
    if (!target) continue;
    // Reached: the target itself or a picture on it (a button's label, a
    // moto's body drawn on its collider); a world element whose collider is a
    // bare child of its own counts too.
    item.tappable = SelfOrAncestor(target, e) ||
                    (item.world && !target->is_ui && SelfOrAncestor(e, target) && !target->Get<SpriteRenderer>());
  }
}

bool WriteElementListing(const std::vector<ListedElement>& list, const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  bool ok = true;
  for (const ListedElement& e : list) {
    std::string line = ListingLine(e) + '\n';
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) ok = false;
  }
  // Closing flushes what is still buffered, so a full disk may show only here.
  if (std::fclose(f) != 0) ok = false;
  if (!ok && error) *error = "cannot write " + path;
  return ok;
}

}  // namespace motos
