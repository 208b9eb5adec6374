// Every persisted key and the level numbering that keys, scenes and level templates share.
#pragma once

#include <string>

namespace inkfall::keys {

// Plain keys, exactly as stored.
inline constexpr const char* kLoadLevel = "load_level";
inline constexpr const char* kPageNumber = "PageNumber";
inline constexpr const char* kSceneUnlockedBM = "SceneUnlockedBM";
inline constexpr const char* kSceneUnlockedCW = "SceneUnlockedCW";
inline constexpr const char* kSceneUnlockedWM = "SceneUnlockedWM";
inline constexpr const char* kSceneUnlockedSM = "SceneUnlockedSM";
inline constexpr const char* kUnlockMode2 = "UnlockMode2";
inline constexpr const char* kUnlockMode3 = "UnlockMode3";
inline constexpr const char* kUnlockMode4 = "UnlockMode4";
inline constexpr const char* kCoin = "Coin";
inline constexpr const char* kPen = "Pen";
inline constexpr const char* kClaimPen = "ClaimPen";
inline constexpr const char* kPenLoad = "PenLoad";
inline constexpr const char* kMusic = "Music";                // 0 on, 1 off
inline constexpr const char* kAudioEffects = "AudioEffects";  // 0 on, 1 off
inline constexpr const char* kShowRate = "ShowRate";
inline constexpr const char* kRate = "Rate";
inline constexpr const char* kCanShowAd = "CanShowAd";                    // int, default 1
inline constexpr const char* kTimeShowAds = "TimeShowAds";                // float, default 45
inline constexpr const char* kApplovinCanShowAd = "Applovin_CanShowAd";   // int, default 1
inline constexpr const char* kApplovinTimeShowAds = "Applovin_TimeShowAds";  // float, default 45
// The desktop window's last full-screen choice: 1 full screen, 0 a window; absent, a window.
// Written by the executable whenever F11 or Alt+Enter switches, read when it starts.
inline constexpr const char* kFullscreen = "Fullscreen";

// Composed keys: the number in decimal with no leading zeros.
std::string penOwned(int pen);                   // "Pen" + n
std::string starRecord(int mode, int levelInMode);  // "M<mode>StarLevel" + n
std::string tutorial(int level);                 // "Tutorial" + level
// "UnlockMode2" … "UnlockMode4"
std::string unlockMode(int mode);

}  // namespace inkfall::keys

namespace inkfall::levels {

inline constexpr int kLevelCount = 150;
inline constexpr int kModeCount = 4;
inline constexpr int kLevelsPerPage = 15;

// Mode of a global level number: ≤ 90 → 1, ≤ 110 → 2, ≤ 130 → 3, ≤ 150 → 4, else 0 (none).
int modeOf(int level);
// 0, 90, 110, 130 for modes 1–4.
int modeOffset(int mode);
// Last global level number of a mode: 90, 110, 130, 150.
int modeLastLevel(int mode);
int levelInMode(int level);                  // level − offset of its mode
int globalLevel(int mode, int levelInMode);  // levelInMode + offset
// Level-selection page of a level-in-mode, counted from 0: (n − 1) div 15.
int pageOf(int levelInMode);
// "Basic Mode", "Collect Wood", "Water Mode", "Space Mode".
std::string selectionScene(int mode);
// "SceneUnlockedBM", "SceneUnlockedCW", "SceneUnlockedWM", "SceneUnlockedSM".
std::string unlockKey(int mode);
// Three digits: 7 → "007", 45 → "045", 130 → "130".
std::string threeDigits(int level);
// "Level/" + three digits.
std::string levelTemplate(int level);
// "Line/" + pen index in decimal.
std::string lineTemplate(int pen);
// The level number read back from the first three characters of a level root's name; 0 when
// they are not digits.
int levelFromName(const std::string& rootName);

// Build indices of the scenes loaded by index.
inline constexpr int kStartScene = 0;
inline constexpr int kPlayScene = 2;

}  // namespace inkfall::levels
