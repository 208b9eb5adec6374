// The template reader. Loading runs in three passes, so that a file reports its first fault:
//   1. the document is parsed (comments allowed; syntax errors give line and column);
//   2. the tree is read in file order: every key and its type, component types, field names,
//      includes (loaded and checked first) with their overrides; each component's values are
//      applied to a throwaway component, so a wrong value type is found where it is written;
//   3. the whole tree is built once, detached, and every reference is resolved, which checks
//      paths, component handles and operation bindings; the trial tree is then dropped.
// Instantiation repeats pass 3 for real and hands the tree to the scene, which wakes it.
#include "platform/core/templates.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/base/json_read.h"
#include "platform/core/scene.h"

namespace ink {

using ojson = nlohmann::ordered_json;

namespace {

// Internal: the first fault of a document, already formatted as one line.
struct TemplateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A fault inside another file (a prefab a field names): its message already names that file.
struct NestedTemplateError : FieldError {
  using FieldError::FieldError;
};

std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "none" : out;
}

std::string escapeToken(const std::string& key) { return jsonPointerToken(key); }

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// How far from the origin an object may be placed, in world units (metres; pixels for
// interface objects): a level is tens of metres wide, and Box2D's float maths must stay finite
// for whatever a parent's scale makes of it.
constexpr double kMaxCoordinate = 1e5;
constexpr double kMaxScale = 1e3;  // per axis, either sign

// 100000 → "100000", 0.5 → "0.5".
std::string shortNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

std::string where(const TemplateSource& s, const TemplateComponent* c = nullptr) {
  std::string out = s.file + ": " + (s.pointer.empty() ? "/" : s.pointer);
  if (c && c->type) out += " (" + c->type->name + ")";
  return out;
}

// Closes a message about a component's value with the object it sits on: the JSON path gives
// indices, a level designer looks for names.
std::string onObject(const TemplateComponent* c) {
  return c && !c->object.empty() ? " (object \"" + c->object + "\")" : "";
}

bool validResourcePath(std::string_view path) { return validDataPath(path); }

// A reference path split into names; "", "." and "./" name the root itself.
bool splitObjectPath(const std::string& path, std::vector<std::string>& parts) {
  parts.clear();
  std::string p = path;
  if (p == ".") return true;
  if (p.rfind("./", 0) == 0) p = p.substr(2);
  if (p.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t slash = p.find('/', start);
    std::string part =
        p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty()) return false;
    parts.push_back(part);
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

// ------------------------------------------------------------------ building instances

// Builds a detached tree from checked template objects and resolves its references.
class TemplateBuilder : public FieldContext {
 public:
  TemplateBuilder(Templates& templates, bool scene) : templates_(templates), scene_(scene) {}

  std::unique_ptr<GameObject> buildObject(const TemplateObject& n) {
    auto o = std::make_unique<GameObject>(n.name);
    o->tag = n.tag;
    if (n.layer != 0) o->setLayer(n.layer);
    o->transform().setLocalPosition(n.position);
    o->transform().setLocalRotation(n.rotation);
    o->transform().setLocalScale(n.scale);
    for (const TemplateComponent& spec : n.components) {
      std::unique_ptr<Component> c = spec.type->factory();
      c->setEnabled(spec.enabled);
      Component* raw = o->addComponent(std::move(c));
      applyFields(spec, *raw, o.get());
    }
    for (const TemplateObject& child : n.children) o->addChild(buildObject(child));
    if (!n.active) o->setActive(false);
    return o;
  }

  // Sets a component's fields in file order. References are queued with `object` as the
  // place they are seen from.
  void applyFields(const TemplateComponent& spec, Component& c, GameObject* object) {
    for (const TemplateField& f : spec.fields) {
      current_ = {&f, &spec, object};
      setField(spec, f, c);
    }
    current_ = {};
  }

  // A throwaway component for checking values where they are written; its references are
  // not queued (the trial build checks them).
  void probe(const TemplateComponent& spec) {
    GameObject scratch("probe");
    Component* raw = scratch.addComponent(spec.type->factory());
    current_ = {};
    for (const TemplateField& f : spec.fields) setField(spec, f, *raw);
  }

  void addTop(GameObject* top) { tops_.push_back(top); }

  void resolveLater(const json& ref, std::function<std::string(GameObject*)> done) override {
    if (!ref.is_string())
      throw FieldError("expected an object path, got " + std::string(ref.type_name()));
    if (!current_.field) return;  // a throwaway component: the trial build checks references
    pending_.push_back({ref.get<std::string>(), current_, std::move(done)});
  }

  Prefab loadPrefab(const std::string& resourcePath) override;
  size_t pendingReferences() const override { return pending_.size(); }
  void whenResolved(std::function<void()> fn) override {
    if (!current_.field) return;  // a throwaway component
    pending_.push_back({"", current_, nullptr, std::move(fn)});
  }

  // Resolves every queued reference in the order the fields were set.
  void resolveAll() {
    for (auto& p : pending_) {
      if (p.then) {
        runGuarded(p.at, p.then);
        continue;
      }
      std::string problem;
      GameObject* target = find(p, problem);
      if (!target)
        throw TemplateError(where(p.at.field->source, p.at.component) + ": " + problem +
                            onObject(p.at.component));
      std::string err = p.done(target);
      if (!err.empty())
        throw TemplateError(where(p.at.field->source, p.at.component) + ": " + err +
                            onObject(p.at.component));
    }
    pending_.clear();
  }

 private:
  void setField(const TemplateComponent& spec, const TemplateField& f, Component& c) {
    try {
      f.field->set(c, f.value, *this);
    } catch (const NestedTemplateError& e) {
      throw TemplateError(std::string(e.what()) + " (referenced from " + where(f.source, &spec) +
                          ")");
    } catch (const FieldError& e) {
      throw TemplateError(where(f.source, &spec) + ": " + e.what() + onObject(&spec));
    } catch (const std::exception& e) {
      throw TemplateError(where(f.source, &spec) + ": invalid value: " + e.what() +
                          onObject(&spec));
    }
  }

  struct At {
    const TemplateField* field = nullptr;
    const TemplateComponent* component = nullptr;
    GameObject* object = nullptr;
  };
  struct Pending {
    std::string path;
    At at;
    std::function<std::string(GameObject*)> done;
    std::function<void()> then;  // a setter waiting for the references before it
  };

  void runGuarded(const At& at, const std::function<void()>& fn) {
    try {
      fn();
    } catch (const FieldError& e) {
      throw TemplateError(where(at.field->source, at.component) + ": " + e.what() +
                          onObject(at.component));
    } catch (const std::exception& e) {
      throw TemplateError(where(at.field->source, at.component) + ": invalid value: " + e.what() +
                          onObject(at.component));
    }
  }

  GameObject* find(const Pending& p, std::string& problem) {
    std::vector<std::string> parts;
    if (!splitObjectPath(p.path, parts)) {
      problem = "bad object path " + inQuotes(p.path) + " (names separated by \"/\")";
      return nullptr;
    }
    // Up to the root of the file the value was written in.
    GameObject* at = p.at.object;
    int up = p.at.field->scopeUp;
    while (up > 0 && at->parent()) {
      at = at->parent();
      --up;
    }
    bool sceneRoot = up == 1 && scene_;  // the list of a scene file's top-level objects
    if (up != 0 && !sceneRoot) {
      problem = "internal error: reference scope above the template";
      return nullptr;
    }
    size_t i = 0;
    if (sceneRoot) {
      if (parts.empty()) {
        problem = "a scene has no root object; name a top-level object";
        return nullptr;
      }
      at = nullptr;
      for (GameObject* top : tops_)
        if (top->name == parts[0]) {
          at = top;
          break;
        }
      if (!at) {
        problem =
            "no top-level object " + inQuotes(parts[0]) + " (object path " + inQuotes(p.path) + ")";
        return nullptr;
      }
      i = 1;
    }
    for (; i < parts.size(); ++i) {
      GameObject* next = at->findChild(parts[i]);
      if (!next) {
        problem = "no object " + inQuotes(parts[i]) + " under " + inQuotes(at->name) +
                  " (object path " + inQuotes(p.path) + ")";
        return nullptr;
      }
      at = next;
    }
    return at;
  }

  Templates& templates_;
  bool scene_;
  At current_;
  std::vector<Pending> pending_;
  std::vector<GameObject*> tops_;
};

// ------------------------------------------------------------------ reading documents

// Reads a parsed document into a Template (passes 2 and 3 above). Throws TemplateError.
class TemplateReader {
 public:
  TemplateReader(Templates& owner, Template& out)
      : owner_(owner), out_(out), prober_(owner, false) {}

  void read(const ojson& doc) {
    if (!doc.is_object()) fail("", "expected an object {\"root\": {...}} or {\"objects\": [...]}");
    for (auto& [key, value] : doc.items())
      if (key != "root" && key != "objects" && key != "meta")
        fail("/" + escapeToken(key),
             "unknown key " + inQuotes(key) + " (known: root, objects, meta)");
    bool hasRoot = doc.contains("root"), hasObjects = doc.contains("objects");
    if (hasRoot == hasObjects)
      fail("", hasRoot ? "give either \"root\" (a template) or \"objects\" (a scene), not both"
                       : "expected \"root\": {...} (a template) or \"objects\": [...] (a scene)");
    if (doc.contains("meta")) out_.meta_ = json(doc["meta"]);
    if (hasRoot) {
      out_.scene_ = false;
      out_.objects_.push_back(readObject(doc["root"], "/root", 0));
    } else {
      const ojson& list = doc["objects"];
      if (!list.is_array())
        fail("/objects", "expected a list of objects, got " + std::string(list.type_name()));
      out_.scene_ = true;
      for (size_t i = 0; i < list.size(); ++i)
        out_.objects_.push_back(readObject(list[i], "/objects/" + std::to_string(i), 1));
    }
    check();
  }

 private:
  [[noreturn]] void fail(const std::string& pointer, const std::string& message,
                         const TypeInfo* type = nullptr) {
    std::string line = out_.file_ + ": " + (pointer.empty() ? "/" : pointer);
    if (type) line += " (" + type->name + ")";
    throw TemplateError(line + ": " + message);
  }

  TemplateSource source(const std::string& pointer) const { return {out_.file_, pointer}; }

  // Pass 3: a trial build resolves every reference.
  void check() {
    TemplateBuilder b(owner_, out_.scene_);
    std::vector<std::unique_ptr<GameObject>> trial;
    for (auto& o : out_.objects_) {
      trial.push_back(b.buildObject(o));
      b.addTop(trial.back().get());
    }
    b.resolveAll();
  }

  // ---- objects

  TemplateObject readObject(const ojson& j, const std::string& ptr, int depth) {
    if (!j.is_object())
      fail(ptr, "expected an object {\"name\": ...}, got " + std::string(j.type_name()));
    if (j.contains("include")) return readInclude(j, ptr, depth);
    static const std::vector<std::string> known = {"name",   "tag",        "layer",
                                                   "active", "position",   "rotation",
                                                   "scale",  "components", "children"};
    checkKeys(j, ptr, known, "an object");
    TemplateObject o;
    o.source = source(ptr);
    readObjectValues(o, j, ptr);
    if (j.contains("components")) readComponentList(o, j["components"], ptr + "/components", depth);
    if (j.contains("children")) readChildren(o, j["children"], ptr + "/children", depth + 1);
    return o;
  }

  void checkKeys(const ojson& j, const std::string& ptr, const std::vector<std::string>& known,
                 const char* what) {
    for (auto& [key, value] : j.items()) {
      bool ok = false;
      for (auto& k : known) ok = ok || k == key;
      if (!ok)
        fail(ptr,
             "unknown key " + inQuotes(key) + " in " + what + " (known: " + joinNames(known) + ")");
    }
  }

  // The keys an object, an include and an override share.
  void readObjectValues(TemplateObject& o, const ojson& j, const std::string& ptr) {
    if (j.contains("name")) o.name = readString(j["name"], ptr + "/name");
    if (j.contains("tag")) o.tag = readString(j["tag"], ptr + "/tag");
    if (j.contains("layer")) {
      const ojson& v = j["layer"];
      if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 31)
        fail(ptr + "/layer", "expected a layer number 0-31, got " + jsonBrief(v));
      o.layer = int(v.get<int64_t>());
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean())
        fail(ptr + "/active",
             "expected true or false, got " + std::string(j["active"].type_name()));
      o.active = j["active"].get<bool>();
    }
    if (j.contains("position"))
      o.position = readVector(j["position"], ptr + "/position", 0, false, kMaxCoordinate);
    if (j.contains("rotation")) {
      if (!j["rotation"].is_number())
        fail(ptr + "/rotation",
             "expected a number (degrees), got " + std::string(j["rotation"].type_name()));
      o.rotation = readNumber(j["rotation"], ptr + "/rotation", kMaxFieldMagnitude);
    }
    if (j.contains("scale")) o.scale = readVector(j["scale"], ptr + "/scale", 1, true, kMaxScale);
  }

