// Reflection of components for scene files: each component type registers a
// factory, its fields (read from and written to JSON) and the methods a button
// may call. Unknown types, fields or methods are load errors.
#pragma once
#include <type_traits>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/element.h"

namespace motos {

using Json = nlohmann::json;

// Thrown by the Read functions below. Their messages say what was expected but not where in the
// scene, as Read knows neither the field nor the element.
struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Element references are resolved after the whole tree is built.
struct LoadContext {
  // A reference that was read but not yet looked up. The slot points straight at the ElementRef to
  // fill, so the object holding it must not move or be freed before the references are resolved.
  struct PendingRef {
    ElementRef* slot;
    std::string target;  // "@Name" or "#id"
    std::string where;
  };
  std::vector<PendingRef> refs;
  std::vector<Element*> built;            // roots built in this load
  std::map<uint64_t, uint64_t> id_remap;  // clone: old id -> new id
};

// How a field type is read from JSON and written back. It is only declared here, so registering a
// field of a type with no specialisation fails to compile. Enable leaves room for specialisations
// chosen by a condition on the type.
template <class M, class Enable = void>
struct FieldIO;

template <>
struct FieldIO<int> {
  // Needs a JSON integer: 3 is accepted, while 3.0 is refused although its value is whole.
  static void Read(const Json& j, int& v, LoadContext&) {
    if (!j.is_number_integer()) throw LoadError("expected a whole number");
    v = j.get<int>();
  }
  static Json Write(const int& v) { return v; }
};
template <>
struct FieldIO<bool> {
  static void Read(const Json& j, bool& v, LoadContext&) {
    if (!j.is_boolean()) throw LoadError("expected true or false");
    v = j.get<bool>();
  }
  static Json Write(const bool& v) { return v; }
};
template <>
struct FieldIO<float> {
  // Takes integers as well as fractions, so a scene may say 1 instead of 1.0.
  static void Read(const Json& j, float& v, LoadContext&) {
    if (!j.is_number()) throw LoadError("expected a number");
    v = j.get<float>();
  }
  static Json Write(const float& v) { return v; }
};
template <>
struct FieldIO<double> {
  static void Read(const Json& j, double& v, LoadContext&) {
    if (!j.is_number()) throw LoadError("expected a number");
    v = j.get<double>();
  }
  static Json Write(const double& v) { return v; }
};
template <>
struct FieldIO<std::string> {
  static void Read(const Json& j, std::string& v, LoadContext&) {
    if (!j.is_string()) throw LoadError("expected a text");
    v = j.get<std::string>();
  }
  static Json Write(const std::string& v) { return v; }
};
template <>
struct FieldIO<Json> {
  // Takes any value unchanged, null included, so checking its shape is left to the component.
  static void Read(const Json& j, Json& v, LoadContext&) { v = j; }
  static Json Write(const Json& v) { return v; }
};
template <>
struct FieldIO<Vec2> {
  static void Read(const Json& j, Vec2& v, LoadContext&) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
      throw LoadError("expected [x, y]");
    v = {j[0].get<float>(), j[1].get<float>()};
  }
  static Json Write(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldIO<Vec3> {
  // A missing z becomes 0: [3, 4] is read as (3, 4, 0) and written back as [3, 4, 0].
  static void Read(const Json& j, Vec3& v, LoadContext&) {
    if (!j.is_array() || j.size() < 2 || j.size() > 3) throw LoadError("expected [x, y] or [x, y, z]");
    for (auto& n : j)
      if (!n.is_number()) throw LoadError("expected numbers");
    v = {j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : 0.f};
  }
  static Json Write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
// Colours: "#rrggbb", "#rrggbbaa" or [r, g, b, a] in 0..1.
template <>
struct FieldIO<Color> {
  static void Read(const Json& j, Color& v, LoadContext&);
  static Json Write(const Color& v);
};
template <>
struct FieldIO<ElementRef> {
  // Null clears the reference at once. A string is only checked for its first character and
  // queued; v keeps its old value until the queue is resolved, because the target may not be built
  // yet.
  static void Read(const Json& j, ElementRef& v, LoadContext& ctx) {
    if (j.is_null()) {
      v = ElementRef();
      return;
    }
    if (!j.is_string()) throw LoadError("expected an element reference \"@Name\"");
    std::string s = j.get<std::string>();
    if (s.empty() || (s[0] != '@' && s[0] != '#')) throw LoadError("expected an element reference \"@Name\"");
    ctx.refs.push_back({&v, s, ""});
  }
  // Writes the id form, for instance "#12" for id 12, and null for an empty reference. Read
  // accepts both.
  static Json Write(const ElementRef& v) {
    if (!v) return nullptr;
    return "#" + std::to_string(v.id());
  }
};
template <class X>
struct FieldIO<std::vector<X>> {
  static void Read(const Json& j, std::vector<X>& v, LoadContext& ctx) {
    if (!j.is_array()) throw LoadError("expected a list");
    v.clear();
    // Sized in full before the first element is read. Reading an ElementRef queues its address,
    // and growing the vector step by step could move the elements and leave those addresses
    // dangling.
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) FieldIO<X>::Read(j[i], v[i], ctx);
  }
  static Json Write(const std::vector<X>& v) {
    Json a = Json::array();
    for (auto& x : v) a.push_back(FieldIO<X>::Write(x));
    return a;
  }
};
template <class X>
struct FieldIO<std::map<std::string, X>> {
  static void Read(const Json& j, std::map<std::string, X>& v, LoadContext& ctx) {
    if (!j.is_object()) throw LoadError("expected an object");
    v.clear();
    // Operator [] creates the entry, and Read fills it in place. Map entries keep their address as
    // others are added, so queued references into them stay valid.
    for (auto it = j.begin(); it != j.end(); ++it) FieldIO<X>::Read(it.value(), v[it.key()], ctx);
  }
  static Json Write(const std::map<std::string, X>& v) {
    Json o = Json::object();
    for (auto& [k, x] : v) o[k] = FieldIO<X>::Write(x);
    return o;
  }
};

// A copied tree's elements by the original's numbers: a reference inside the
// copied tree goes to the copy's own element, one outside stays as it was.
struct RefMap {
  std::vector<std::pair<uint64_t, Element*>> pairs;
  // Searches the pairs in order. With the pair (5, copy), a reference to 5 becomes one to the
  // copy, while a reference to 9, which has no pair, is returned unchanged.
  ElementRef Map(const ElementRef& r) const {
    for (auto& [id, e] : pairs)
      if (id == r.id()) return ElementRef(e);
    return r;
  }
};

// A field's value copied from one component to another of its kind.
template <class M, class Enable = void>
struct FieldCopy {
  // Plain assignment, for types that hold no element references. A type that holds some needs its
  // own specialisation, or the copy would still point into the original tree.
  static void Copy(const M& from, M& to, const RefMap&) { to = from; }
};
template <>
struct FieldCopy<ElementRef> {
  static void Copy(const ElementRef& from, ElementRef& to, const RefMap& m) { to = m.Map(from); }
};
template <class X>
struct FieldCopy<std::vector<X>> {
  // Copies element by element rather than as a whole, so references at any depth of nested lists
  // and maps go through RefMap. Both arguments must be different objects, since the target is
  // emptied first.
  static void Copy(const std::vector<X>& from, std::vector<X>& to, const RefMap& m) {
    to.clear();
    to.resize(from.size());
    for (size_t i = 0; i < from.size(); ++i) FieldCopy<X>::Copy(from[i], to[i], m);
  }
};
template <class X>
struct FieldCopy<std::map<std::string, X>> {
  // Works as for vectors, and here too the source and target must differ.
  static void Copy(const std::map<std::string, X>& from, std::map<std::string, X>& to, const RefMap& m) {
    to.clear();
    for (auto& [k, x] : from) FieldCopy<X>::Copy(x, to[k], m);
  }
};

// One field with its type hidden behind functions on Component. Each function casts to the
// registered type without a check, so the component passed in must really be of that type.
struct FieldDef {
  std::string name;
  std::function<void(Component&, const Json&, LoadContext&)> read;
  std::function<Json(const Component&)> write;
  // The field of `from` into `to`, a component of the same kind.
  std::function<void(const Component& from, Component& to, const RefMap&)> copy;
};

struct MethodDef {
  std::string name;
  // arg is null for methods without a parameter.
  std::function<void(Component&, const Json& arg)> call;
  // Tells callers whether an argument makes sense; call itself does not look at it, and a method
  // without a parameter ignores what it is given.
  bool takes_arg = false;
};

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> make;
  std::vector<FieldDef> fields;
  std::vector<MethodDef> methods;
  // Null when there is no such field. If a name was registered twice, the first one wins. The
  // pointer leads into the vector, so adding fields afterwards may invalidate it.
  const FieldDef* FindField(const std::string& n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
  // Follows the same rules as FindField. Overloads registered under one name cannot be told apart,
  // as only the first is found.
  const MethodDef* FindMethod(const std::string& n) const {
    for (auto& m : methods)
      if (m.name == n) return &m;
    return nullptr;
  }
};

class ComponentRegistry {
 public:
  static ComponentRegistry& Get();
  void Add(ComponentType t);
  const ComponentType* Find(const std::string& name) const;
  std::vector<std::string> Names() const;

 private:
  // Entries do not move when others are added, so a pointer from Find outlives later
  // registrations.
  std::map<std::string, ComponentType> types_;
};

// Fills a ComponentType from member pointers. It keeps only a reference to it, so the
// ComponentType must outlive the builder. Each call returns the builder, so calls can be chained.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& t) : t_(t) {}
  // M is deduced from the member pointer and selects the matching FieldIO and FieldCopy. The
  // member pointer is captured by value, so the three functions stay usable after the builder is
  // gone.
  template <class M>
  TypeBuilder& Field(const char* name, M T::*member) {
    t_.fields.push_back(FieldDef{
        name,
        [member](Component& c, const Json& j, LoadContext& ctx) { FieldIO<M>::Read(j, static_cast<T&>(c).*member, ctx); },
        [member](const Component& c) { return FieldIO<M>::Write(static_cast<const T&>(c).*member); },
        [member](const Component& from, Component& to, const RefMap& m) {
          FieldCopy<M>::Copy(static_cast<const T&>(from).*member, static_cast<T&>(to).*member, m);
        }});
    return *this;
  }
  TypeBuilder& Method(const char* name, void (T::*fn)()) {
    t_.methods.push_back(MethodDef{name, [fn](Component& c, const Json&) { (static_cast<T&>(c).*fn)(); }, false});
    return *this;
  }
  // Registers a method with one parameter. The argument is read into a local of the bare type, so
  // a parameter of const std::string& is read as a std::string.
  template <class A>
  TypeBuilder& Method(const char* name, void (T::*fn)(A)) {
    using D = std::decay_t<A>;
    t_.methods.push_back(MethodDef{name,
                                   [fn](Component& c, const Json& arg) {
                                     // Value-initialised, so a null argument calls the method with
                                     // 0, false or an empty text.
                                     D v{};
                                     LoadContext ctx;
                                     if (!arg.is_null()) FieldIO<D>::Read(arg, v, ctx);
                                     (static_cast<T&>(c).*fn)(v);
                                   },
                                   true});
    return *this;
  }

 private:
  ComponentType& t_;
};

template <class T>
struct Registrar {
  // Describes the type completely in a local and only then moves it into the registry, so a lookup
  // never meets a half-filled entry. MOTOS_REGISTER makes a static object of this class, which
  // runs this during static initialisation.
  Registrar(const char* name, void (*describe)(TypeBuilder<T>&)) {
    ComponentType t;
    t.name = name;
    t.make = [] { return std::make_unique<T>(); };
    TypeBuilder<T> b(t);
    describe(b);
    ComponentRegistry::Get().Add(std::move(t));
  }
};

}  // namespace motos

// Inside a component class: its type name.
#define MOTOS_COMPONENT(T)                                                                      \
 public:                                                                                      \
  const char* TypeName() const override { return #T; }                                        \
  bool OverridesUpdate() const override {                                                     \
    return !std::is_same_v<decltype(&T::Update), void (::motos::Component::*)()>;              \
  }

// In the component's .cpp: registers the type and describes its fields.
#define MOTOS_REGISTER(T)                                                   \
  static void motos_describe_##T(::motos::TypeBuilder<T>& t);               \
  static ::motos::Registrar<T> motos_registrar_##T(#T, &motos_describe_##T); \
  static void motos_describe_##T([[maybe_unused]] ::motos::TypeBuilder<T>& t)
