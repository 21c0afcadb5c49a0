// The touch behaviour of a board moto: press, drag and release decide between
// merging, exchanging, moving to a free slot, riding, selling and going back.
#pragma once
#include <string>

#include "board/inventory.h"
#include "platform/behaviour.h"

namespace motos {

class ManagementApp;
class ManagementMoto;
class BoxCollider;

class DragDrop : public Behaviour {
  MOTOS_COMPONENT(DragDrop)
  ManagementApp* managementApp = nullptr;
  Inventory* inventory = nullptr;
  ManagementMoto* management_moto = nullptr;
  Vec2 position;               // where it stood when last pressed; where it goes back to
  ElementRef garbage;          // the trash target, once it exists and is active

  void Awake() override;
  void Start() override;
  void OnPress() override;
  void OnDrag() override;
  void OnRelease() override;

  BoxCollider* garbage_collider() const;

  // `other` (on slot `target`) and the dragged moto change slots.
  void Exchange(Element* other, Element* target_slot_object, SlotRecord& target_record, ManagementMoto& dragged);
  // Sends `copy` of `moto` riding from the start line.
  void RunMotos(Element* moto, Element* copy, Element* start_line);
  // Two motos of catalogue index `index` become one of the next model on record `record`.
  Routine MergeMotos(SlotRecord& record, Element* dragged, Element* target, int index);

  // Start-line places, through the start line's behaviour.
  static bool StartLineCheck(Element* start_line);
  static void StartLinePut(Element* start_line);
  static void StartLineTake(Element* start_line);

 private:
  void Find();
  void ReturnToPlace();
  bool TouchesElement(const char* name) const;
  void StartLineDrop(Element* start_line);
  void TakeOffTrack();
  void Sell();
  void SlotDrop();
  void TakeSlot(int n);
  void Merge(int n, SlotRecord& record, Element* target, int index);
  void SprintTutorial(Element* copy);
  // Stops a riding copy of a board moto: copy gone, line free, record cleared, share removed.
  void StopRiding(ManagementMoto& mm, int slot);
};

// The six stored keys of a slot's rider.
void ClearRunningRecord(ManagementApp& app, int slot);
void SwapRunningRecords(ManagementApp& app, int a, int b);

// Whether two elements' colliders touch now.
bool CollidersTouch(Element* a, Element* b);

}  // namespace motos
