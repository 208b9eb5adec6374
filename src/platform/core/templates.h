// Object templates in JSON: trees of objects with components and field values, references to
// other objects of the same template by path, includes of shared templates, and button
// bindings by operation name. "Level/007" is <data>/Level/007.json. The file format is
// described for level designers in data/README.md.
//
// A template is checked completely when it is loaded (every key, component type, field value,
// reference, include and operation binding), so instantiating a loaded template does not fail
// on its data.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/files.h"
#include "platform/core/registry.h"

namespace ink {

class Scene;

// Where a value was written: the file (as shown in messages) and the JSON pointer in it.
struct TemplateSource {
  std::string file;
  std::string pointer;
};

// One field value of a component, in the order the file gives it.
struct TemplateField {
  std::string name;
  const TypeInfo::Field* field = nullptr;
  json value;
  TemplateSource source;
  // How many parents up from the object carrying the field its references start: the root of
  // the file the value was written in (an override in a level refers to the level's objects,
  // a value inside an included shell to the shell's).
  int scopeUp = 0;
};

struct TemplateComponent {
  const TypeInfo* type = nullptr;
  bool enabled = true;
  std::vector<TemplateField> fields;
  TemplateSource source;
  std::string object;  // the name of the object carrying it, for messages
};

struct TemplateObject {
  std::string name = "GameObject";
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vec3 position;
  float rotation = 0;  // degrees, counter-clockwise
  Vec3 scale{1, 1, 1};
  std::vector<TemplateComponent> components;
  std::vector<TemplateObject> children;
  TemplateSource source;
  std::string included;  // the resource path, when this object is the root of an include
};

// A checked template. A template file has one root object; a scene file has a list of them.
class Template {
 public:
  const std::string& resourcePath() const { return resourcePath_; }  // "" for parsed documents
  const std::string& file() const { return file_; }  // as shown in messages: data/Level/007.json
  bool isScene() const { return scene_; }
  // The top-level objects: one for a template file.
  const std::vector<TemplateObject>& objects() const { return objects_; }
  const TemplateObject& root() const { return objects_.front(); }
  // The document's free-form "meta" value (null when absent): level notes, solutions, ...
  const json& meta() const { return meta_; }
  // False only while the template is still being read (a prefab that names itself).
  bool ready() const { return ready_; }

 private:
  friend class Templates;
  friend class TemplateReader;
  std::string resourcePath_;
  std::string file_;
  bool scene_ = false;
  bool ready_ = false;  // checked completely (a template still loading is not)
  std::vector<TemplateObject> objects_;
  json meta_;
};

class Templates {
 public:
  // Templates read from `files` ("Level/007" is the data file "Level/007.json").
  explicit Templates(std::shared_ptr<const DataFiles> files);
  // The same from a folder on disk.
  explicit Templates(std::filesystem::path root);
  ~Templates();
  const DataFiles& files() const { return *files_; }
  // The data folder on disk (empty when the data is not a folder).
  std::filesystem::path root() const { return files_->folder(); }

  // "Level/007" → <root>/Level/007.json
  std::filesystem::path fileFor(std::string_view resourcePath) const;
  // The file as messages name it: relative to the data root's parent ("data/Level/007.json").
  std::string labelFor(std::string_view resourcePath) const;
  bool exists(std::string_view resourcePath) const;

  // Loads and checks a template (cached by path). On failure returns null and sets `error`
  // to one line naming the file, the JSON path and what was expected, e.g.
  //   data/Level/012.json: /objects/3/components/1 (Target): unknown field "zone" (known: ...)
  Prefab load(std::string_view resourcePath, std::string* error = nullptr);
  // The same from a document in memory; `fileLabel` stands for the file in messages. An
  // nlohmann::json object keeps its keys sorted, so fields are applied in name order; pass
  // text or an ordered_json to keep the order of the file.
  Prefab parse(const json& document, const std::string& fileLabel, std::string* error = nullptr);
  Prefab parse(const nlohmann::ordered_json& document, const std::string& fileLabel,
               std::string* error = nullptr);
  Prefab parseText(std::string_view text, const std::string& fileLabel,
                   std::string* error = nullptr);

  // Builds one instance of a template's root object under `parent` (a root of `scene` when
  // null) and wakes it. Null with `error` set on failure; nothing is left in the scene then.
  GameObject* instantiate(const Template& t, Scene& scene, GameObject* parent = nullptr,
                          std::string* error = nullptr);
  // The same, placed at a world position and rotation (degrees) before it wakes.
  GameObject* instantiate(const Template& t, Scene& scene, Vec3 worldPosition, float worldRotation,
                          GameObject* parent = nullptr, std::string* error = nullptr);
  // Builds a detached instance (not woken; give it to Scene::adopt).
  std::unique_ptr<GameObject> build(const Template& t, std::string* error = nullptr);
  // Builds every top-level object of a scene template as roots of `scene`; they are all
  // attached before any of them wakes.
  bool buildScene(const Template& t, Scene& scene, std::string* error = nullptr);

  void clearCache();

 private:
  friend class TemplateReader;
  friend class TemplateBuilder;
  struct Failure {
    std::string message;
    bool nested = false;  // the fault is inside that file; `message` already names it
  };
  Prefab loadNested(std::string_view resourcePath, bool forInclude, Failure* why);
  bool readText(Template& t, std::string_view text, std::string* error);
  bool readDocument(Template& t, const nlohmann::ordered_json& doc, std::string* error);

  std::shared_ptr<const DataFiles> files_;
  std::map<std::string, Prefab, std::less<>> cache_;
  // Templates being read, innermost last (for include cycles and templates that refer to
  // themselves as prefabs).
  std::vector<std::pair<std::string, std::shared_ptr<Template>>> loading_;
  std::vector<std::string> loadedThisRound_;
};

}  // namespace ink
