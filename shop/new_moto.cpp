/*
 * Celebrates a newly unlocked model and uses the moment of closing to introduce the next part of
 * the game. OnEnable plays the effects' sounds and clears away any tutorial dialogue in view.
 * Close hides the panel, lets OpenNextGuide open at most one tutorial dialogue, chosen by unlocked
 * models and steps not yet seen, and then saves.
 */
#include "shop/new_moto.h"

#include <cmath>

#include "core/management_app.h"
#include "platform/analytics.h"
#include "services/norvane_ads.h"
#include "ui/panel_controls.h"

namespace motos {

MOTOS_REGISTER(NewMoto) {
  t.Field("celebration_flash", &NewMoto::celebration_flash)
      .Field("fireworks1", &NewMoto::fireworks1)
      .Field("fireworks2", &NewMoto::fireworks2)
      .Field("fireworks3", &NewMoto::fireworks3)
      .Field("button_leaderboard", &NewMoto::button_leaderboard)
      .Field("canvas_dialogue", &NewMoto::canvas_dialogue)
      .Field("pointer_hand", &NewMoto::pointer_hand)
      .Method("Close", &NewMoto::Close);
}

namespace {

// Opens a tutorial dialogue the way every trigger does: the panel and its
// layer are shown and the layer's presenter marks the step.
bool OpenDialogue(const char* panel, const char* step) {
  Element* d = E().FindAmongAll(panel);
  // With no such panel the step is not marked either, so a later close tries it again. True means
  // the panel was shown, even if marking the step failed and was logged.
  if (!d) return false;
  d->SetActive(true);
  if (Element* layer = d->parent()) {
    layer->SetActive(true);
    ManagementApp* app = FindManagementApp();
    if (!app || !app->hooks.GuideViewed(layer, step))
      Log(std::string("new moto: the layer of ") + panel + " has no Dialogue to mark the step " + step);
  }
  return true;
}
}  // namespace

void NewMoto::FirstShow() {
  // Once per panel object, because the moves below are relative and would add up on every show.
  // Only screens with a width of at least 0.68 of the height are adjusted.
  first_shown_ = true;
  float ratio = static_cast<float>(E().screen_w()) / static_cast<float>(E().screen_h());
  if (ratio < 0.68f) return;
  struct Move {
    const char* name;
    float up;
  } moves[] = {{"Title_NewMoto", 10}, {"Button_NewMoto_Cerrar", 10}, {"Text_Title_NewMoto", 30}};
  for (auto& m : moves)
    if (Element* x = element()->FindChild(m.name)) x->MoveLocalY(m.up);
}

void NewMoto::OnEnable() {
  if (!managementApp) managementApp = FindManagementApp();
  ManagementApp* app = managementApp;
  if (!app) return;
  if (auto* a = element()->Get<Animator>()) a->SetBool("opened", true);
  closing_ = false;
  if (!first_shown_) FirstShow();
  if (NorvaneAds* ads = NorvaneAds::Get()) ads->BannerAd();
  bool mute = Program().settings_sounds != 1;
  for (auto* r : {&celebration_flash, &fireworks1, &fireworks2, &fireworks3})
    if (Element* e = r->Get())
      if (auto* s = e->Get<AudioSource>()) {
        // The setting is read again at every show. The sources are played even with sound off,
        // only muted.
        s->SetMute(mute);
        s->Play();
      }
  Element* hand = pointer_hand ? pointer_hand.Get() : element()->FindChild("Image_NewMoto_Cerrar_PointerHand");
  // The hand points at the close button only while exactly two models are unlocked.
  ShowHand(hand, app->unlock_motos == 2, HandAnimation::kAsItIs);
  if (!canvas_dialogue) canvas_dialogue = E().FindAmongAll("Canvas_DIALOGUE");
  if (Element* d = canvas_dialogue.Get(); d && d->ActiveInHierarchy()) {
    // The dialogues are switched off one by one as well as their layer, so when OpenDialogue shows
    // the layer again only its own panel appears. Close does not bring the old ones back.
    for (auto& c : d->children()) c->SetActive(false);
    d->SetActive(false);
  }
  E().analytics().CustomEvent("newMoto", {{"language", E().device().SystemLanguage()},
                                          {"level", static_cast<long long>(app->level)},
                                          {"motos", static_cast<long long>(app->unlock_motos)},
                                          {"merge", app->merges_done},
                                          {"videos", app->videos_seen}});
}

void NewMoto::OpenNextGuide() {
  ManagementApp* app = managementApp;
  int motos = app->unlock_motos;
  // The first match wins, so the order of the branches is the priority and one close opens one
  // dialogue at most. With 8 models and no step seen, Meteorology comes first; Mission and
  // Roulette follow on later closes. From 9 models on, an unseen Menu goes before them all.
  if (app->Guide(GuideStep::kMenu) == 0 && motos >= 9) {
    OpenDialogue("Panel_Dialogue_Menu", "Menu");
  } else if (app->Guide(GuideStep::kMeteorology) == 0 && motos > 5) {
    // At a game time of 12.7 next_insect becomes 11, a moment already past.
    OpenDialogue("Panel_Dialogue_Meteorology", "Meteorology");
    // The first weather comes at once.
    app->next_insect = static_cast<int>(std::floor(Time().time)) - 1;
  } else if (app->Guide(GuideStep::kMission) == 0 && motos >= 7) {
    OpenDialogue("Panel_Dialogue_Missions", "Mission");
  } else if (app->Guide(GuideStep::kRoulette) == 0 && motos >= 8) {
    OpenDialogue("Panel_Dialogue_Roulette", "Roulette");
  } else if (app->Guide(GuideStep::kWheels) == 0 && motos >= 10) {
    OpenDialogue("Panel_Dialogue_Wheels", "Wheels");
  }
}

void NewMoto::Close() {
  Element* self = element();
  // A second call during the closing animation would open another dialogue, so closing_ blocks it
  // until the next OnEnable.
  if (closing_ || !self->active_self()) return;
  closing_ = true;
  if (!managementApp) managementApp = FindManagementApp();
  ShowHand(pointer_hand ? pointer_hand.Get() : self->FindChild("Image_NewMoto_Cerrar_PointerHand"), false, HandAnimation::kAsItIs);
  if (auto* a = self->Get<Animator>())
    a->Close();
  else
    self->SetActive(false);
  // Without the app the panel still closes, but there is no dialogue and no save. OpenNextGuide
  // uses the pointer unchecked and relies on this test. Saving comes last, after the dialogue step
  // may have changed the app's state.
  if (!managementApp) return;
  OpenNextGuide();
  managementApp->SetPlayerPrefData();
}

}  // namespace motos