  std::string readString(const ojson& v, const std::string& ptr) {
    if (!v.is_string()) fail(ptr, "expected a string, got " + std::string(v.type_name()));
    return v.get<std::string>();
  }

  // A number within ±limit (a JSON number is already known).
  float readNumber(const ojson& v, const std::string& ptr, double limit) {
    double d = v.get<double>();
    if (!(std::fabs(d) <= limit))
      fail(ptr, "expected a number from " + shortNumber(-limit) + " to " + shortNumber(limit) +
                    ", got " + v.dump());
    return float(d);
  }

  // [x, y] or [x, y, z] with every part within ±limit; `uniform` also takes one number for x
  // and y.
  Vec3 readVector(const ojson& v, const std::string& ptr, float defaultZ, bool uniform,
                  double limit) {
    if (uniform && v.is_number()) {
      float f = readNumber(v, ptr, limit);
      return {f, f, defaultZ};
    }
    bool ok = v.is_array() && (v.size() == 2 || v.size() == 3);
    if (ok)
      for (auto& c : v) ok = ok && c.is_number();
    if (!ok)
      fail(ptr, std::string("expected [x, y] or [x, y, z]") + (uniform ? " or a number" : "") +
                    ", got " + jsonBrief(v));
    Vec3 out{0, 0, defaultZ};
    for (size_t i = 0; i < v.size(); ++i)
      (i == 0   ? out.x
       : i == 1 ? out.y
                : out.z) = readNumber(v[i], ptr + "/" + std::to_string(i), limit);
    return out;
  }

