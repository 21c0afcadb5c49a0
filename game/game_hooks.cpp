// The seams filled: what the board and the shop ask of the shop and the guide.
#include "game/game_hooks.h"

#include "guide/dialogue.h"
#include "platform/engine.h"
#include "shop/last_buyed.h"
#include "shop/moto_shop.h"
#include "shop/video_rewarded.h"

namespace motos {

void WireGameHooks(GameHooks& hooks) {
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
