// A short message to the player that shows for a few seconds and goes: why a
// tap did nothing ("the board is full"). A notice element sits on the main
// screen and in each panel that can refuse something; Say() uses the one of
// the topmost shown panel, so the message is never hidden under a panel.
//
//   Notice::Say(Tr("board_full"));
#pragma once
#include <string>

#include "platform/behaviour.h"

namespace motos {

class Notice : public Behaviour {
  MOTOS_COMPONENT(Notice)
  float seconds = 2.5f;  // real time shown
  // Shows the message here (its Text, on this element or a child).
  void Show(const std::string& message);
  // Shows the message on the notice of the topmost shown panel, else on the
  // main screen's. Gives the text element written (for right-to-left
  // shaping by the caller), or null when the scene has no notice.
  static Element* Say(const std::string& message);
  const std::string& shown() const { return message_; }
  Element* TextElement() const;

 private:
  Routine HideLater(long long serial);
  std::string message_;
  long long serial_ = 0;
};

}  // namespace motos
