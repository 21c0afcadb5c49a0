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

std::optional<std::string> CheckScenes(const std::string& root) {
  for (const char* name : {"Loading", "GameScene"}) {
    std::string err;
    if (!LoadSceneFile(root + "/scenes/" + name + ".json", &err)) return err;
  }
  return std::nullopt;
}

std::optional<std::string> CheckTemplates(const std::string& root) {
  const fs::path base = fs::path(root) / "templates";
  std::error_code ec;
  std::vector<std::string> paths;
  for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".json") continue;
    std::string rel = fs::relative(it->path(), base, ec).replace_extension().generic_string();
    if (!ec) paths.push_back(std::move(rel));
  }
  if (ec) return DataError{base.string(), "", "cannot be listed (" + ec.message() + ")"}.Text();
  if (paths.empty()) return DataError{base.string(), "", "holds no templates"}.Text();
  std::sort(paths.begin(), paths.end());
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

std::optional<std::string> CheckGameData(const std::string& data_root) {
  if (auto p = CheckScenes(data_root)) return p;
  if (auto p = CheckTemplates(data_root)) return p;
  return FirstProblem(CheckDesignedTables(data_root));
}

}  // namespace motos