  void readChildren(TemplateObject& o, const ojson& list, const std::string& ptr, int depth) {
    if (!list.is_array())
      fail(ptr, "expected a list of objects, got " + std::string(list.type_name()));
    for (size_t i = 0; i < list.size(); ++i)
      o.children.push_back(readObject(list[i], ptr + "/" + std::to_string(i), depth));
  }

  // ---- components

  void readComponentList(TemplateObject& o, const ojson& list, const std::string& ptr, int depth) {
    if (!list.is_array())
      fail(ptr,
           "expected a list of components [{\"type\": ...}], got " + std::string(list.type_name()));
    for (size_t i = 0; i < list.size(); ++i) {
      o.components.push_back(readComponent(list[i], ptr + "/" + std::to_string(i), depth));
      o.components.back().object = o.name;
      prober_.probe(o.components.back());
    }
  }

  const TypeInfo* componentType(const ojson& v, const std::string& ptr) {
    if (!v.is_string())
      fail(ptr, "expected a component type name, got " + std::string(v.type_name()));
    std::string name = v.get<std::string>();
    const TypeInfo* type = Registry::global().find(name);
    if (!type)
      fail(ptr, "unknown component type " + inQuotes(name) +
                    " (known: " + joinNames(Registry::global().names()) + ")");
    if (!type->factory)
      fail(ptr, "component type " + inQuotes(name) + " cannot be made (it is a base type)");
    return type;
  }

