/*
 * Builds composed storage keys and converts between global level numbers, levels within a mode,
 * and scene or template names. The functions keep no state. Mode boundaries are repeated in
 * modeOf, modeOffset and modeLastLevel, so change them together.
 */
#include "save/keys.h"

#include <cctype>
#include <cstdio>

namespace inkfall::keys {

std::string penOwned(int pen) { return "Pen" + std::to_string(pen); }
std::string starRecord(int mode, int levelInMode) {
  return "M" + std::to_string(mode) + "StarLevel" + std::to_string(levelInMode);
}
std::string tutorial(int level) { return "Tutorial" + std::to_string(level); }
std::string unlockMode(int mode) { return "UnlockMode" + std::to_string(mode); }

}  // namespace inkfall::keys

namespace inkfall::levels {

// Ascending upper bounds pick the mode, so zero and negative levels also give 1.
int modeOf(int level) {
  if (level <= 90) return 1;
  if (level <= 110) return 2;
  if (level <= 130) return 3;
  if (level <= 150) return 4;
  return 0;
}

int modeOffset(int mode) {
  switch (mode) {
    case 2: return 90;
    case 3: return 110;
    case 4: return 130;
    default: return 0;
  }
}

int modeLastLevel(int mode) {
  switch (mode) {
    case 1: return 90;
    case 2: return 110;
    case 3: return 130;
    case 4: return 150;
    default: return 0;
  }
}

// Level 95 is in mode 2 and gives 5; above 150 the offset is 0 and the level returns unchanged.
int levelInMode(int level) { return level - modeOffset(modeOf(level)); }
int globalLevel(int mode, int n) { return n + modeOffset(mode); }
// Subtracting 1 keeps 15 on page 0 and puts 16 on page 1.
int pageOf(int n) { return (n - 1) / kLevelsPerPage; }

std::string selectionScene(int mode) {
  switch (mode) {
    case 1: return "Basic Mode";
    case 2: return "Collect Wood";
    case 3: return "Water Mode";
    case 4: return "Space Mode";
    default: return "";
  }
}

std::string unlockKey(int mode) {
  switch (mode) {
    case 1: return keys::kSceneUnlockedBM;
    case 2: return keys::kSceneUnlockedCW;
    case 3: return keys::kSceneUnlockedWM;
    case 4: return keys::kSceneUnlockedSM;
    default: return "";
  }
}

std::string threeDigits(int level) {
  char buf[16];
  // Three is a minimum width: 1000 keeps four digits, and levelFromName would read back 100.
  std::snprintf(buf, sizeof buf, "%03d", level);
  return buf;
}

std::string levelTemplate(int level) { return "Level/" + threeDigits(level); }
std::string lineTemplate(int pen) { return "Line/" + std::to_string(pen); }

int levelFromName(const std::string& name) {
  if (name.size() < 3) return 0;
  for (int i = 0; i < 3; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
  // Three checked digits cannot make stoi throw; "000" gives 0, like a failed read.
  return std::stoi(name.substr(0, 3));
}

}  // namespace inkfall::levels
