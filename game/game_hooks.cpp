// The seams filled: what the board and the shop ask of the shop and the guide.
#include "game/game_hooks.h"

#include "core/management_app.h"
#include "game/game_director.h"
#include "guide/dialogue.h"
#include "guide/pointer_hints.h"
#include "platform/engine.h"
#include "shop/last_buyed.h"
#include "shop/moto_shop.h"
#include "shop/video_rewarded.h"

namespace motos {

// The director's hints must exist before this call, since hints() dereferences them; Awake creates
// them first.
void WireGameHooks(ManagementApp& app, GameDirector& director) {
  GameHooks& hooks = app.hooks;
  // The manager owns its hooks, so they may hold it; the director lives on the
  // same element, so as long.
  PointerHints* hints = &director.hints();
  // Captures the pointer by value, as the local is gone when the hook runs. The PointerHints
  // belongs to the director, so replacing it there would call for wiring the hooks again.
  hooks.pointer_to = [hints](Element* hand, const std::string& mode, Vec3 from, Vec3 to) {
    hints->PointerTo(hand, mode, from, to);
  };
  hooks.new_pointer = [hints](const std::string& mode, Vec3 from, Vec3 to) {
    return hints->NewPointer(mode, from, to);
  };
  hooks.show_particle = [&director](const std::string& name, Element* reference, int amount, int less_amount,
                                    float revenue_amount, const std::string& revenue_letter, float x, float y) {
    return director.ShowParticle(name, reference, amount, less_amount, revenue_amount, revenue_letter, x, y);
  };
  hooks.set_money_per_sec = [&director] { director.SetMoneyPerSec(); };
  hooks.display_money_per_sec = [&director] { director.DisplayMoneyPerSec(); };
  hooks.restart_game = [&director](bool save) { director.RestartGame(save); };
  // The list is looked up at each call rather than held, and nothing happens when it is not in the
  // scene.
  hooks.refresh_moto_list = [] {
    if (Element* list = E().FindAmongAll("Content_Shop_Moto"))
      if (auto* shop = list->Get<ShopScrollListMoto>()) shop->Refresh();
  };
  hooks.refresh_last_bought = [](Element* button) {
    if (auto* last = button ? button->Get<LastBuyed>() : nullptr) last->Refresh();
  };
  // Only copies the offer into the panel; showing it is left to the caller. False means a null
  // panel or one without VideoRewarded, with nothing written.
  hooks.offer_video = [](Element* panel, const VideoOffer& o) {
    auto* offer = panel ? panel->Get<VideoRewarded>() : nullptr;
    if (!offer) return false;
    offer->amount = o.amount;
    offer->letter = o.letter;
    offer->reward = o.reward;
    offer->reward_without_video = o.without_video;
    return true;
  };
  // False tells the caller that no Dialogue received the step, because the layer is null or has
  // none.
  hooks.guide_viewed = [](Element* layer, const std::string& step) {
    auto* dialogue = layer ? layer->Get<Dialogue>() : nullptr;
    if (!dialogue) return false;
    dialogue->GuideViewed(step);
    return true;
  };
}

}  // namespace motos
