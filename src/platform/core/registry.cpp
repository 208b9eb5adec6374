/*
 * Reads colours and gradients from JSON and keeps the table of component types that can be found
 * and created by name. Malformed values end in a FieldError that says what was expected. The
 * registry owns each TypeInfo through byName_, and byType_ points into the same records, so insert
 * fills both together. A base type is held as a name and looked up at each query, so a derived
 * type may be registered before its base.
 */
#include "platform/core/registry.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

#include "platform/base/log.h"

namespace ink {

namespace {

// Needs two characters from `at` on, which parseColor ensures by checking the length first. "80"
// gives 8 * 16 + 0 = 128, or about 0.502.
float hexByte(const std::string& s, size_t at) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int hi = digit(s[at]), lo = digit(s[at + 1]);
  if (hi < 0 || lo < 0)
    throw FieldError("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
  return (hi * 16 + lo) / 255.f;
}

}  // namespace

Color parseColor(const json& j) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s.size() != 7 && s.size() != 9)
      throw FieldError("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
    if (s[0] != '#')
      throw FieldError("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"");
    Color c{hexByte(s, 1), hexByte(s, 3), hexByte(s, 5), 1};
    if (s.size() == 9) c.a = hexByte(s, 7);
    return c;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Checked ahead of readNumber so that a wrong channel gets a message about colours.
    for (auto& v : j)
      if (!v.is_number()) throw FieldError("expected colour channels as numbers 0..1");
    return {readNumber(j[0]), readNumber(j[1]), readNumber(j[2]),
            j.size() == 4 ? readNumber(j[3]) : 1.f};
  }
  throw FieldError("expected a colour (\"#rrggbb[aa]\" or [r, g, b, a]), got " +
                   std::string(j.type_name()));
}

// The first element picks the form: a number makes the whole array one colour, an object means
// explicit keys, and anything else a list of colours.
Gradient parseGradient(const json& j) {
  if (j.is_string()) return Gradient::solid(parseColor(j));
  if (!j.is_array() || j.empty())
    throw FieldError(
        "expected a gradient: a colour, [colour, colour] or [{\"t\", \"color\"}, ...]");
  if (j[0].is_number()) return Gradient::solid(parseColor(j));
  Gradient g;
  if (j[0].is_object()) {
    for (auto& k : j) {
      if (!k.is_object() || !k.contains("t") || !k.contains("color") || !k["t"].is_number())
        throw FieldError("expected gradient keys {\"t\": 0..1, \"color\": ...}");
      g.keys.push_back({readNumber(k["t"]), parseColor(k["color"])});
    }
    // Stable, so keys with equal t keep the order of the file.
    std::stable_sort(g.keys.begin(), g.keys.end(), [](auto& a, auto& b) { return a.t < b.t; });
    return g;
  }
  // Colours are spread evenly: three land at 0, 0.5 and 1. The single-colour case avoids dividing
  // 0 by 0, and a second key at 1 is then added with the same colour.
  for (size_t i = 0; i < j.size(); ++i)
    g.keys.push_back({j.size() == 1 ? 0.f : float(i) / float(j.size() - 1), parseColor(j[i])});
  if (g.keys.size() == 1) g.keys.push_back({1, g.keys[0].color});
  return g;
}

// Own fields come first, so a field hides one of the same name in its base. An unregistered base
// ends the search with null.
const TypeInfo::Field* TypeInfo::findField(const std::string& field) const {
  for (auto& f : fields)
    if (f.name == field) return &f;
  if (!baseName.empty())
    if (auto* b = Registry::global().find(baseName)) return b->findField(field);
  return nullptr;
}

const TypeInfo::Operation* TypeInfo::findOperation(const std::string& op) const {
  auto it = operations.find(op);
  if (it != operations.end()) return &it->second;
  if (!baseName.empty())
    if (auto* b = Registry::global().find(baseName)) return b->findOperation(op);
  return nullptr;
}

// Own names precede inherited ones, and a hidden base field is listed as well.
std::vector<std::string> TypeInfo::fieldNames() const {
  std::vector<std::string> out;
  for (auto& f : fields) out.push_back(f.name);
  if (!baseName.empty())
    if (auto* b = Registry::global().find(baseName))
      for (auto& n : b->fieldNames()) out.push_back(n);
  return out;
}

// Compares registered names up the chain, so a base that is named but not registered does not
// match.
bool TypeInfo::isA(const std::string& typeName) const {
  if (name == typeName) return true;
  if (baseName.empty()) return false;
  auto* b = Registry::global().find(baseName);
  return b && b->isA(typeName);
}

std::string componentTypeName(std::type_index type) {
  const TypeInfo* info = Registry::global().find(type);
  return info ? info->name : type.name();
}

// Built on the first call, so static registrations in different source files can run in any order.
Registry& Registry::global() {
  static Registry r;
  return r;
}

namespace {

// "inkfall::DrawLine (src/drawing/draw_line.cpp)": the C++ type and, from the build's full
// path, the part from the source tree's top folder on.
std::string describeRegistration(const TypeInfo& info) {
  int status = 0;
  // The demangled text is malloc'd and must be freed here; on failure the raw type name is used.
  char* readable = abi::__cxa_demangle(info.type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && readable ? readable : info.type.name();
  std::free(readable);
  std::string file = info.registeredIn;
  for (const char* top : {"/src/", "/tests/", "/bench/"})
    if (size_t at = file.rfind(top); at != std::string::npos) {
      file = file.substr(at + 1);
      break;
    }
  if (!file.empty()) out += " (" + file + ")";
  return out;
}

}  // namespace

bool Registry::insert(std::unique_ptr<TypeInfo> info) {
  if (auto it = byName_.find(info->name); it != byName_.end()) {
    // Replacing the record would leave the by-type entry of the first one dangling, and which
    // of two types a data file meant cannot be known: the first stays.
    std::string line = "component type \"" + info->name + "\" is registered twice: first by " +
                       describeRegistration(*it->second) + ", then by " +
                       describeRegistration(*info) + "; the second registration is refused";
    problems_.push_back(line);
    Log::error(line);
    return false;
  }
  // Taken before the move empties info; the record's address stays the same when ownership passes
  // to the map.
  TypeInfo* raw = info.get();
  byType_[raw->type] = raw;
  byName_[raw->name] = std::move(info);
  return true;
}

const TypeInfo* Registry::find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

// Matches the exact C++ type only, with no search through bases.
const TypeInfo* Registry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (auto& [n, i] : byName_) out.push_back(n);
  return out;
}

// Also null for a registered type without a factory, as when it is abstract or has no default
// constructor.
std::unique_ptr<Component> Registry::create(const std::string& name) const {
  auto* info = find(name);
  if (!info || !info->factory) return nullptr;
  return info->factory();
}

}  // namespace ink
