/*
 * Checks for a display and the game data, and picks the folders for saves and the log. The first
 * two hand back an error line for the caller to show, whereas a folder that cannot be created only
 * logs a warning.
 */
#include "app/startup.h"

#include <cstdlib>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/io/window.h"

namespace inkapp {

std::optional<std::string> noDisplayError() {
  std::string why;
  if (ink::startVideo(kAppId, &why)) return std::nullopt;
  return why + "; to run without a window, add --headless (and --frames N to stop after N frames)";
}

std::shared_ptr<const ink::FolderFiles> findGameData(std::string* error) {
  auto files = std::make_shared<const ink::FolderFiles>(ink::defaultResourceDir());
  if (files->exists("scenes.json")) return files;
  // The variable is read here only to word the error: a folder set by hand needs different advice
  // from a broken install.
  const char* env = std::getenv("INKFALL_DATA");
  if (env && *env)
    *error = "INKFALL_DATA=" + std::string(env) +
             " holds no game data (no scenes.json); point it at the game's data folder or unset it";
  else
    *error = "the game's data is missing: " + files->where() +
             " has no scenes.json (reinstall the game, or set INKFALL_DATA to its data folder)";
  return nullptr;
}

Folders chooseFolders(const std::filesystem::path& saveDir) {
  Folders f;
  f.saves = saveDir.empty() ? ink::defaultDataDir() : saveDir;
  f.log = saveDir.empty() ? ink::defaultStateDir() : saveDir;
  for (const auto& dir : {f.saves, f.log}) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A folder that already exists is no error, so repeated runs stay quiet.
    if (ec) ink::Log::warning("cannot create " + dir.string() + ": " + ec.message());
  }
  return f;
}

}  // namespace inkapp
