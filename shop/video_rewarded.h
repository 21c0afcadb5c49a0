// The rewarded-video offer on two panels: "Panel_Video", prepared by the
// reward insect and opened by its turbo pickup, grants money, boxes or screws
// only for a video watched to the end; "Panel_MoneyBox", opened by a money box,
// always pays its money on closing, and a watched video doubles it first.
#pragma once
#include <string>

#include "platform/behaviour.h"
#include "shop/panel_support.h"

namespace motos {

class ManagementApp;
class Inventory;

class VideoRewarded : public Behaviour {
  MOTOS_COMPONENT(VideoRewarded)
  ManagementApp* managementApp = nullptr;
  Inventory* inventory = nullptr;
  bool reward_without_video = false;  // the money box: paid even without the video
  std::string reward = "money";       // "money", "box" or "screw"
  float amount = 0;                   // money in `letter`, or boxes, or screws
  std::string letter;
  bool video_seen = false;
  ElementRef revenueText;             // the money box's amount label
  ElementRef imageVideo, imageLoadingVideo;
  ElementRef quantity;                // the amount label of the insect's offer
  ElementRef image;                   // its reward picture
  std::string money = "icons/coin", box = "boxes/Box3", screw = "icons/screw";
  ElementRef buttonVideo;
  ElementRef particle_money, particle_screws;
  ElementRef pointer_hand;            // "Image_Video_Cerrar_PointerHand" when unset
  ElementRef canvas_dialogue;         // "Canvas_DIALOGUE" when unset
  int next_check_showrewarded = -1;   // whole seconds of game time; -1 not waiting

  void OnEnable() override;
  void Update() override;

  void Confirm();
  void Close();
  void SetRevenue();
  void EnableButton();
  void DisableButton();
  void ViewLoadingVideo(bool loading);
  Routine ScheduleClose();

  // The amount and letter of a money offer: 1000 or more moves to the next
  // letter, at three decimals (the top letter keeps the amount as it is).
  struct Money {
    float amount = 0;
    std::string letter;
  };
  static Money NextLetterForm(float amount, const std::string& letter);

 private:
  ManagementApp* App();
  void Watched();
  void ShowAmount();
  WideScreenFit wide_fit_;
  bool closed_ = true;
  DialogueLayerAside dialogue_aside_;
};

}  // namespace motos
