#include "guide/management_guide.h"

#include "board/inventory.h"
#include "core/management_app.h"

namespace motos {

MOTOS_REGISTER(ManagementGuide) {
  GuideControls::Describe(t);
  t.Method("GuideViewed", &ManagementGuide::GuideViewed)
      .Method("GuideHidden", &ManagementGuide::GuideHidden)
      .Method("RewardMoto", &ManagementGuide::RewardMoto)
      .Method("ScheduleOpenStore", &ManagementGuide::ScheduleOpenStore);
}

void ManagementGuide::Find() {
  if (!managementApp) managementApp = FindManagementApp();
  if (!inventory) inventory = FindInventory();
  FindMissing(managementApp);
}

void ManagementGuide::Start() { Find(); }

void ManagementGuide::OnEnable() {
  if (auto* overlay = element()->Get<Image>()) overlay->SetEnabled(true);
  E().clock().time_scale = 0;
  if (Element* level = panel_level.Get()) level->SetActive(false);
}

void ManagementGuide::OnDisable() {
  if (!Engine::Exists()) return;
  E().clock().time_scale = 1;
}

void ManagementGuide::Close() {
  // The pages go with the layer, so the next page shown is the only one.
  for (auto& page : element()->children())
    if (page->name.rfind("Panel_Guide_", 0) == 0) page->SetActive(false);
  element()->SetActive(false);
}

void ManagementGuide::GuideViewed(const std::string& step) {
  Find();
  ManagementApp* app = managementApp;
  if (!app) return;
  guide::MarkStep(*app, step);
  // A page brings its control in whole: shown, and no longer drawn faded, so
  // the player can use it at once.
  if (step != GuideStepName(GuideStep::kGarbage)) {
    BringIn(*app, step, true);
  } else if (Element* trash = button_garbage.Get()) {
    trash->SetActive(true);
    Vec3 at = trash->Position();
    app->NewPointer("static", at, at);
  }
  Close();
}

void ManagementGuide::GuideHidden() {
  if (auto* overlay = element()->Get<Image>()) overlay->SetEnabled(false);
  E().clock().time_scale = 1;
  Close();
}

void ManagementGuide::RewardMoto() {
  Find();
  if (!managementApp || !inventory || managementApp->Guide(GuideStep::kWelcome) != 0) return;
  for (int i = 0; i < 2; ++i) inventory->Allocate("Moto1", "Box5", "", 0, false, false);
}

void ManagementGuide::ScheduleOpenStore() { StartRoutine(OpenStoreLater()); }

Routine ManagementGuide::OpenStoreLater() {
  co_await WaitRealtime(5.0);
  Find();
  if (!managementApp || managementApp->Guide(GuideStep::kStore) != 0) co_return;
  Element* page = E().FindAmongAll("Panel_Guide_Store");
  if (!page) co_return;
  // Shown afresh, so the layer pauses the game again.
  element()->SetActive(false);
  element()->SetActive(true);
  page->SetActive(true);
}

}  // namespace motos
