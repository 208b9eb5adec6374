// Object templates in JSON: trees of objects with components and field values, references to
// other objects of the same template by path, includes of shared templates, and button
// bindings by operation name. "Level/007" is <data>/Level/007.json.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace ink {

class Scene;

class Templates {
 public:
  explicit Templates(std::filesystem::path root);
  ~Templates();
  const std::filesystem::path& root() const { return root_; }

  // "Level/007" → <root>/Level/007.json
  std::filesystem::path fileFor(std::string_view resourcePath) const;
  bool exists(std::string_view resourcePath) const;

  // Loads and checks a template (cached by path). On failure returns null and sets `error`
  // to one line naming the file, the JSON path and what was expected, e.g.
  //   data/Level/012.json: /objects/3/components/Target: unknown field "zone" (known: ...)
  Prefab load(std::string_view resourcePath, std::string* error = nullptr);
  // The same from a document in memory; `fileLabel` stands for the file in messages.
  Prefab parse(const json& document, const std::string& fileLabel, std::string* error = nullptr);

  // Builds one instance of a template's root object under `parent` (a root of `scene` when
  // null) and wakes it. Null with `error` set on failure; nothing is left in the scene then.
  GameObject* instantiate(const Template& t, Scene& scene, GameObject* parent = nullptr,
                          std::string* error = nullptr);
  // Builds every top-level object of a scene template as roots of `scene`.
  bool buildScene(const Template& t, Scene& scene, std::string* error = nullptr);

  void clearCache();

 private:
  std::filesystem::path root_;
  std::map<std::string, Prefab, std::less<>> cache_;
};

}  // namespace ink
