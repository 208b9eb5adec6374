// Component registry: type name → factory, field setters (for data files) and named operations
// (for buttons and delayed calls). Components register themselves in their .cpp:
//
//   INK_COMPONENT(DrawLine, "DrawLine") {
//     t.field("speed", &DrawLine::speed);
//     t.field("pen", &DrawLine::pen);          // a reference to an object of the same template
//     t.op("Begin", &DrawLine::Begin);
//   }
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/core/object.h"

namespace ink {

using json = nlohmann::json;

class Template;  // a parsed object template (templates.h)
using Prefab = std::shared_ptr<const Template>;

// Thrown by field readers; the template loader adds the file and the JSON path.
struct FieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a field reader may ask of the loader.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // A reference to another object of the same template: a path of names from the template's
  // root ("Draw Line/Pen"), "" or "." for the root itself. `done` runs after the whole tree is
  // built, with the object found; it returns an error text ("has no CircleCollider2D") or "".
  virtual void resolveLater(const json& ref, std::function<std::string(GameObject*)> done) = 0;
  // An object template by resource path ("Line/3").
  virtual Prefab loadPrefab(const std::string& resourcePath) = 0;
  // References queued so far and not yet resolved.
  virtual size_t pendingReferences() const { return 0; }
  // Runs `fn` after every reference queued so far has been resolved (at once when none is
  // waiting): a setter that takes a value holding references must wait for them.
  virtual void whenResolved(std::function<void()> fn) { fn(); }
};

// The registered name of a component type, for messages ("CircleCollider2D"); the C++ name
// when the type is not registered.
std::string componentTypeName(std::type_index type);

[[noreturn]] inline void fieldFail(const std::string& expected, const json& got) {
  throw FieldError("expected " + expected + ", got " + std::string(got.type_name()));
}

template <class T, class Enable = void>
struct FieldTraits;  // static void read(const json&, T&, FieldContext&); static const char* name();

template <>
struct FieldTraits<bool> {
  static const char* name() { return "a boolean"; }
  static void read(const json& j, bool& out, FieldContext&) {
    if (!j.is_boolean()) fieldFail(name(), j);
    out = j.get<bool>();
  }
};

// Whole numbers: an integer, or a number with no fraction (3.0), inside the field type's range.
// A value outside it is refused, never wrapped (5000000000 for an int is not -2147483648).
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static const char* name() { return "an integer"; }
  static void read(const json& j, T& out, FieldContext&) {
    using Limits = std::numeric_limits<T>;
    if (j.is_number_unsigned()) {
      uint64_t v = j.get<uint64_t>();
      if (v > uint64_t(Limits::max())) outOfRange(j);
      out = T(v);
    } else if (j.is_number_integer()) {
      int64_t v = j.get<int64_t>();
      if (v < 0 ? (!Limits::is_signed || v < int64_t(Limits::min()))
                : uint64_t(v) > uint64_t(Limits::max()))
        outOfRange(j);
      out = T(v);
    } else if (j.is_number_float()) {
      double v = j.get<double>();
      if (!std::isfinite(v) || v != std::floor(v)) fieldFail(name(), j);
      // [min, max + 1) exactly: 2^digits is a power of two, so the bounds are exact doubles.
      double top = std::ldexp(1.0, Limits::digits);
      double bottom = Limits::is_signed ? -top : 0.0;
      if (v < bottom || v >= top) outOfRange(j);
      out = T(v);
    } else {
      fieldFail(name(), j);
    }
  }
  [[noreturn]] static void outOfRange(const json& j) {
    throw FieldError("expected an integer from " + std::to_string(std::numeric_limits<T>::min()) +
                     " to " + std::to_string(std::numeric_limits<T>::max()) + ", got " + j.dump());
  }
};

// Every number a data file gives a float field lies within ±1e6: far beyond any level's metres,
// pixels or degrees, and small enough that the sums, products and squares made of it downstream
// (lengths, areas, transforms, Box2D's own sums) stay finite floats.
inline constexpr double kMaxFieldMagnitude = 1e6;

// A number for a float field; throws FieldError for anything else or anything out of range.
inline float readNumber(const json& j) {
  if (!j.is_number()) fieldFail("a number", j);
  double v = j.get<double>();
  if (!(std::fabs(v) <= kMaxFieldMagnitude))
    throw FieldError("expected a number from -1000000 to 1000000, got " + j.dump());
  return float(v);
}

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static const char* name() { return "a number"; }
  static void read(const json& j, T& out, FieldContext&) { out = T(readNumber(j)); }
};

template <>
struct FieldTraits<std::string> {
  static const char* name() { return "a string"; }
  static void read(const json& j, std::string& out, FieldContext&) {
    if (!j.is_string()) fieldFail(name(), j);
    out = j.get<std::string>();
  }
};

