// The board on "pista2": the 15 slots, the motos standing on them, the queue
// of boxes waiting for a free slot, the periodic free box, the pending money
// that laps and small rewards gather before it is paid, the unlock progress
// bar and the test for a board on which nothing can move.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/box_queue_text.h"
#include "core/income_ledger.h"
#include "core/letter_money.h"
#include "platform/behaviour.h"

namespace motos {

class ManagementApp;
class ManagementMoto;

// One slot: "slot_x", "slot_y" (fixed centre), "active" (1 in play), "moto_id"
// (object number of the moto on it, 0 for none), "box" (1 while a box stands
// on it). Doubles, so an object number stays exact however long the game runs.
using SlotRecord = std::map<std::string, double, std::less<>>;

// The board's state that outlives a reload of the scene, kept by the engine
// (Engine::Lasting): a new engine starts from these values.
struct BoardWide {
  std::vector<SlotRecord> slots_pos;  // slot N is slots_pos[N - 1]
  std::string slot_name = "Slot_GrisOscuro";
  // The motos on the board by object number (running or not; never the riding copies).
  std::map<uint64_t, ElementRef> motos;
  int next_box = 15;            // whole seconds of game time
  bool block_removing = false;  // holds the pending money back (wheels purchase)
};

// A box that waits for a free slot.
class Inventory : public Behaviour {
  MOTOS_COMPONENT(Inventory)

  // The running engine's board-wide state.
  static BoardWide& Wide();

  // Fills the slot table afresh (once per run) and empties the registry.
  static void BuildSlotTable();
  // The restart: every record back to inactive and empty, the registry emptied.
  static void ResetBoard();
  // Slot record N (1-based), or null outside 1..15.
  static SlotRecord* Slot(int n);
  // The moto registered under an object number, or null.
  static Element* MotoById(uint64_t id);
  static ManagementMoto* RecordOf(Element* moto);

  std::deque<BoxRequest> box_queue;
  MoneyIncrements money_letters;  // pending money, one entry per letter, not normalised
  float next_money = 1;
  float next_money_secs = 0.5f;
  int next_box_secs = 20;
  ManagementApp* managementApp = nullptr;
  ElementRef lastBuyed;
  ElementRef progressbar_box, progressbar;
  ElementRef progress_moto1, progress_moto2;
  ElementRef garbage_box;

  void Start() override;
  void Update() override;

  // Puts a new moto on the first free slot, in a box (box_name) or at once
  // (empty box_name), and pays for it when price is not 0. With queue, a
  // request that finds no slot waits; priority lets it past waiting requests.
  bool Allocate(const std::string& model, const std::string& box_name, const std::string& letter, float price,
                bool queue, bool priority);
  void NewSlot(int amount);
  void OpenBox(const std::string& model, int slot);
  static Element* InstantiateMoto(const std::string& model, SlotRecord& record, int slot);
  // Start-up only: puts the board moto of the record back on the track, where it was.
  static void InstantiateMotoRunning(SlotRecord& record);
  static bool IsMotosRunning();
  void AccumulateMoney(const std::string& letter, float amount, IncomeSource source = IncomeSource::kOther);
  void SetProgressBar(bool update_images);
  bool CheckNoPossibleMovement();
  // What a save keeps of the boxes not yet on the board: the moto boxes still
  // falling (paid for, or given, but on no slot yet), then the waiting queue.
  std::vector<BoxRequest> BoxesToSave();
  // Pays the pending money into the balance now (before a save), unless it is
  // held back.
  void PayPendingNow();

  // Start-up: slot objects of unlocked slots, their motos and riders.
  void RestoreBoard();
  // A slot object from the slot template, named slot_name + "_" + N.
  static Element* CreateSlotObject(int slot);
  // A moto object of a model at a place, ready to be dragged.
  static Element* CreateMoto(const std::string& model, Vec3 at);
  // The per-second share of a moto while it rides.
  static LetterValue PerSecondShare(const ManagementApp& app, const ManagementMoto& moto);
  // The progress value written on a model's template (0 when it has none).
  static double TemplateProgressValue(const std::string& model);

  ManagementApp* App();

 private:
  Routine BoxQueueRoutine();
  void PayPending();

  struct FallingBox {
    ElementRef box;
    BoxRequest request;
  };
  std::vector<FallingBox> falling_;
};

// The board on "pista2" (hidden too); null when the scene has none.
Inventory* FindInventory();

// Sprite paths of a model: its coloured picture and its black silhouette.
std::string MotoPicture(const std::string& model);
std::string MotoSilhouette(const std::string& model);

}  // namespace motos
