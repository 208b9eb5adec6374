// A copy of the game's data folder in a temporary directory, for tests that add broken or
// special level files, or take level files away, without touching the real ones.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/engine.h"
#include "platform/io/scratch_dir.h"

namespace ink::testing {

class DataCopy {
 public:
  // `everyLevel`: with an empty level for every number that has no file (fillEveryLevel).
  explicit DataCopy(bool everyLevel = false) : dir_("inkfall-data-copy") {
    std::filesystem::copy(ink::defaultResourceDir(), dir_.path(),
                          std::filesystem::copy_options::recursive);
    if (everyLevel) fillEveryLevel();
  }
  const std::filesystem::path& path() const { return dir_.path(); }

  static std::string levelName(int level) {
    char name[8];
    std::snprintf(name, sizeof name, "%03d", level);
    return name;
  }
  std::filesystem::path levelFile(int level) const {
    return dir_.path() / "Level" / (levelName(level) + ".json");
  }
  void writeLevel(int level, const std::string& text) const {
    std::ofstream(levelFile(level)) << text;
  }
  // Copies a file (a fixture) in as Level/NNN.
  void copyLevel(int level, const std::filesystem::path& from) const {
    std::filesystem::copy_file(from, levelFile(level),
                               std::filesystem::copy_options::overwrite_existing);
  }
  void removeLevel(int level) const { std::filesystem::remove(levelFile(level)); }
  // Writes an empty level for every number 1-150 that has no file, so the copy looks like the
  // finished game to tests of menus and navigation (the game offers only levels with a file).
  void fillEveryLevel() const { writePlaceholderLevels(dir_.path()); }

  static void writePlaceholderLevels(const std::filesystem::path& resources) {
    std::filesystem::create_directories(resources / "Level");
    for (int level = 1; level <= 150; ++level) {
      auto file = resources / "Level" / (levelName(level) + ".json");
      if (!std::filesystem::exists(file))
        std::ofstream(file) << R"({"root": {"name": ")" << levelName(level) << R"( Empty"}})";
    }
  }

 private:
  ink::ScratchDir dir_;
};

}  // namespace ink::testing
