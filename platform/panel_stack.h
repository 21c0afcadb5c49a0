// The panels shown over the main screen, in the order they opened.
//
// A panel is a screen element with an Animator of kind "panel". It joins the
// stack when it is shown with its "opened" flag set (SetActive(true), or
// Animator::Open) and leaves when it is hidden; while it plays its closing it
// still covers what is beneath. The renderer and the touch picking walk the
// screen in the same order: each root's tree without its shown panels, then
// those panels, oldest first. So a shown panel and its dim are drawn over, and
// take the touches of, everything of the main screen beneath them (sound
// buttons, popups, counters), whatever their place in the tree; what comes in a
// later root (the ad SDK's screens) stays on top.
//
//   PanelStack::Layers layers = PanelStack::Current();   // once per draw or pick
//   for (const PanelStack::Pass& p : layers.passes)      // walk p.root; skip the
//     Walk(p.root, /*skip=*/[&](Element* e) { return layers.Deferred(e) && e != p.root; });
//
//   if (!PanelStack::CloseTop()) AskToQuit();            // the back key
//
// The stack holds no references: it is read from the live animators each
// time, so a removed panel is never left in it.
#pragma once
#include <string>
#include <vector>

#include "platform/element.h"

namespace motos {

class Animator;

class PanelStack {
 public:
  // Every shown panel, the one opened first at the front, the topmost last.
  static std::vector<Element*> Shown();
  // The topmost panel with its "opened" flag still set (not one closing), or null.
  static Element* Top();
  // Closes the topmost panel as the player would: presses its close control,
  // an active button named with "Cerrar" that reacts. False when no panel is
  // open or the topmost has no such control (it waits for the player's choice).
  static bool CloseTop();
  // The close control CloseTop would press, or null.
  static Element* CloseControl(Element* panel);

  // One subtree to walk, in order.
  struct Pass {
    Element* root;
  };
  struct Layers {
    std::vector<Pass> passes;
    std::vector<Element*> deferred;  // outermost shown panels, walked in their own pass
    bool Deferred(const Element* e) const;
    // Whether e lies inside one of the shown panels.
    bool InPanel(const Element* e) const;
  };
  // The walking order of the scene's roots and their shown panels.
  static Layers Current();

  // The screen elements with an enabled image or text, in the order the
  // renderer draws them (tests read it to check what covers what).
  static std::vector<Element*> UiDrawOrder();

  // Animator calls these: a stamp for each opening, and its panels coming and going.
  static long long NextOpenStamp();
  static void Track(Animator* a, bool live);
};

}  // namespace motos
