/*
 * Turns JSON descriptions into element trees and writes trees back as JSON. BuildElement works
 * down a description, taking a template's tree as its base where one is named, while the
 * LoadContext gathers ids and references. ResolveRefs has to run after the whole tree stands,
 * because a reference may point to an element built later. Parsed templates and the prototypes
 * made from them share one lock, and CopyTemplate clones a prototype instead of building again.
 * Faults in the data travel as LoadError, which LoadSceneFile turns into a null result and a
 * message.
 */
#include "platform/scene_file.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/data_error.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace motos {

Json ReadJsonFile(const std::string& path) {
  DataError error;
  auto doc = ReadJsonData(path, &error);
  if (!doc) throw JsonReadError(error);
  return std::move(*doc);
}

namespace {

// BuildElement refuses a key that is not listed here, so a new key has to be added to this list as
// well as read.
const char* kElementKeys[] = {"name",  "active", "tag",  "layer",      "pos",      "rot",      "scale",
                              "ui",    "anchor", "size", "components", "children", "template", "_id"};

bool KnownElementKey(const std::string& k) {
  for (auto* n : kElementKeys)
    if (k == n) return true;
  return false;
}

std::string Where(const std::string& file, const std::string& name) {
  return file + ": element '" + name + "': ";
}

// Makes one component, reads its fields and attaches it last, so a field that fails leaves the
// element without a half-filled component.
void ApplyComponent(Element& e, const Json& cj, LoadContext& ctx, const std::string& file) {
  if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
    throw LoadError(Where(file, e.name) + "a component needs a \"type\"");
  std::string type = cj["type"].get<std::string>();
  const ComponentType* t = ComponentRegistry::Get().Find(type);
  if (!t) throw LoadError(Where(file, e.name) + "unknown behaviour '" + type + "'");
  auto c = t->make();
  for (auto it = cj.begin(); it != cj.end(); ++it) {
    const std::string& k = it.key();
    if (k == "type") continue;
    if (k == "enabled") {
      if (!it.value().is_boolean()) throw LoadError(Where(file, e.name) + "'enabled' of '" + type + "' must be true or false");
      c->SetEnabled(it.value().get<bool>());
      continue;
    }
    const FieldDef* f = t->FindField(k);
    if (!f) throw LoadError(Where(file, e.name) + "'" + type + "' has no field '" + k + "'");
    // Reading a field may add references to the context. Those from this index on belong to the
    // field: with 3 gathered before and 2 added, entries 3 and 4 get its place in the file, which
    // ResolveRefs puts in its message.
    size_t before = ctx.refs.size();
    try {
      f->read(*c, it.value(), ctx);
    } catch (const LoadError& ex) {
      throw LoadError(Where(file, e.name) + "field '" + type + "." + k + "': " + ex.what());
    }
    for (size_t i = before; i < ctx.refs.size(); ++i) ctx.refs[i].where = Where(file, e.name) + "field '" + type + "." + k + "': ";
  }
  e.AttachComponent(std::move(c));
}

// A key that is absent leaves its member alone, so an element made from a template keeps the
// template's value for whatever the description does not give.
void ApplyTransform(Element& e, const Json& d, LoadContext& ctx, const std::string& file) {
  auto read = [&](const char* key, auto& member) {
    if (!d.contains(key)) return;
    try {
      FieldIO<std::decay_t<decltype(member)>>::Read(d[key], member, ctx);
    } catch (const LoadError& ex) {
      throw LoadError(Where(file, e.name) + "'" + key + "': " + ex.what());
    }
  };
  read("tag", e.tag);
  read("layer", e.layer);
  // These three are read into locals that start at the current values, so setting them back
  // changes nothing when their keys are absent.
  Vec3 pos = e.local_position();
  float rot = e.local_rotation();
  Vec2 scale = e.local_scale();
  read("pos", pos);
  read("rot", rot);
  read("scale", scale);
  e.SetLocalPosition(pos);
  e.SetLocalRotation(rot);
  e.SetLocalScale(scale);
  read("ui", e.is_ui);
  read("anchor", e.anchor);
  read("size", e.size);
}

// Everything under a screen control is a screen control too.
void MarkScreenControls(Element& e) {
  // The flag is forced on, even over a child's own "ui": false.
  for (auto& c : e.children()) {
    c->is_ui = true;
    MarkScreenControls(*c);
  }
}

}  // namespace

