/*
 * Prepares saved progress and audio settings for the menus and carries out their button actions.
 * HomeUI fills in missing progress at start and switches scenes, while SetupAudio writes the audio
 * choices. The saved preferences are the shared state: both components read them to decide which
 * icons to show, and the audio device is muted from them rather than from the icons. In both audio
 * settings 0 means on, so a setting never saved counts as on.
 */
#include "menus/home_ui.h"

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/store/prefs.h"
#include "save/keys.h"

namespace inkfall {

namespace {

// Unassigned objects are skipped, so a scene may wire up only some of the icons.
void show(const ink::Handle<ink::GameObject>& object, bool visible) {
  if (object) object->setActive(visible);
}

constexpr const char* kPenShopScene = "Pen Shop";

void seed(ink::Prefs& prefs, const std::string& key, int value) {
  // A missing key and a stored 0 look the same here, and both are replaced; a stored 5 survives
  // later starts.
  if (prefs.getInt(key, 0) == 0) prefs.setInt(key, value);
}

}  // namespace

// ------------------------------------------------------------------ HomeUI

void HomeUI::start() {
  ink::Prefs& prefs = engine().prefs();
  // First run: every basic and collect-wood level open, the first water and space level open.
  seed(prefs, keys::kSceneUnlockedBM, 90);
  seed(prefs, keys::kSceneUnlockedCW, 20);
  seed(prefs, keys::kSceneUnlockedWM, 1);
  seed(prefs, keys::kSceneUnlockedSM, 1);
  seed(prefs, keys::kClaimPen, 1);
  prefs.setInt(keys::penOwned(0), 1);  // pen 0 is always owned
  show(audioEffectsON, prefs.getInt(keys::kAudioEffects, 0) == 0);
  show(musicON, prefs.getInt(keys::kMusic, 0) == 0);
}

void HomeUI::ShowCoin() {
  // The text is refreshed only when this is called, and start() does not call it.
  if (showCoin) showCoin->setText(std::to_string(engine().prefs().getInt(keys::kCoin, 0)));
}

void HomeUI::LoadHome() { engine().loadScene("Home"); }

void HomeUI::LoadStartGame() { engine().loadScene(levels::kStartScene); }

void HomeUI::LoadSellectLevelBasicMode() {
  ink::Prefs& prefs = engine().prefs();
  // Only exactly 1 takes the shortcut; 0 or 2 goes to the selection scene.
  if (prefs.getInt(keys::kSceneUnlockedBM, 0) == 1) {
    // Nothing won yet: straight into the first level.
    prefs.setInt(keys::kLoadLevel, 1);
    engine().loadScene(levels::kPlayScene);
    return;
  }
  engine().loadScene(levels::selectionScene(1));
}

void HomeUI::LoadSellectLevelCollectWood() { engine().loadScene(levels::selectionScene(2)); }
void HomeUI::LoadSellectLevelWaterMode() { engine().loadScene(levels::selectionScene(3)); }
void HomeUI::LoadSellectLevelSpaceMode() { engine().loadScene(levels::selectionScene(4)); }
void HomeUI::LoadPenShop() { engine().loadScene(kPenShopScene); }

INK_COMPONENT(HomeUI, "HomeUI") {
  t.field("musicON", &HomeUI::musicON);
  t.field("audioEffectsON", &HomeUI::audioEffectsON);
  t.field("showCoin", &HomeUI::showCoin);
  t.op("LoadHome", &HomeUI::LoadHome);
  t.op("LoadStartGame", &HomeUI::LoadStartGame);
  t.op("LoadSellectLevelBasicMode", &HomeUI::LoadSellectLevelBasicMode);
  t.op("LoadSellectLevelCollectWood", &HomeUI::LoadSellectLevelCollectWood);
  t.op("LoadSellectLevelWaterMode", &HomeUI::LoadSellectLevelWaterMode);
  t.op("LoadSellectLevelSpaceMode", &HomeUI::LoadSellectLevelSpaceMode);
  t.op("LoadPenShop", &HomeUI::LoadPenShop);
  t.op("ShowCoin", &HomeUI::ShowCoin);
}

// ------------------------------------------------------------------ SetupAudio

void SetupAudio::applyToDevice(ink::Engine& engine) {
  ink::AudioDevice* device = engine.service<ink::AudioDevice>();
  // Without an audio device the choice stays saved and nothing else is done.
  if (!device) return;
  device->setGroupMuted(ink::AudioGroup::Music, engine.prefs().getInt(keys::kMusic, 0) != 0);
  device->setGroupMuted(ink::AudioGroup::Effects,
                        engine.prefs().getInt(keys::kAudioEffects, 0) != 0);
}

// Brings the icons in line with the saved settings, then the device. ON and OFF icons are
// opposites: with music saved as 1, musicON is hidden and musicOFF shown.
void SetupAudio::SetupAmThanh() {
  ink::Prefs& prefs = engine().prefs();
  bool effectsOn = prefs.getInt(keys::kAudioEffects, 0) == 0;
  bool musicOn = prefs.getInt(keys::kMusic, 0) == 0;
  show(audioEffects, effectsOn);
  show(audioEffectsON, effectsOn);
  show(audioEffectsOFF, !effectsOn);
  show(music, musicOn);
  show(musicON, musicOn);
  show(musicOFF, !musicOn);
  applyToDevice(engine());
}

void SetupAudio::MusicON() {
  // Saved first, because applyToDevice reads the setting back; the reverse order would apply the
  // old one. Only the music object changes here, not the ON and OFF icons.
  engine().prefs().setInt(keys::kMusic, 0);
  show(music, true);
  applyToDevice(engine());
}

void SetupAudio::MusicOFF() {
  engine().prefs().setInt(keys::kMusic, 1);
  show(music, false);
  applyToDevice(engine());
}

void SetupAudio::AudioEffectsON() {
  engine().prefs().setInt(keys::kAudioEffects, 0);
  show(audioEffects, true);
  applyToDevice(engine());
}

void SetupAudio::AudioEffectsOFF() {
  // The 1 saved here mutes the effects group; the music group is set again from its own setting.
  engine().prefs().setInt(keys::kAudioEffects, 1);
  show(audioEffects, false);
  applyToDevice(engine());
}

INK_COMPONENT(SetupAudio, "SetupAudio") {
  t.field("music", &SetupAudio::music);
  t.field("audioEffects", &SetupAudio::audioEffects);
  t.field("musicON", &SetupAudio::musicON);
  t.field("audioEffectsON", &SetupAudio::audioEffectsON);
  t.field("musicOFF", &SetupAudio::musicOFF);
  t.field("audioEffectsOFF", &SetupAudio::audioEffectsOFF);
  t.op("SetupAmThanh", &SetupAudio::SetupAmThanh);
  t.op("MusicON", &SetupAudio::MusicON);
  t.op("MusicOFF", &SetupAudio::MusicOFF);
  t.op("AudioEffectsON", &SetupAudio::AudioEffectsON);
  t.op("AudioEffectsOFF", &SetupAudio::AudioEffectsOFF);
}

}  // namespace inkfall