template <>
struct FieldTraits<Vec2> {
  static const char* name() { return "[x, y]"; }
  static void read(const json& j, Vec2& out, FieldContext&) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
      throw FieldError(std::string("expected ") + name());
    out = {readNumber(j[0]), readNumber(j[1])};
  }
};

template <>
struct FieldTraits<Vec3> {
  static const char* name() { return "[x, y] or [x, y, z]"; }
  static void read(const json& j, Vec3& out, FieldContext&) {
    if (!j.is_array() || (j.size() != 2 && j.size() != 3))
      throw FieldError(std::string("expected ") + name());
    for (auto& v : j)
      if (!v.is_number()) throw FieldError(std::string("expected ") + name());
    out = {readNumber(j[0]), readNumber(j[1]), j.size() == 3 ? readNumber(j[2]) : 0.f};
  }
};

// Colours: "#rrggbb", "#rrggbbaa", or [r, g, b(, a)] with channels 0..1.
Color parseColor(const json& j);  // throws FieldError
template <>
struct FieldTraits<Color> {
  static const char* name() { return "a colour (\"#rrggbb[aa]\" or [r, g, b, a])"; }
  static void read(const json& j, Color& out, FieldContext&) { out = parseColor(j); }
};

// Gradients: a colour (solid), [colour, colour] (start to end), or [{"t": 0, "color": …}, …].
Gradient parseGradient(const json& j);  // throws FieldError
template <>
struct FieldTraits<Gradient> {
  static const char* name() { return "a gradient"; }
  static void read(const json& j, Gradient& out, FieldContext&) { out = parseGradient(j); }
};

// Layer masks: a list of layer numbers [8, 9], or an integer bit mask.
template <>
struct FieldTraits<LayerMask> {
  static const char* name() { return "a list of layers 0-31 or a bit mask"; }
  static void read(const json& j, LayerMask& out, FieldContext&) {
    if (j.is_number_unsigned() || j.is_number_integer()) {
      if (j.get<int64_t>() < 0 || j.get<uint64_t>() > 0xffffffffu)
        throw FieldError("expected a bit mask from 0 to 4294967295, got " + j.dump());
      out.bits = uint32_t(j.get<uint64_t>());
      return;
    }
    if (!j.is_array()) fieldFail(name(), j);
    out.bits = 0;
    for (auto& l : j) {
      if (!l.is_number_integer() || l.get<int64_t>() < 0 || l.get<int64_t>() > 31)
        throw FieldError("expected layer numbers 0-31, got " + l.dump());
      out.bits |= 1u << l.get<int64_t>();
    }
  }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static const char* name() { return "a list"; }
  static void read(const json& j, std::vector<T>& out, FieldContext& ctx) {
    if (!j.is_array()) fieldFail(name(), j);
    out.clear();
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        FieldTraits<T>::read(j[i], out[i], ctx);
      } catch (const FieldError& e) {
        throw FieldError("item " + std::to_string(i) + ": " + e.what());
      }
    }
  }
};

template <>
struct FieldTraits<Handle<GameObject>> {
  static const char* name() { return "an object path"; }
  static void read(const json& j, Handle<GameObject>& out, FieldContext& ctx) {
    if (j.is_null()) {
      out.reset();
      return;
    }
    if (!j.is_string()) fieldFail(name(), j);
    ctx.resolveLater(j, [&out](GameObject* o) -> std::string {
      out = Handle<GameObject>(o);
      return "";
    });
  }
};

// A reference to a component: the path of the object that carries it.
template <class T>
struct FieldTraits<Handle<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static const char* name() { return "an object path"; }
  static void read(const json& j, Handle<T>& out, FieldContext& ctx) {
    if (j.is_null()) {
      out.reset();
      return;
    }
    if (!j.is_string()) fieldFail(name(), j);
    ctx.resolveLater(j, [&out](GameObject* o) -> std::string {
      T* c = o->getComponent<T>();
      if (!c) return "object \"" + o->name + "\" has no " + componentTypeName(typeid(T));
      out = Handle<T>(c);
      return "";
    });
  }
};

template <>
struct FieldTraits<Prefab> {
  static const char* name() { return "a template path"; }
  static void read(const json& j, Prefab& out, FieldContext& ctx) {
    if (j.is_null()) {
      out.reset();
      return;
    }
    if (!j.is_string()) fieldFail(name(), j);
    out = ctx.loadPrefab(j.get<std::string>());
  }
};

// Reads a JSON value into any type with FieldTraits.
template <class T>
void readField(const json& j, T& out, FieldContext& ctx) {
  FieldTraits<T>::read(j, out, ctx);
}

