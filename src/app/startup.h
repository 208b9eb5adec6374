// What the executable checks before it starts the game, each failure one line for stderr
// that says what is wrong and what to do.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/files.h"

namespace inkapp {

// The desktop's name for the game: the window's class, the menu entry and the icon.
inline const char* const kAppId = "org.inkfall.Inkfall";

// Opens SDL's video on a real display. The error line when there is none (and how to run
// without a window), else nothing.
std::optional<std::string> noDisplayError();

// The game's data files (defaultResourceDir()), or the error line when that folder holds no
// game (no scenes.json).
std::shared_ptr<const ink::FolderFiles> findGameData(std::string* error);

// Where saves and the log go: `saveDir` for both when given, else the XDG data and state
// folders. Both are created.
struct Folders {
  std::filesystem::path saves, log;
};
Folders chooseFolders(const std::filesystem::path& saveDir);

}  // namespace inkapp
