/*
 * Holds the fixed tables and builds the names and text keys derived from them. Model numbers start
 * at 1 and array positions at 0, and MotoName and MotoNumber convert between number and name. The
 * tables are constants, so the spans and row pointers handed out stay valid for the whole run,
 * while the list and map functions build a new copy on every call.
 */
#include "core/catalogue.h"

namespace motos {
namespace {

// Only Moto1 starts out for sale. Each price is about double the one before, and the letter moves
// on past a thousand: 614.4 K is followed by 1.22 M. An entry left out would still compile and
// leave an empty last model, so keep 42 rows.
constexpr std::array<MotoCatalogueEntry, kMotoModels> kMotos = {{
    {2, "", "300", 0},      {0, "", "600", 6},      {0, "K", "1.2", 9},     {0, "K", "2.4", 9},
    {0, "K", "4.8", 9},     {0, "K", "9.6", 12},    {0, "K", "19.2", 12},   {0, "K", "38.4", 12},
    {0, "K", "76.8", 15},   {0, "K", "153.6", 15},  {0, "K", "307.2", 15},  {0, "K", "614.4", 18},
    {0, "M", "1.22", 18},   {0, "M", "2.45", 18},   {0, "M", "4.91", 21},   {0, "M", "9.83", 21},
    {0, "M", "19.66", 21},  {0, "M", "39.32", 24},  {0, "M", "78.64", 24},  {0, "M", "157.28", 24},
    {0, "M", "314.57", 27}, {0, "M", "629.14", 27}, {0, "B", "1.25", 30},   {0, "B", "2.51", 30},
    {0, "B", "5.03", 30},   {0, "B", "10.06", 30},  {0, "B", "20.13", 30},  {0, "B", "40.26", 30},
    {0, "B", "80.53", 30},  {0, "B", "161.06", 30}, {0, "B", "322.12", 30}, {0, "B", "644.24", 30},
    {0, "T", "1.28", 30},   {0, "T", "2.57", 30},   {0, "T", "5.15", 30},   {0, "T", "10.3", 30},
    {0, "T", "20.61", 30},  {0, "T", "41.23", 30},  {0, "T", "82.46", 30},  {0, "T", "164.92", 30},
    {0, "T", "329.85", 30}, {0, "T", "659.7", 30},
}};

// Positions matter because GuideStep indexes this table: a name inserted or moved shifts the
// meaning of those after it.
constexpr std::array<std::string_view, 34> kGuide = {
    "Welcome", "Run",      "Run5",      "Sprint",   "Sprint2",     "Sprint5",      "Merge",
    "Merge5",  "Store",    "Store2",    "Store5",   "LastBuyed",   "LastBuyed2",   "LastBuyed5",
    "Wheels",  "Wheels5",  "Screws",    "Screws5",  "Insects",     "Insects2",     "Insects5",
    "Turbo",   "Turbo2",   "Turbo5",    "Menu",     "Menu5",       "Garbage",      "Mission",
    "Mission5", "Roulette", "Roulette5", "Meteorology", "Meteorology2", "Meteorology5"};

// The steps between rows are uneven, so they cannot be replaced by a formula: Moto19 and Moto20
// share the free box Moto9, and Moto23 and Moto24 differ only in their own name. The first status1
// entry is the highest model itself.
constexpr std::array<UnlockCorrection, 11> kCorrections = {{
    {"Moto18", "Moto8", "Moto12", "Moto16", {"Moto18", "Moto15"}, {"Moto13", ""}, "Moto14", "Moto16"},
    {"Moto19", "Moto9", "Moto13", "Moto17", {"Moto19", "Moto16"}, {"Moto14", ""}, "Moto15", "Moto17"},
    {"Moto20", "Moto9", "Moto13", "Moto18", {"Moto20", "Moto17"}, {"Moto14", ""}, "Moto15", "Moto18"},
    {"Moto21", "Moto10", "Moto14", "Moto19", {"Moto21", "Moto18"}, {"Moto15", ""}, "Moto16", "Moto19"},
    {"Moto22", "Moto11", "Moto15", "Moto20", {"Moto22", "Moto19"}, {"Moto16", ""}, "Moto17", "Moto20"},
    {"Moto23", "Moto12", "Moto16", "Moto21", {"Moto23", "Moto20"}, {"Moto17", "Moto16"}, "Moto18", "Moto21"},
    {"Moto24", "Moto12", "Moto16", "Moto21", {"Moto24", "Moto20"}, {"Moto17", "Moto16"}, "Moto18", "Moto21"},
    {"Moto25", "Moto13", "Moto17", "Moto22", {"Moto25", "Moto21"}, {"Moto18", ""}, "Moto19", "Moto22"},
    {"Moto26", "Moto14", "Moto18", "Moto23", {"Moto26", "Moto22"}, {"Moto19", ""}, "Moto20", "Moto23"},
    {"Moto27", "Moto15", "Moto19", "Moto24", {"Moto27", "Moto23"}, {"Moto20", ""}, "Moto21", "Moto24"},
    {"Moto28", "Moto15", "Moto19", "Moto25", {"Moto28", "Moto24"}, {"Moto20", "Moto16"}, "Moto21", "Moto25"},
}};

}  // namespace

std::span<const MotoCatalogueEntry, kMotoModels> MotoCatalogue() { return kMotos; }

std::string MotoName(int n) { return "Moto" + std::to_string(n); }

// Accepts exactly the names MotoName gives for 1 to 42. "Moto12" builds 1 and then 12, while
// "Moto", "Moto05", "Moto4x" and "Moto43" all give 0. At most two digits get through, so the sum
// cannot overflow.
int MotoNumber(std::string_view name) {
  constexpr std::string_view prefix = "Moto";
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 2) return 0;
  if (name.substr(0, prefix.size()) != prefix) return 0;
  std::string_view digits = name.substr(prefix.size());
  if (digits[0] == '0') return 0;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= kMotoModels ? n : 0;
}