std::unique_ptr<Element> BuildElement(const Json& d, LoadContext& ctx, const std::string& file) {
  if (!d.is_object()) throw LoadError(file + ": an element must be an object");
  std::string name = "Element";
  if (d.contains("name")) {
    if (!d["name"].is_string()) throw LoadError(file + ": an element's name must be a text");
    name = d["name"].get<std::string>();
  }
  // The name is read before this check so that the message can say which element has the bad key.
  for (auto it = d.begin(); it != d.end(); ++it)
    if (!KnownElementKey(it.key())) throw LoadError(Where(file, name) + "unknown key '" + it.key() + "'");

  std::unique_ptr<Element> e;
  if (d.contains("template")) {
    if (!d["template"].is_string()) throw LoadError(Where(file, name) + "'template' must be a text");
    std::string path = d["template"].get<std::string>();
    std::string err;
    const Json* t = FindTemplate(path, &err);
    if (!t) throw LoadError(Where(file, name) + err);
    // The template's tree shares the caller's context, so its ids and references are settled
    // together with the rest. Its own file name is passed down to make errors point at the
    // template.
    e = BuildElement(*t, ctx, "templates/" + path + ".json");
    if (!d.contains("name")) {
      // Without a name of its own the element takes the last part of the path: "a/b" gives "b",
      // and "b" stays "b". The name inside the template is replaced either way.
      auto slash = path.rfind('/');
      name = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    e->name = name;
  } else {
    e = std::make_unique<Element>(name);
  }
  // Maps the id in the description to the new element's id for ResolveRefs. An "_id" that is not
  // an unsigned number is passed over without an error, and a repeated one maps to the element
  // built last.
  if (d.contains("_id") && d["_id"].is_number_unsigned()) ctx.id_remap[d["_id"].get<uint64_t>()] = e->id();
  ApplyTransform(*e, d, ctx, file);
  if (d.contains("active")) {
    if (!d["active"].is_boolean()) throw LoadError(Where(file, name) + "'active' must be true or false");
    e->SetActive(d["active"].get<bool>());
  }
  if (d.contains("components")) {
    if (!d["components"].is_array()) throw LoadError(Where(file, name) + "'components' must be a list");
    for (auto& cj : d["components"]) ApplyComponent(*e, cj, ctx, file);
  }
  if (d.contains("children")) {
    if (!d["children"].is_array()) throw LoadError(Where(file, name) + "'children' must be a list");
    for (auto& ch : d["children"]) e->AddChild(BuildElement(ch, ctx, file));
  }
  // Has to follow the children, since it marks only those already attached.
  if (e->is_ui) MarkScreenControls(*e);
  return e;
}

// Looks at the element itself, then depth first through its children in order. The first match
// wins, and hidden elements count.
static Element* FindInTree(Element* e, const std::string& name) {
  if (e->name == name) return e;
  for (auto& c : e->children())
    if (auto* f = FindInTree(c.get(), name)) return f;
  return nullptr;
}

// Fills each reference's slot through a pointer, so the elements built with this context must
// still be alive.
void ResolveRefs(LoadContext& ctx, const Scene* scene, const std::string& file) {
  for (auto& r : ctx.refs) {
    Element* found = nullptr;
    if (r.target[0] == '#') {
      // The text after '#' is a decimal id. If the context maps 12 to 40, "#12" finds element 40,
      // the one just built; an id without a mapping is looked up as it is.
      uint64_t id = std::strtoull(r.target.c_str() + 1, nullptr, 10);
      auto it = ctx.id_remap.find(id);
      found = Element::ById(it != ctx.id_remap.end() ? it->second : id);
      // A reference to something already gone stays empty.
    } else {
      std::string name = r.target.substr(1);
      // The trees built in this load come before the scene, so a name found in both goes to the
      // new element.
      for (auto* b : ctx.built)
        if ((found = FindInTree(b, name))) break;
      if (!found && scene) found = scene->FindAmongAll(name);
      if (!found) throw LoadError((r.where.empty() ? file + ": " : r.where) + "reference '" + r.target + "' names no element");
    }
    *r.slot = ElementRef(found);
  }
  // Emptied so that another call with the same context does not fill these slots again.
  ctx.refs.clear();
}

std::unique_ptr<Scene> BuildScene(const Json& doc, const std::string& file) {
  if (!doc.is_object()) throw LoadError(file + ": a scene must be an object");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "name" && it.key() != "elements") throw LoadError(file + ": unknown key '" + it.key() + "'");
  if (!doc.contains("name") || !doc["name"].is_string()) throw LoadError(file + ": a scene needs a \"name\"");
  if (!doc.contains("elements") || !doc["elements"].is_array()) throw LoadError(file + ": a scene needs \"elements\"");
  auto scene = std::make_unique<Scene>(doc["name"].get<std::string>());
  LoadContext ctx;
  for (auto& d : doc["elements"]) {
    Element* root = scene->AddRoot(BuildElement(d, ctx, file));
    ctx.built.push_back(root);
  }
  // Waits until every root is in place, as a reference in the first root may name an element in
  // the last.
  ResolveRefs(ctx, scene.get(), file);
  return scene;
}