  TemplateComponent readComponent(const ojson& j, const std::string& ptr, int depth) {
    TemplateComponent c;
    c.source = source(ptr);
    if (j.is_string()) {  // "Rigidbody2D": a component with its defaults
      c.type = componentType(j, ptr);
      return c;
    }
    if (!j.is_object())
      fail(ptr, "expected a component {\"type\": ...} or a type name, got " +
                    std::string(j.type_name()));
    if (!j.contains("type")) fail(ptr, "expected \"type\": the component's type name");
    c.type = componentType(j["type"], ptr + "/type");
    readComponentFields(c, j, ptr, depth, true);
    return c;
  }

  // Every key but "type" and "enabled" is a field, set in file order. With `replace`, a
  // field given again replaces the earlier value (overrides of an included component).
  void readComponentFields(TemplateComponent& c, const ojson& j, const std::string& ptr,
                           int scopeUp, bool allowType) {
    for (auto& [key, value] : j.items()) {
      std::string fptr = ptr + "/" + escapeToken(key);
      if (key == "type" && allowType) continue;
      if (key == "enabled") {
        if (!value.is_boolean())
          fail(fptr, "expected true or false, got " + std::string(value.type_name()), c.type);
        c.enabled = value.get<bool>();
        continue;
      }
      const TypeInfo::Field* field = c.type->findField(key);
      if (!field)
        fail(ptr,
             "unknown field " + inQuotes(key) + " (known: " + joinNames(c.type->fieldNames()) + ")",
             c.type);
      TemplateField f{key, field, json(value), source(fptr), scopeUp};
      bool replaced = false;
      for (auto& old : c.fields)
        if (old.name == key) {
          old = std::move(f);
          replaced = true;
          break;
        }
      if (!replaced) c.fields.push_back(std::move(f));
    }
  }

