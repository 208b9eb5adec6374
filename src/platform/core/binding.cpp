/*
 * Reads a component call from JSON and carries it out later by name. Reading checks the keys, the
 * component type and the operation at once, but the target is filled in by a callback handed to
 * the field context, since it is a path to another object. Invoking looks the component up afresh
 * on each call, so a binding holds no component pointer that could dangle.
 */
#include "platform/core/binding.h"

#include "platform/base/log.h"

namespace ink {

namespace {

std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "none" : out;
}

// Walks from the type up through its bases, so inherited operations are listed too; a name
// declared at two levels appears twice. An empty or unregistered base name ends the walk.
std::vector<std::string> operationNames(const TypeInfo& info) {
  std::vector<std::string> out;
  for (const TypeInfo* t = &info; t;
       t = t->baseName.empty() ? nullptr : Registry::global().find(t->baseName))
    for (auto& [name, op] : t->operations) out.push_back(name);
  return out;
}

}  // namespace

Component* OperationBinding::targetComponent() const {
  GameObject* o = target.get();
  return o ? o->getComponent(component) : nullptr;
}

bool OperationBinding::invoke() const {
  if (!bound()) return false;
  Component* c = targetComponent();
  if (!c) {
    Log::warning("operation " + component + "." + operation + ": the target " +
                 (target.get() ? "has no " + component : std::string("is gone")));
    return false;
  }
  if (!c->callOperation(operation)) {
    Log::warning("no operation \"" + operation + "\" on " + c->typeName());
    return false;
  }
  return true;
}

void FieldTraits<OperationBinding>::read(const json& j, OperationBinding& out, FieldContext& ctx) {
  // Resetting first means a null value leaves an unbound binding, whatever `out` held before.
  out = OperationBinding{};
  if (j.is_null()) return;
  if (!j.is_object()) fieldFail(name(), j);
  for (auto& [key, value] : j.items())
    if (key != "target" && key != "component" && key != "operation")
      throw FieldError("unknown key \"" + key +
                       "\" in an operation binding (known: target, component, operation)");
  for (const char* key : {"target", "component", "operation"})
    if (!j.contains(key) || !j[key].is_string())
      throw FieldError(std::string("expected \"") + key + "\" (a string) in an operation binding");

  out.component = j["component"].get<std::string>();
  out.operation = j["operation"].get<std::string>();
  const TypeInfo* type = Registry::global().find(out.component);
  if (!type)
    throw FieldError("unknown component type \"" + out.component +
                     "\" (known: " + joinNames(Registry::global().names()) + ")");
  if (!type->findOperation(out.operation))
    throw FieldError(out.component + " has no operation \"" + out.operation +
                     "\" (known: " + joinNames(operationNames(*type)) + ")");

  std::string component = out.component;
  // `out` is captured by reference, so the binding must stay at the same address until this
  // callback has run.
  ctx.resolveLater(j["target"], [&out, component](GameObject* o) -> std::string {
    if (!o->getComponent(component)) return "object \"" + o->name + "\" has no " + component;
    out.target = Handle<GameObject>(o);
    return "";
  });
}

}  // namespace ink
