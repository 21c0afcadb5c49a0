#include "app/data_check.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "game/designed_tables.h"
#include "platform/data_error.h"
#include "platform/scene.h"
#include "platform/scene_file.h"

namespace motos {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> CheckScenes(const std::string& root, bool keep) {
  for (const char* name : {"Loading", "GameScene"}) {
    const std::string path = root + "/scenes/" + name + ".json";
    try {
      Json doc = ReadJsonFile(path);
      (void)BuildScene(doc, path);
      if (keep) KeepSceneDocument(path, std::move(doc));
    } catch (const LoadError& e) {
      return std::string(e.what());
    }
  }
  return std::nullopt;
}

// The templates the game makes copies of: the catalogue's motos, the six
// boxes, and what the board, the race, the insects and the effects name. A
// missing one is caught at start like a damaged one, not when the first copy
// is made (a moto that vanished, an effect that never played).
std::vector<std::string> NeededTemplates() {
  std::vector<std::string> names;
  for (int i = 1; i <= 42; ++i) names.push_back("Motos/Moto" + std::to_string(i));
  for (int i = 1; i <= 6; ++i) names.push_back("Boxes/Box" + std::to_string(i));
  for (const char* name :
       {"Slots/Slot_GrisOscuro", "Slots/resaltar_slot", "Insects/Abeja", "Insects/Avispa", "Insects/Mosquito",
        "Icons/PointerHand", "Icons/Turbo2Up", "Popups/Popup_Text_Money", "Particles/Particle_Insects_Death_Big",
        "Particles/Particle_Insects_Death_Small", "Particles/Particle_Level", "Particles/Particle_Meteorology_Rain",
        "Particles/Particle_Meteorology_Snow", "Particles/Particle_Money_Circle", "Particles/Particle_Money_Display",
        "Particles/Particle_Money_EndLine", "Particles/Particle_Moto_Container", "Particles/Particle_Moto_Merge",
        "Particles/Particle_Moto_Open_Box", "Particles/Particle_Screws_Circle", "Particles/Particle_Star_Circle",
        "Particles/Particle_Turbo_Circle"})
    names.push_back(name);
  return names;
}

std::optional<std::string> CheckTemplates(const std::string& root) {
  const fs::path base = fs::path(root) / "templates";
  std::error_code ec;
  std::vector<std::string> paths = NeededTemplates();
  for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".json") continue;
    std::string rel = fs::relative(it->path(), base, ec).replace_extension().generic_string();
    if (!ec) paths.push_back(std::move(rel));
  }
  if (ec) return DataError{base.string(), "", "cannot be listed (" + ec.message() + ")"}.Text();
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  for (const std::string& rel : paths) {
    const std::string file = (base / (rel + ".json")).string();
    try {
      // References are resolved when a copy lands in the scene; the build
      // itself checks every behaviour, field and value.
      const Json t = ReadJsonFile(file);
      LoadContext ctx;
      (void)BuildElement(t, ctx, file);
    } catch (const LoadError& e) {
      return std::string(e.what());
    }
  }
  return std::nullopt;
}

std::optional<std::string> FirstProblem(const std::vector<std::string>& problems) {
  if (problems.empty()) return std::nullopt;
  return problems.front();
}

}  // namespace

std::optional<std::string> CheckGameData(const std::string& data_root, bool keep_scenes) {
  if (auto p = CheckScenes(data_root, keep_scenes)) return p;
  if (auto p = CheckTemplates(data_root)) return p;
  return FirstProblem(CheckDesignedTables(data_root));
}

}  // namespace motos