class TypeInfo {
 public:
  using Setter = std::function<void(Component&, const json&, FieldContext&)>;
  using Operation = std::function<void(Component&)>;
  struct Field {
    std::string name;
    Setter set;
  };

  std::string name;
  std::type_index type = typeid(void);
  std::string registeredIn;  // the source file that registered it
  std::function<std::unique_ptr<Component>()> factory;
  std::string baseName;  // fields and operations of the base type apply too
  std::vector<Field> fields;
  std::map<std::string, Operation> operations;

  const Field* findField(const std::string& field) const;
  const Operation* findOperation(const std::string& op) const;
  std::vector<std::string> fieldNames() const;
  bool isA(const std::string& typeName) const;
};

class Registry {
 public:
  static Registry& global();
  // Registers T under `name`; `where` is the file that registers it (for messages). A name
  // already taken is refused: the first registration stays, the error names both (in the log
  // and in problems()), and add returns false.
  template <class T, class Fn>
  bool add(const std::string& name, Fn&& build, const char* where = "");
  const TypeInfo* find(const std::string& name) const;
  const TypeInfo* find(std::type_index type) const;
  std::vector<std::string> names() const;
  std::unique_ptr<Component> create(const std::string& name) const;
  // Refused registrations, one line each.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::map<std::string, std::unique_ptr<TypeInfo>> byName_;
  std::map<std::type_index, TypeInfo*> byType_;
  std::vector<std::string> problems_;
  bool insert(std::unique_ptr<TypeInfo> info);
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  // A public member set straight from the file (a member of a base class is fine too).
  template <class M, class B, class = std::enable_if_t<std::is_base_of_v<B, T>>>
  TypeBuilder& field(const std::string& name, M B::*member) {
    info_.fields.push_back({name, [member](Component& c, const json& j, FieldContext& ctx) {
                              readField(j, static_cast<T&>(c).*member, ctx);
                            }});
    return *this;
  }
  // A value handed to a setter (for fields whose change has effects, like a collider radius).
  template <class V, class B, class = std::enable_if_t<std::is_base_of_v<B, T>>>
  TypeBuilder& property(const std::string& name, void (B::*setter)(V)) {
    using Value = std::remove_cvref_t<V>;
    info_.fields.push_back({name, [setter](Component& c, const json& j, FieldContext& ctx) {
                              // Kept alive until the references it holds (if any) are set.
                              auto v = std::make_shared<Value>();
                              size_t waiting = ctx.pendingReferences();
                              readField(j, *v, ctx);
                              T& self = static_cast<T&>(c);
                              if (ctx.pendingReferences() == waiting)
                                (self.*setter)(*v);
                              else
                                ctx.whenResolved([&self, setter, v] { (self.*setter)(*v); });
                            }});
    return *this;
  }
  // Free-form reader.
  TypeBuilder& custom(const std::string& name,
                      std::function<void(T&, const json&, FieldContext&)> read) {
    info_.fields.push_back({name, [read](Component& c, const json& j, FieldContext& ctx) {
                              read(static_cast<T&>(c), j, ctx);
                            }});
    return *this;
  }
  template <class B, class = std::enable_if_t<std::is_base_of_v<B, T>>>
  TypeBuilder& op(const std::string& name, void (B::*fn)()) {
    info_.operations[name] = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
    return *this;
  }
  TypeBuilder& base(const std::string& baseName) {
    info_.baseName = baseName;
    return *this;
  }

 private:
  TypeInfo& info_;
};

template <class T, class Fn>
bool Registry::add(const std::string& name, Fn&& build, const char* where) {
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->type = std::type_index(typeid(T));
  info->registeredIn = where;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    info->factory = [] { return std::unique_ptr<Component>(new T()); };
  TypeBuilder<T> b(*info);
  build(b);
  return insert(std::move(info));
}

}  // namespace ink

#define INK_COMPONENT_CONCAT2(a, b) a##b
#define INK_COMPONENT_CONCAT(a, b) INK_COMPONENT_CONCAT2(a, b)
// Registers component type `Type` under `Name`; the block that follows receives `t`, a
// TypeBuilder<Type>&, to declare fields and operations.
#define INK_COMPONENT(Type, Name)                                                         \
  static void INK_COMPONENT_CONCAT(inkDescribe_, Type)(::ink::TypeBuilder<Type> & t);     \
  [[maybe_unused]] static const bool INK_COMPONENT_CONCAT(inkRegistered_, Type) =         \
      ::ink::Registry::global().add<Type>(Name, INK_COMPONENT_CONCAT(inkDescribe_, Type), \
                                          __FILE__);                                      \
  static void INK_COMPONENT_CONCAT(inkDescribe_,                                          \
                                   Type)([[maybe_unused]] ::ink::TypeBuilder<Type> & t)