  // ---- includes

  TemplateObject readInclude(const ojson& j, const std::string& ptr, int depth) {
    static const std::vector<std::string> known = {"include",    "name",     "tag",      "layer",
                                                   "active",     "position", "rotation", "scale",
                                                   "components", "children", "override"};
    checkKeys(j, ptr, known, "an include");
    std::string path = readString(j["include"], ptr + "/include");
    Templates::Failure why;
    Prefab shared = owner_.loadNested(path, true, &why);
    if (!shared) {
      if (why.nested)
        throw TemplateError(why.message + " (included from " + out_.file_ + ": " + ptr + ")");
      fail(ptr + "/include", why.message);
    }
    if (shared->isScene())
      fail(ptr + "/include",
           inQuotes(path) +
               " is a scene (\"objects\"); only a template with a \"root\" can be included");

    TemplateObject o = shared->root();  // a copy: overrides change this instance only
    o.included = path;
    readObjectValues(o, j, ptr);
    if (j.contains("components")) readComponentList(o, j["components"], ptr + "/components", depth);
    if (j.contains("children")) readChildren(o, j["children"], ptr + "/children", depth + 1);
    if (j.contains("override")) readOverrides(o, j["override"], ptr + "/override", depth, path);
    return o;
  }

  struct Located {
    std::vector<size_t> indices;  // child indices from the include's root
    int depth = 0;                // levels below the include's root
  };

  void readOverrides(TemplateObject& root, const ojson& map, const std::string& ptr, int depth,
                     const std::string& includePath) {
    if (!map.is_object())
      fail(ptr, "expected {\"<object path>\": {...}, ...}, got " + std::string(map.type_name()));
    // Every path is found among the included names before anything is changed, so a rename in
    // one entry does not move another.
    std::vector<Located> targets;
    for (auto& [path, entry] : map.items())
      targets.push_back(locate(root, path, ptr + "/" + escapeToken(path), includePath));
    size_t i = 0;
    for (auto& [path, entry] : map.items()) {
      const Located& at = targets[i++];
      TemplateObject* o = &root;
      for (size_t idx : at.indices) o = &o->children[idx];
      applyOverride(*o, entry, ptr + "/" + escapeToken(path), depth + at.depth);
    }
  }

