// The shop panel: opened by the shop button, closed by its close button, with
// two tabs (motos and equipment) that each show one scrolling list.
#pragma once
#include <string>

#include "platform/behaviour.h"
#include "shop/panel_support.h"

namespace motos {

class ShopPanel : public Behaviour {
  MOTOS_COMPONENT(ShopPanel)
  ElementRef moto_view;        // "ScrollView_Shop_Moto"
  ElementRef equipment_view;   // "ScrollView_Shop_Equipment"
  ElementRef moto_tab;         // "Button_Shop_Moto"
  ElementRef equipment_tab;    // "Button_Shop_Equipment"
  std::string tab_on = "ui/tab_on";
  std::string tab_off = "ui/tab_off";

  // Opens on the moto tab.
  void Open();
  // Plays the closing animation; the lists close the shop when the panel hides.
  void Close();
  void ShowMotos();
  void ShowEquipment();
  bool IsOpen() const;

 private:
  void Select(bool motos);
  // Wide screens: the title, the close button, the tabs and the lists move up
  // (again after the screen crossed the wide line, see WideScreenFit).
  void FitWideScreen();
  WideScreenFit wide_fit_;
};

}  // namespace motos
