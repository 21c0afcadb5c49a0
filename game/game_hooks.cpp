// The seams filled: what the board and the shop ask of the shop and the guide.
#include "game/game_hooks.h"

#include "core/management_app.h"
#include "guide/dialogue.h"
#include "guide/pointer_hints.h"
#include "platform/engine.h"
#include "shop/last_buyed.h"
#include "shop/moto_shop.h"
#include "shop/video_rewarded.h"

namespace motos {

void WireGameHooks(ManagementApp& app) {
  GameHooks& hooks = app.hooks;
  // The manager owns its hooks, so they may hold it.
  hooks.pointer_to = [&app](Element* hand, const std::string& mode, Vec3 from, Vec3 to) {
    hints::PointerTo(app, hand, mode, from, to);
  };
  hooks.new_pointer = [&app](const std::string& mode, Vec3 from, Vec3 to) {
    return hints::NewPointer(app, mode, from, to);
  };
  hooks.refresh_moto_list = [] {
    if (Element* list = E().FindAmongAll("Content_Shop_Moto"))
      if (auto* shop = list->Get<ShopScrollListMoto>()) shop->Refresh();
  };
  hooks.refresh_last_bought = [](Element* button) {
    if (auto* last = button ? button->Get<LastBuyed>() : nullptr) last->Refresh();
  };
  hooks.offer_video = [](Element* panel, const VideoOffer& o) {
    auto* offer = panel ? panel->Get<VideoRewarded>() : nullptr;
    if (!offer) return false;
    offer->amount = o.amount;
    offer->letter = o.letter;
    offer->reward = o.reward;
    offer->reward_without_video = o.without_video;
    return true;
  };
  hooks.guide_viewed = [](Element* layer, const std::string& step) {
    auto* dialogue = layer ? layer->Get<Dialogue>() : nullptr;
    if (!dialogue) return false;
    dialogue->GuideViewed(step);
    return true;
  };
}

}  // namespace motos