  Located locate(const TemplateObject& root, const std::string& path, const std::string& ptr,
                 const std::string& includePath) {
    std::vector<std::string> parts;
    if (!splitObjectPath(path, parts))
      fail(ptr, "bad object path " + inQuotes(path) + " (names separated by \"/\")");
    Located at;
    const TemplateObject* o = &root;
    for (auto& part : parts) {
      size_t found = o->children.size();
      for (size_t k = 0; k < o->children.size(); ++k)
        if (o->children[k].name == part) {
          found = k;
          break;
        }
      if (found == o->children.size()) {
        std::vector<std::string> names;
        for (auto& c : o->children) names.push_back(c.name);
        fail(ptr, "no object " + inQuotes(part) + " under " + inQuotes(o->name) + " in " +
                      inQuotes(includePath) + " (its children: " + joinNames(names) + ")");
      }
      at.indices.push_back(found);
      o = &o->children[found];
      ++at.depth;
    }
    return at;
  }

  void applyOverride(TemplateObject& o, const ojson& j, const std::string& ptr, int scopeUp) {
    if (!j.is_object())
      fail(ptr, "expected an object of changes, got " + std::string(j.type_name()));
    static const std::vector<std::string> known = {
        "name",     "tag",   "layer",      "active",        "position",
        "rotation", "scale", "components", "addComponents", "addChildren"};
    checkKeys(j, ptr, known, "an override");
    readObjectValues(o, j, ptr);
    // Component changes and additions apply in the order written, so an entry can add a
    // second component and then set it.
    for (auto& [key, value] : j.items()) {
      if (key == "components") overrideComponents(o, value, ptr + "/components", scopeUp);
      if (key == "addComponents") readComponentList(o, value, ptr + "/addComponents", scopeUp);
      if (key == "addChildren") readChildren(o, value, ptr + "/addChildren", scopeUp + 1);
    }
  }

  void overrideComponents(TemplateObject& o, const ojson& comps, const std::string& cptr,
                          int scopeUp) {
    if (!comps.is_object())
      fail(cptr,
           "expected {\"<component type>\": {\"<field>\": value}} (new components go in "
           "\"addComponents\"), got " +
               std::string(comps.type_name()));
    for (auto& [selector, fields] : comps.items()) {
      std::string sptr = cptr + "/" + escapeToken(selector);
      TemplateComponent& c = selectComponent(o, selector, sptr);
      if (!fields.is_object())
        fail(sptr, "expected {\"<field>\": value}, got " + std::string(fields.type_name()), c.type);
      if (fields.contains("type"))
        fail(sptr, "the type of an included component cannot be changed", c.type);
      c.object = o.name;
      readComponentFields(c, fields, sptr, scopeUp, false);
      prober_.probe(c);
    }
  }

  // "UIControl" is the first component of that type (or of a type derived from it);
  // "UIControl[1]" the second.
  TemplateComponent& selectComponent(TemplateObject& o, const std::string& selector,
                                     const std::string& ptr) {
    std::string typeName = selector;
    size_t index = 0;
    if (size_t open = selector.find('['); open != std::string::npos) {
      bool ok = selector.back() == ']' && open + 2 < selector.size();
      for (size_t k = open + 1; ok && k + 1 < selector.size(); ++k)
        ok = std::isdigit((unsigned char)selector[k]);
      if (!ok)
        fail(ptr, "expected a component type, or a type and an index like \"AudioSource[1]\"");
      typeName = selector.substr(0, open);
      index = std::stoul(selector.substr(open + 1));
    }
    size_t seen = 0;
    std::vector<std::string> present;
    for (auto& c : o.components) {
      present.push_back(c.type->name);
      if (c.type->isA(typeName) && seen++ == index) return c;
    }
    if (!Registry::global().find(typeName))
      fail(ptr, "unknown component type " + inQuotes(typeName) +
                    " (known: " + joinNames(Registry::global().names()) + ")");
    fail(ptr, "object " + inQuotes(o.name) + " has " +
                  (seen ? "only " + std::to_string(seen) + " " : "no ") + typeName +
                  " (its components: " + joinNames(present) + ")");
  }