std::vector<std::string> MotoNames() {
  std::vector<std::string> out;
  out.reserve(kMotoModels);
  for (int n = 1; n <= kMotoModels; ++n) out.push_back(MotoName(n));
  return out;
}

// Gives 27 names, grouped by level and not by kind.
std::vector<std::string> EquipmentNames() {
  std::vector<std::string> out;
  out.reserve(3 * kEquipmentLevels);
  for (int n = 1; n <= kEquipmentLevels; ++n) {
    const std::string level = std::to_string(n);
    out.push_back("Speed" + level);
    out.push_back("Earning" + level);
    out.push_back("Discount" + level);
  }
  return out;
}

std::vector<std::string> GuideNames() { return {kGuide.begin(), kGuide.end()}; }

std::span<const std::string_view, 34> GuideStepNames() { return kGuide; }

std::vector<std::string> FidelityDayNames() {
  std::vector<std::string> out;
  for (int n = 1; n <= 7; ++n) out.push_back("Day" + std::to_string(n));
  return out;
}

std::vector<std::string> LetterAlphabet() {
  std::vector<std::string> out;
  // Builds a string of one character, c.
  for (char c = 'A'; c <= 'Z'; ++c) out.emplace_back(1, c);
  return out;
}

// Gives four keys per model, 168 in all. Moto3, for example, yields Moto3Status "0", Moto3Letter
// "K", Moto3Price "1.2" and Moto3Screws "9".
CatalogueMap BuildMotoCatalogueMap() {
  CatalogueMap map;
  for (int n = 1; n <= kMotoModels; ++n) {
    const MotoCatalogueEntry& e = kMotos[n - 1];
    const std::string base = MotoName(n);
    map.emplace(base + "Status", std::to_string(e.status));
    map.emplace(base + "Letter", std::string(e.letter));
    map.emplace(base + "Price", std::string(e.price));
    map.emplace(base + "Screws", std::to_string(e.screws));
  }
  return map;
}

std::span<const UnlockCorrection> UnlockCorrections() { return kCorrections; }

// The name must match a row exactly, so a model below Moto18 or above Moto28 gives nullptr and
// callers must test for it. The row belongs to the table and must not be freed.
const UnlockCorrection* FindUnlockCorrection(std::string_view highest_unlocked) {
  for (const UnlockCorrection& row : kCorrections)
    if (row.highest == highest_unlocked) return &row;
  return nullptr;
}

}  // namespace motos