namespace {
std::mutex g_kept_mutex;
std::map<std::string, Json> g_kept_scenes;
}  // namespace

void KeepSceneDocument(const std::string& path, Json doc) {
  std::lock_guard<std::mutex> lock(g_kept_mutex);
  // Keeping the same path again replaces the earlier document.
  g_kept_scenes[path] = std::move(doc);
}

std::optional<Json> TakeSceneDocument(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_kept_mutex);
  auto it = g_kept_scenes.find(path);
  if (it == g_kept_scenes.end()) return std::nullopt;
  // Moved out before the erase, which destroys the entry the iterator points to.
  std::optional<Json> doc(std::move(it->second));
  g_kept_scenes.erase(it);
  return doc;
}

std::unique_ptr<Scene> LoadSceneFile(const std::string& path, std::string* error) {
  try {
    // The kept document is found by the exact text of the path, so both sides must spell it alike.
    if (auto kept = TakeSceneDocument(path)) return BuildScene(*kept, path);
    return BuildScene(ReadJsonFile(path), path);
  } catch (const LoadError& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

// Writes the keys BuildElement reads, except "template": what came from a template is written out
// in full. The "_id" lets a rebuild map this element's id to that of its copy.
Json DescribeElement(const Element& e) {
  Json d;
  d["name"] = e.name;
  d["_id"] = e.id();
  d["active"] = e.active_self();
  if (!e.tag.empty()) d["tag"] = e.tag;
  d["layer"] = e.layer;
  d["pos"] = FieldIO<Vec3>::Write(e.local_position());
  d["rot"] = e.local_rotation();
  d["scale"] = FieldIO<Vec2>::Write(e.local_scale());
  d["ui"] = e.is_ui;
  d["anchor"] = FieldIO<Vec2>::Write(e.anchor);
  d["size"] = FieldIO<Vec2>::Write(e.size);
  Json comps = Json::array();
  for (auto& c : e.components()) {
    const ComponentType* t = ComponentRegistry::Get().Find(c->TypeName());
    // A component whose type is not registered is left out, since ApplyComponent would refuse it
    // on the way back.
    if (!t) continue;
    Json cj;
    cj["type"] = t->name;
    if (!c->enabled()) cj["enabled"] = false;
    for (auto& f : t->fields) cj[f.name] = f.write(*c);
    comps.push_back(cj);
  }
  d["components"] = comps;
  Json ch = Json::array();
  for (auto& c : e.children()) ch.push_back(DescribeElement(*c));
  d["children"] = ch;
  return d;
}

namespace {
// Guards both the parsed templates and the prototypes. It is not recursive, so code that holds it
// must not call FindTemplate or build an element, which may call it.
std::mutex g_tmpl_mutex;
// A map keeps its entries in place as others are added, so the pointers FindTemplate hands out
// hold until ClearTemplateCache.
std::map<std::string, Json> g_templates;
}  // namespace

const Json* FindTemplate(const std::string& path, std::string* error) {
  // Two dots are refused anywhere in the path, so "a..b" is turned down as well as "a/../b".
  if (path.empty() || path.find("..") != std::string::npos || path[0] == '/') {
    if (error) *error = "template path '" + path + "' is not allowed";
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_tmpl_mutex);
  auto it = g_templates.find(path);
  if (it != g_templates.end()) return &it->second;
  std::string root = Engine::Exists() ? Engine::Get().DataPath("templates/") : std::string(MOTOS_DATA_DIR) + "/templates/";
  try {
    // A failed read throws before anything is stored, so the next call tries the file again.
    Json j = ReadJsonFile(root + path + ".json");
    return &(g_templates[path] = std::move(j));
  } catch (const LoadError& e) {
    if (error) *error = std::string("template '") + path + "': " + e.what();
    return nullptr;
  }
}

namespace {

// A template built once, never in a scene, never woken: only copied.
struct Prototype {
  // Null marks a path that was tried and gave no prototype.
  std::unique_ptr<Element> root;
  std::vector<const ComponentType*> types;  // every component's, in tree order
};

// Never destroyed at exit: a prototype's components may reach statics that
// are gone by then.
std::map<std::string, std::unique_ptr<Prototype>>& Prototypes() {
  static auto* kept = new std::map<std::string, std::unique_ptr<Prototype>>();
  return *kept;
}

// Gives null for whatever a plain copy could not reproduce; CopyTemplate remembers that answer.
std::unique_ptr<Prototype> BuildPrototype(const std::string& path) {
  std::string err;
  const Json* t = FindTemplate(path, &err);
  if (!t) return nullptr;
  auto proto = std::make_unique<Prototype>();
  try {
    LoadContext ctx;
    proto->root = BuildElement(*t, ctx, "templates/" + path + ".json");
    // Only references by name inside the template itself: anything else is
    // the scene's business at the time of each build.
    for (auto& r : ctx.refs) {
      // Only '@' names can be settled here; an id reference rules out a prototype.
      if (r.target[0] != '@') return nullptr;
      Element* found = FindInTree(proto->root.get(), r.target.substr(1));
      if (!found) return nullptr;
      *r.slot = ElementRef(found);
    }
  } catch (const LoadError&) {
    return nullptr;
  }
  std::vector<const Element*> todo{proto->root.get()};
  while (!todo.empty()) {
    const Element* e = todo.back();
    todo.pop_back();
    for (auto& c : e->components()) {
      const ComponentType* type = ComponentRegistry::Get().Find(c->TypeName());
      if (!type) return nullptr;
      proto->types.push_back(type);
    }
    // Pushed in reverse so that the first child is popped first. For a root with children A and B,
    // where A holds C, the visits run root, A, C, B, the order in which CopyElement recurses.
    for (auto it = e->children().rbegin(); it != e->children().rend(); ++it) todo.push_back(it->get());
  }
  return proto;
}

struct CopyState {
  const Prototype& proto;
  // Index of the next entry in the prototype's types. It moves on by one for each component
  // copied, so CopyElement must meet the components in the order BuildPrototype listed them.
  size_t next_type = 0;
  RefMap refs;
  struct Pair {
    const Component* from;
    Component* to;
    const ComponentType* type;
  };
  std::vector<Pair> pairs;
};

// The same steps in the same order as BuildElement: the element, its
// transform and shown flag, its components, then its children.
std::unique_ptr<Element> CopyElement(const Element& src, CopyState& st) {
  auto e = std::make_unique<Element>(src.name);
  // Ties the source's id to its copy, so that the field copies in CopyTemplate can point
  // references at the new tree.
  st.refs.pairs.push_back({src.id(), e.get()});
  e->tag = src.tag;
  e->layer = src.layer;
  e->SetLocalPosition(src.local_position());
  e->SetLocalRotation(src.local_rotation());
  e->SetLocalScale(src.local_scale());
  e->is_ui = src.is_ui;
  e->anchor = src.anchor;
  e->size = src.size;
  if (!src.active_self()) e->SetActive(false);
  for (auto& c : src.components()) {
    const ComponentType* type = st.proto.types[st.next_type++];
    auto copy = type->make();
    if (!c->enabled()) copy->SetEnabled(false);
    // The raw pointer is taken before ownership moves to the element; the component itself stays
    // where it is.
    st.pairs.push_back({c.get(), copy.get(), type});
    e->AttachComponent(std::move(copy));
  }
  for (auto& ch : src.children()) e->AddChild(CopyElement(*ch, st));
  return e;
}

}  // namespace

std::unique_ptr<Element> CopyTemplate(const std::string& path) {
  const Prototype* proto = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_tmpl_mutex);
    auto it = Prototypes().find(path);
    if (it != Prototypes().end()) proto = it->second.get();
  }
  if (!proto) {
    // Built without the lock, because BuildPrototype takes it through FindTemplate.
    auto built = BuildPrototype(path);
    std::lock_guard<std::mutex> lock(g_tmpl_mutex);
    auto& slot = Prototypes()[path];
    // Another thread may have filled the slot in the meantime; the first prototype then stays and
    // this one is dropped. A failure is stored as a prototype without a root, so it is not tried
    // again on each call.
    if (!slot) slot = built ? std::move(built) : std::make_unique<Prototype>();
    proto = slot.get();
  }
  if (!proto->root) return nullptr;
  CopyState st{*proto, 0, {}, {}};
  auto root = CopyElement(*proto->root, st);
  // The fields once every element is there, so references find their copies.
  for (const CopyState::Pair& p : st.pairs)
    for (const FieldDef& f : p.type->fields) f.copy(*p.from, *p.to, st.refs);
  return root;
}

// Ends the pointers that FindTemplate gave out and the prototypes CopyTemplate copies from, so
// neither may be in use. Paths remembered as failures get another try.
void ClearTemplateCache() {
  std::lock_guard<std::mutex> lock(g_tmpl_mutex);
  g_templates.clear();
  Prototypes().clear();
}

}  // namespace motos