  Templates& owner_;
  Template& out_;
  TemplateBuilder prober_;
};

Prefab TemplateBuilder::loadPrefab(const std::string& resourcePath) {
  Templates::Failure why;
  Prefab p = templates_.loadNested(resourcePath, false, &why);
  if (p) return p;
  if (why.nested) throw NestedTemplateError(why.message);
  throw FieldError(why.message);
}

// ------------------------------------------------------------------ Templates

Templates::Templates(std::shared_ptr<const DataFiles> files) : files_(std::move(files)) {}
Templates::Templates(std::filesystem::path root)
    : Templates(std::make_shared<FolderFiles>(std::move(root))) {}
Templates::~Templates() = default;

std::filesystem::path Templates::fileFor(std::string_view resourcePath) const {
  return root() / (std::string(resourcePath) + ".json");
}

std::string Templates::labelFor(std::string_view resourcePath) const {
  return files_->label(std::string(resourcePath) + ".json");
}

bool Templates::exists(std::string_view resourcePath) const {
  return validResourcePath(resourcePath) && files_->exists(std::string(resourcePath) + ".json");
}

Prefab Templates::load(std::string_view resourcePath, std::string* error) {
  Failure why;
  Prefab p = loadNested(resourcePath, false, &why);
  if (!p && error)
    *error = oneLine(why.nested ? why.message : labelFor(resourcePath) + ": " + why.message);
  return p;
}

Prefab Templates::loadNested(std::string_view resourcePath, bool forInclude, Failure* why) {
  std::string path(resourcePath);
  if (auto it = cache_.find(path); it != cache_.end()) return it->second;
  *why = {};
  if (!validResourcePath(path)) {
    why->message =
        "bad template path " + inQuotes(path) + " (names separated by \"/\", like \"Level/007\")";
    return nullptr;
  }
  for (size_t i = 0; i < loading_.size(); ++i) {
    if (loading_[i].first != path) continue;
    // A template that names itself (or an ancestor) as a prefab is fine: it is complete by
    // the time anything instantiates it. Including it would never end.
    if (!forInclude) return loading_[i].second;
    std::string chain;
    for (size_t k = i; k < loading_.size(); ++k) chain += loading_[k].first + " → ";
    why->message = "include cycle: " + chain + path;
    return nullptr;
  }

  std::string label = labelFor(path);
  std::string readError;
  std::optional<std::string> text = files_->read(path + ".json", &readError);
  if (!text) {
    if (!files_->exists(path + ".json")) {
      why->message = "no such template " + inQuotes(path) +
                     (forInclude || !loading_.empty() ? " (" + label + ")" : "");
    } else {
      why->message = "cannot read " + label + ": " + readError;
    }
    return nullptr;
  }

  auto t = std::make_shared<Template>();
  t->resourcePath_ = path;
  t->file_ = label;
  loading_.emplace_back(path, t);
  std::string err;
  bool ok = readText(*t, *text, &err);
  loading_.pop_back();
  if (ok) {
    t->ready_ = true;
    cache_[path] = t;
    if (!loading_.empty()) loadedThisRound_.push_back(path);
  } else {
    why->nested = true;
    why->message = err;
    // Templates read on the way may hold this one (as a prefab naming it); drop them all.
    if (loading_.empty())
      for (auto& p : loadedThisRound_) cache_.erase(p);
  }
  if (loading_.empty()) loadedThisRound_.clear();
  return ok ? Prefab(t) : nullptr;
}

