// HomeUI: the home screen controller. At start it seeds the first-run progress values and
// shows the audio indicators; every frame it shows the coin count; its operations, bound to
// buttons, move between the start scene, the home scene, the four level selections and the pen
// shop.
//
// SetupAudio: the music and sound-effects switches ("Music" and "AudioEffects", 0 on, 1 off).
// Besides showing the state on its objects it mutes the audio device's "music" or "effects"
// group, so a switch holds in every scene (the device outlives scene loads), and it applies
// the stored state whenever a scene carrying it starts: the start scene and the level shell
// carry one with no objects set for just that.
#pragma once

#include "platform/base/handle.h"
#include "platform/core/object.h"
#include "platform/ui/ui_controls.h"

namespace inkfall {

class HomeUI : public ink::Component {
 public:
  ink::Handle<ink::GameObject> musicON;
  ink::Handle<ink::GameObject> audioEffectsON;
  ink::Handle<ink::Text> showCoin;

  void LoadHome();
  void LoadStartGame();
  void LoadSellectLevelBasicMode();
  void LoadSellectLevelCollectWood();
  void LoadSellectLevelWaterMode();
  void LoadSellectLevelSpaceMode();
  // The pen shop ("Pen Shop", in the background).
  void LoadPenShop();
  void ShowCoin();

  void start() override;
  void update() override { ShowCoin(); }
};

class SetupAudio : public ink::Component {
 public:
  ink::Handle<ink::GameObject> music;
  ink::Handle<ink::GameObject> audioEffects;
  ink::Handle<ink::GameObject> musicON;
  ink::Handle<ink::GameObject> audioEffectsON;
  ink::Handle<ink::GameObject> musicOFF;
  ink::Handle<ink::GameObject> audioEffectsOFF;

  void SetupAmThanh();
  void MusicON();
  void MusicOFF();
  void AudioEffectsON();
  void AudioEffectsOFF();

  void start() override { SetupAmThanh(); }

  // Mutes the audio device's groups as the stored switches say (no device: nothing to do).
  static void applyToDevice(ink::Engine& engine);
};

}  // namespace inkfall
