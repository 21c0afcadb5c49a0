// What the lower layers ask of the higher ones, as typed calls: the board
// telling the shop, the board and the shop telling the guide. Declared here,
// on the game manager's state, so every layer from the board up sees them;
// game/ fills them when the manager is created (WireGameHooks). An unfilled
// hook does nothing and answers false.
#pragma once
#include <functional>
#include <string>

#include "platform/math.h"

namespace motos {

class Element;

// A rewarded-video offer as the board prepares it.
struct VideoOffer {
  float amount = 0;              // money in `letter`, or boxes, or screws
  std::string letter;
  std::string reward = "money";  // "money", "box" or "screw"
  bool without_video = false;    // paid even when no video plays
};

struct GameHooks {
  // shop: a first unlock adds a model to the moto shop's list.
  std::function<void()> refresh_moto_list;
  // shop: the last-bought button on `button` shows the moto just bought.
  std::function<void(Element* button)> refresh_last_bought;
  // shop: the video offer on `panel` takes this reward; false without one.
  std::function<bool(Element* panel, const VideoOffer& offer)> offer_video;
  // guide: the dialogue layer `layer` marks a tutorial step viewed; false when
  // the layer has no dialogue presenter.
  std::function<bool(Element* layer, const std::string& step)> guide_viewed;
  // guide: a pointer hand over what the player should touch (ManagementApp::PointerTo).
  std::function<void(Element* hand, const std::string& mode, Vec3 from, Vec3 to)> pointer_to;
  std::function<Element*(const std::string& mode, Vec3 from, Vec3 to)> new_pointer;
  // game: an effect by name (ManagementApp::ShowParticle); the copy it leaves, or null.
  std::function<Element*(const std::string& name, Element* reference, int amount, int less_amount,
                         float revenue_amount, const std::string& revenue_letter, float position_x,
                         float position_y)>
      show_particle;
  // game: the riders' income per second from the board, and its display.
  std::function<void()> set_money_per_sec;
  std::function<void()> display_money_per_sec;
  // game: back to the loading scene, the board and the money emptied.
  std::function<void(bool save)> restart_game;

  void RefreshMotoList() const {
    if (refresh_moto_list) refresh_moto_list();
  }
  void RefreshLastBought(Element* button) const {
    if (refresh_last_bought) refresh_last_bought(button);
  }
  bool OfferVideo(Element* panel, const VideoOffer& offer) const {
    return offer_video && offer_video(panel, offer);
  }
  bool GuideViewed(Element* layer, const std::string& step) const {
    return guide_viewed && guide_viewed(layer, step);
  }
};

}  // namespace motos
