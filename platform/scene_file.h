// Scene and template files: JSON descriptions of element trees.
#pragma once
#include <memory>
#include <optional>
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

// A scene document read and checked at start, kept for the one load of the
// same file that follows, so the big scene is read and parsed once. Taking
// it empties the slot; a path never kept gives nothing and is read as usual.
void KeepSceneDocument(const std::string& path, Json doc);
std::optional<Json> TakeSceneDocument(const std::string& path);

// Writes an element subtree back to its description (used to copy elements).
Json DescribeElement(const Element& e);

// Templates by path, parsed once and kept.
const Json* FindTemplate(const std::string& path, std::string* error);
// Clears the parsed templates and their prototypes.
void ClearTemplateCache();

// A new tree equal to what BuildElement and ResolveRefs make of the template
// at `path` (the same elements, fields and components, made in the same
// order; references inside the tree go to the copy's own elements), copied
// from a prototype built from the file once. Null when the template has none:
// it fails to build, or a reference in it leaves the template (which only a
// build in the scene of the day can resolve); build it from the file then.
std::unique_ptr<Element> CopyTemplate(const std::string& path);

}  // namespace motos
