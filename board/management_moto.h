// The record every moto object carries: the model's numbers and unlock lists,
// its place on the board and its running state; and what a first merge into
// a model changes.
#pragma once
#include <string>

#include "core/catalogue.h"
#include "platform/behaviour.h"

namespace motos {

class ManagementApp;
class Inventory;

class ManagementMoto : public Behaviour {
  MOTOS_COMPONENT(ManagementMoto)
  ManagementApp* managementApp = nullptr;
  Inventory* inventory = nullptr;

  // Template values.
  std::string real_name;
  double progress_value = 0;
  float revenue_amount = 0;
  std::string revenue_letter;
  float revenue_persec_amount = 0;
  std::string revenue_persec_letter;
  std::string merge_free_box;
  std::string merge_rewarded_box;
  std::string merge_display;
  std::string merge_money;
  std::string merge_video;
  std::string merge_screws;

  // Place and running state.
  int slot_occupied = 0;
  bool running = false;
  ElementRef moto_running;
  bool meteorology_effect = false;

  void OnEnable() override;
  // On the new moto when a merge completes; `old_picture` is the merged models' sprite.
  void ProgressAtMerge(const std::string& old_picture);
  void SetStatus(const std::string& list, MotoStatus status);
  Routine ShowPanelNewMoto(ElementRef panel);

  // The moto's picture (its sprite).
  std::string Picture() const;

 private:
  // The shop's moto list shows the new statuses.
  void RefreshShopList();
};

}  // namespace motos
