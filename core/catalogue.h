// The fixed tables of the game: the 42 moto models with their starting shop
// state, the equipment, guide-step and daily-reward name lists, and the box
// and status correction applied to saves whose highest unlocked model lies
// between Moto18 and Moto28.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace motos {

inline constexpr int kMotoModels = 42;
inline constexpr int kEquipmentLevels = 9;

// A model's place in the moto shop, saved as its number under "MotoNStatus".
enum class MotoStatus : int {
  kLocked = 0,  // not shown yet
  kShown = 1,   // shown, not for sale
  kMoney = 2,   // for sale for money
  kVideo = 3,   // for a rewarded video
  kScrews = 4,  // for screws
};
inline constexpr int kMaxMotoStatus = 4;
constexpr int ToInt(MotoStatus s) { return static_cast<int>(s); }
// The saved number's status; a number out of range reads as locked.
constexpr MotoStatus ToMotoStatus(int n) {
  return n >= 0 && n <= kMaxMotoStatus ? static_cast<MotoStatus>(n) : MotoStatus::kLocked;
}

struct MotoCatalogueEntry {
  int status;              // a MotoStatus: kLocked or kMoney
  std::string_view letter; // group name of the price ("" for units)
  std::string_view price;  // kept as text: start-up reads it as a float
  int screws;              // price in screws while the status is kScrews
};

// Index 0 is Moto1.
std::span<const MotoCatalogueEntry, kMotoModels> MotoCatalogue();

// "Moto" + n; n is 1-based.
std::string MotoName(int n);
// 1..42 for "Moto1".."Moto42" written without leading zeros, else 0.
int MotoNumber(std::string_view name);

std::vector<std::string> MotoNames();         // "Moto1" .. "Moto42"
std::vector<std::string> EquipmentNames();    // "Speed1", "Earning1", "Discount1", ... "Discount9"
std::vector<std::string> GuideNames();        // the 34 tutorial steps in order
// The same, indexed by GuideStep: the one table of the steps' names.
std::span<const std::string_view, 34> GuideStepNames();
std::vector<std::string> FidelityDayNames();  // "Day1" .. "Day7"
std::vector<std::string> LetterAlphabet();    // "A" .. "Z"

// "Moto" + N + "Status" / "Letter" / "Price" / "Screws" -> catalogue text.
using CatalogueMap = std::map<std::string, std::string, std::less<>>;
CatalogueMap BuildMotoCatalogueMap();

// One row of the correction by highest unlocked model.
struct UnlockCorrection {
  std::string_view highest;
  std::string_view free_box;
  std::string_view rewarded_box;
  std::string_view money_box;
  std::array<std::string_view, 2> status1;
  std::array<std::string_view, 2> status2;  // second may be empty
  std::string_view status3;
  std::string_view status4;
};

std::span<const UnlockCorrection> UnlockCorrections();
// The row for that model, or nullptr when none applies.
const UnlockCorrection* FindUnlockCorrection(std::string_view highest_unlocked);

}  // namespace motos
