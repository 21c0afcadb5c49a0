// Scene and template files: JSON descriptions of element trees.
#pragma once
#include <memory>
#include <string>

#include "platform/data_error.h"
#include "platform/registry.h"

namespace motos {

class Scene;

// A file that could not be read as JSON; `error` holds the file and the reason apart.
struct JsonReadError : LoadError {
  explicit JsonReadError(DataError e) : LoadError(e.Text()), error(std::move(e)) {}
  DataError error;
};

// Reads and parses a JSON file; throws JsonReadError naming the file and the reason.
Json ReadJsonFile(const std::string& path);

// Builds one element (and its subtree) from its description. Throws LoadError
// with "FILE: element 'NAME': reason".
std::unique_ptr<Element> BuildElement(const Json& desc, LoadContext& ctx, const std::string& file);
// Resolves the references collected while building; `scope` is searched first.
void ResolveRefs(LoadContext& ctx, const Scene* scene, const std::string& file);
// Builds a whole scene from a parsed document.
std::unique_ptr<Scene> BuildScene(const Json& doc, const std::string& file);
// Loads data/scenes/NAME.json.
std::unique_ptr<Scene> LoadSceneFile(const std::string& path, std::string* error);

// Writes an element subtree back to its description (used to copy elements).
Json DescribeElement(const Element& e);

// Templates by path, parsed once and kept.
const Json* FindTemplate(const std::string& path, std::string* error);
void ClearTemplateCache();

}  // namespace motos
