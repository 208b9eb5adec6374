// A call of a named operation on a component of another object, set from a data file: what a
// button does when pressed.
//
//   "onClick": {"target": "MainUI", "component": "UIControl", "operation": "NextScene"}
//
// "target" is an object path like any reference (relative to the root of the file it is
// written in; "" or "." is that root). The loader checks that the component type exists, that
// it has the operation, and that the target carries such a component.
#pragma once

#include <string>

#include "platform/base/handle.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

struct OperationBinding {
  Handle<GameObject> target;
  std::string component;  // registered type name; a derived type on the target matches too
  std::string operation;

  // True when the binding names something (a default-made one does not).
  bool bound() const { return !operation.empty(); }
  // The target's component of that type, or null once the target is gone.
  Component* targetComponent() const;
  // Calls the operation now. False (with a warning in the log) when the target or its
  // component is gone, or for an empty binding.
  bool invoke() const;
};

template <>
struct FieldTraits<OperationBinding> {
  static const char* name() {
    return "an operation binding {\"target\": path, \"component\": type, \"operation\": name}";
  }
  static void read(const json& j, OperationBinding& out, FieldContext& ctx);
};

}  // namespace ink
