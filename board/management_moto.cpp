/*
 * Applies what a merge changes when its result is a model still locked. ProgressAtMerge either
 * plays a plain merge effect or runs the whole unlock: it fills the new-moto panel, moves the box
 * models on, rewrites shop statuses through SetStatus, stores the data and then refreshes the
 * progress bar and shop list. The panel itself is opened later by ShowPanelNewMoto, a routine run
 * by the app. The lists and box names come from this moto's own fields, while the results go into
 * the shared app.
 */
#include "board/management_moto.h"

#include "board/inventory.h"
#include "core/catalogue.h"
#include "core/management_app.h"
#include "services/localization.h"
#include "services/moto_names.h"

namespace motos {

MOTOS_REGISTER(ManagementMoto) {
  t.Field("real_name", &ManagementMoto::real_name)
      .Field("progress_value", &ManagementMoto::progress_value)
      .Field("revenue_amount", &ManagementMoto::revenue_amount)
      .Field("revenue_letter", &ManagementMoto::revenue_letter)
      .Field("revenue_persec_amount", &ManagementMoto::revenue_persec_amount)
      .Field("revenue_persec_letter", &ManagementMoto::revenue_persec_letter)
      .Field("merge_free_box", &ManagementMoto::merge_free_box)
      .Field("merge_rewarded_box", &ManagementMoto::merge_rewarded_box)
      .Field("merge_display", &ManagementMoto::merge_display)
      .Field("merge_money", &ManagementMoto::merge_money)
      .Field("merge_video", &ManagementMoto::merge_video)
      .Field("merge_screws", &ManagementMoto::merge_screws)
      .Field("slot_occupied", &ManagementMoto::slot_occupied)
      .Field("running", &ManagementMoto::running)
      .Field("moto_running", &ManagementMoto::moto_running)
      .Field("meteorology_effect", &ManagementMoto::meteorology_effect);
}

void ManagementMoto::OnEnable() {
  if (!managementApp) managementApp = FindManagementApp();
  if (!inventory) inventory = FindInventory();
}

// The sprite on the object wins; the path built from real_name serves only when there is no
// renderer or its sprite is empty.
std::string ManagementMoto::Picture() const {
  if (auto* sr = element()->Get<SpriteRenderer>())
    if (!sr->sprite.empty()) return sr->sprite;
  return MotoPicture(real_name);
}

void ManagementMoto::ProgressAtMerge(const std::string& old_picture) {
  if (!managementApp) managementApp = FindManagementApp();
  if (!inventory) inventory = FindInventory();
  ManagementApp* app = managementApp;
  if (!app) return;
  // A model that is no longer locked, or a welcome step not yet at 1, gets only the merge effect
  // and leaves all progress untouched.
  if (ValueOr(app->moto_status, real_name + "Status", 0) != ToInt(MotoStatus::kLocked) || app->Guide(GuideStep::kWelcome) != 1) {
    app->ShowParticle("Particle_Moto_Merge", element(), 0, 0, 0, "", 0, 0);
    return;
  }
  app->mission_unlock = 1;
  app->SetFlagAlert();
  app->unlock_motos += 1;
  // A missing panel skips only the display; the unlock below still takes place.
  if (Element* panel = E().FindAmongAll("Panel_NewMoto")) {
    // A child or image that is missing is passed over, so a panel with fewer parts still shows the
    // rest.
    auto picture = [&](const char* child, const std::string& sprite) {
      if (Element* e = panel->FindChild(child))
        if (auto* img = e->Get<Image>()) img->sprite = sprite;
    };
    picture("Image_OldMoto1", old_picture);
    picture("Image_OldMoto2", old_picture);
    picture("Image_NewMoto", Picture());
    if (Element* e = panel->FindChild("Text_Name_NewMoto"))
      if (auto* t = e->Get<Text>()) {
        t->text = MotoDisplayName(real_name);
        ShapeForDevice(e);
      }
    // The game manager runs the wait: the panel still comes if this moto is
    // merged or sold before the level panel closes.
    E().StartRoutine(app, ShowPanelNewMoto(panel));
  }
  // An empty name means no change: the app keeps the box model set by an earlier unlock.
  if (!merge_free_box.empty()) app->free_box = merge_free_box;
  if (!merge_rewarded_box.empty()) app->rewarded_box = merge_rewarded_box;
  // In this order, so a model named twice keeps the later status.
  if (!merge_display.empty()) SetStatus(merge_display, MotoStatus::kShown);
  if (!merge_money.empty()) SetStatus(merge_money, MotoStatus::kMoney);
  if (!merge_video.empty()) {
    SetStatus(merge_video, MotoStatus::kVideo);
    app->video_moto = merge_video;
  }
  if (!merge_screws.empty()) SetStatus(merge_screws, MotoStatus::kScrews);
  // From here on an opened money box takes its price and letter from this model.
  app->money_box = real_name;
  // Comes after the box models, statuses and money box are set, so that the stored data includes
  // them; a change made below this call would miss it.
  app->SetPlayerPrefData();
  if (inventory) inventory->SetProgressBar(true);
  RefreshShopList();
}

// Splits the list at commas and gives each model the same status: "Moto2,Moto3" yields "Moto2"
// from position 0, then "Moto3" from position 6. Spaces are not trimmed, so they stay part of the
// name. An empty list would still yield one empty name, which is why the callers test for that
// first.
void ManagementMoto::SetStatus(const std::string& list, MotoStatus status) {
  if (!managementApp) managementApp = FindManagementApp();
  if (!managementApp) return;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // A misspelt name would leave a stray key in the save and change nothing.
    if (MotoNumber(name) != 0)
      managementApp->moto_status[name + "Status"] = ToInt(status);
    else
      Log("moto " + real_name + ": \"" + name + "\" in an unlock list is no model");
    // The last name has no comma after it, so the loop ends here once that name is handled.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

// Touches nothing of this moto, so it may outlive it.
Routine ManagementMoto::ShowPanelNewMoto(ElementRef panel) {
  // The new-moto panel waits for the new-level panel to close.
  while (E().Find("Panel_NewLevel")) co_await WaitRealtime(1);
  // The reference is looked up only after the wait, since the panel may have gone in the meantime.
  if (Element* p = panel.Get()) p->SetActive(true);
  co_await NextFrame();
}

void ManagementMoto::RefreshShopList() {
  if (managementApp) managementApp->hooks.RefreshMotoList();
}

}  // namespace motos
