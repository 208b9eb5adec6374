/*
 * Answers which levels can be offered by asking the engine's templates for each level's file.
 */
#include "play/level_files.h"

#include "platform/core/engine.h"
#include "platform/core/templates.h"
#include "save/keys.h"

namespace inkfall {

bool levelFileExists(ink::Engine& engine, int level) {
  // Numbers outside the game's range are refused before a template name is built from them.
  if (level < 1 || level > levels::kLevelCount) return false;
  return engine.templates().exists(levels::levelTemplate(level));
}

int levelFilesInMode(ink::Engine& engine, int mode) {
  if (mode < 1 || mode > levels::kModeCount) return 0;
  int n = 0;
  for (int l = levels::modeOffset(mode) + 1; l <= levels::modeLastLevel(mode); ++l)
    n += levelFileExists(engine, l);
  return n;
}

}  // namespace inkfall