bool Templates::readText(Template& t, std::string_view text, std::string* error) {
  ojson doc;
  JsonReadOptions options;
  options.comments = true;
  // The parser keeps the last of two equal keys without a word; in a hand-written file that is
  // nearly always a slip (two override entries for "MainUI"), so a repeat is reported.
  options.refuseDuplicateKeys = true;
  std::string why;
  if (!readJson(text, doc, &why, options)) {
    *error = t.file_ + ": " + why;
    return false;
  }
  return readDocument(t, doc, error);
}

bool Templates::readDocument(Template& t, const nlohmann::ordered_json& doc, std::string* error) {
  try {
    TemplateReader(*this, t).read(doc);
    return true;
  } catch (const TemplateError& e) {
    *error = e.what();
  } catch (const std::exception& e) {  // a component's own reader failing in some other way
    *error = t.file_ + ": " + e.what();
  }
  t.objects_.clear();
  return false;
}

Prefab Templates::parse(const json& document, const std::string& fileLabel, std::string* error) {
  return parse(nlohmann::ordered_json(document), fileLabel, error);
}

Prefab Templates::parse(const nlohmann::ordered_json& document, const std::string& fileLabel,
                        std::string* error) {
  auto t = std::make_shared<Template>();
  t->file_ = fileLabel;
  std::string err;
  if (!readDocument(*t, document, &err)) {
    if (error) *error = oneLine(err);
    return nullptr;
  }
  t->ready_ = true;
  return t;
}

Prefab Templates::parseText(std::string_view text, const std::string& fileLabel,
                            std::string* error) {
  auto t = std::make_shared<Template>();
  t->file_ = fileLabel;
  std::string err;
  if (!readText(*t, text, &err)) {
    if (error) *error = oneLine(err);
    return nullptr;
  }
  t->ready_ = true;
  return t;
}

namespace {

bool usable(const Template& t, std::string* error) {
  if (!t.ready()) {
    if (error) *error = t.file() + ": the template has not been loaded completely";
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<GameObject> Templates::build(const Template& t, std::string* error) {
  if (!usable(t, error)) return nullptr;
  if (t.isScene()) {
    if (error)
      *error = t.file() + ": a scene (\"objects\") is built with buildScene, not instantiated";
    return nullptr;
  }
  try {
    TemplateBuilder b(*this, false);
    auto tree = b.buildObject(t.root());
    b.addTop(tree.get());
    b.resolveAll();
    return tree;
  } catch (const std::exception& e) {
    if (error) *error = oneLine(e.what());
    return nullptr;
  }
}

GameObject* Templates::instantiate(const Template& t, Scene& scene, GameObject* parent,
                                   std::string* error) {
  auto tree = build(t, error);
  if (!tree) return nullptr;
  return scene.adopt(std::move(tree), parent);
}

GameObject* Templates::instantiate(const Template& t, Scene& scene, Vec3 worldPosition,
                                   float worldRotation, GameObject* parent, std::string* error) {
  auto tree = build(t, error);
  if (!tree) return nullptr;
  Transform& tr = tree->transform();
  if (parent) {
    const Transform& pt = parent->transform();
    Vec2 local = pt.inverseTransformPoint(worldPosition.xy());
    tr.setLocalPosition({local.x, local.y, worldPosition.z - pt.position().z});
    tr.setLocalRotation(worldRotation - pt.rotation());
  } else {
    tr.setLocalPosition(worldPosition);
    tr.setLocalRotation(worldRotation);
  }
  return scene.adopt(std::move(tree), parent);
}

bool Templates::buildScene(const Template& t, Scene& scene, std::string* error) {
  if (!usable(t, error)) return false;
  std::vector<std::unique_ptr<GameObject>> trees;
  try {
    TemplateBuilder b(*this, t.isScene());
    for (auto& o : t.objects()) {
      trees.push_back(b.buildObject(o));
      b.addTop(trees.back().get());
    }
    b.resolveAll();
  } catch (const std::exception& e) {
    if (error) *error = oneLine(e.what());
    return false;
  }
  scene.adopt(std::move(trees));
  return true;
}

void Templates::clearCache() { cache_.clear(); }

}  // namespace ink
