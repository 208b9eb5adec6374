// Placeholder until the template reader lands: every load reports that templates are missing.
#include "platform/templates.h"

#include "platform/scene.h"

namespace ink {

Templates::Templates(std::filesystem::path root) : root_(std::move(root)) {}
Templates::~Templates() = default;

std::filesystem::path Templates::fileFor(std::string_view resourcePath) const {
  // The suffix is appended as text, so a dot already in the path survives: "Level/a.b" becomes
  // <root>/Level/a.b.json. The path has to be relative, because operator/ drops root_ when its
  // right side is absolute.
  return root_ / (std::string(resourcePath) + ".json");
}
bool Templates::exists(std::string_view resourcePath) const {
  return std::filesystem::exists(fileFor(resourcePath));
}
Prefab Templates::load(std::string_view resourcePath, std::string* error) {
  // The message names the full path even if nothing exists there, since the disk isn't consulted.
  if (error) *error = fileFor(resourcePath).string() + ": templates are not supported yet";
  return nullptr;
}
Prefab Templates::parse(const json&, const std::string& fileLabel, std::string* error) {
  if (error) *error = fileLabel + ": templates are not supported yet";
  return nullptr;
}
GameObject* Templates::instantiate(const Template&, Scene&, GameObject*, std::string* error) {
  // Returns before touching the scene, so there is nothing to undo.
  if (error) *error = "templates are not supported yet";
  return nullptr;
}
bool Templates::buildScene(const Template&, Scene&, std::string* error) {
  if (error) *error = "templates are not supported yet";
  return false;
}
void Templates::clearCache() { cache_.clear(); }

}  // namespace ink
