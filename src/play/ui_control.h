// UIControl: the HUD of the level being played, on the level's object "MainUI". It holds the
// level's play state (stroke count, star rating, the drawing pause and the flags that drawing
// controllers, vehicles and panels share), shows the stroke count and the limit of the current
// rating, and brings up the idle hand prompt.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/base/handle.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"

namespace inkfall {

class DrawingController;
class CountdownGC;

class UIControl : public ink::Component {
 public:
  // Stroke allowances: [2] the three-star allowance, [1] widens the two-star band, [0] the
  // one-star band. Exactly three entries.
  std::vector<int> setupStar;
  int countStar = 3;  // current rating, 3 down to 0: the level's result when it is won
  int tempCount = 0;  // strokes finished in this level (the drawing controllers add them)
  ink::Handle<ink::GameObject> star1;
  ink::Handle<ink::GameObject> star2;
  ink::Handle<ink::GameObject> star3;
  ink::Handle<ink::Text> countLine;   // shows tempCount
  ink::Handle<ink::Text> showDuocVe;  // shows the largest count that keeps the rating
  bool stopDrawLine = false;          // drawing paused while a panel covers the level
  bool moveLeft = false;              // drive buttons held
  bool moveRight = false;
  ink::Handle<ink::GameObject> car;            // "CarRight", else "CarLeft", else none
  ink::Handle<ink::AudioSource> drawingAudio;  // switched on while a stroke is drawn
  ink::Handle<ink::GameObject> hint;           // "Hint", hidden at start
  ink::Handle<ink::GameObject> blockUI;        // input blocker shown while drawing
  int level = 0;                               // 1–150, from the level root's name
  ink::Handle<ink::RectTransform> miniCamera;  // inset showing the mini camera's view
  double timeLine = 0;  // game clock (s) of the last hand-prompt activation, or of the start
  float rate = 0;       // idle delay of the hand prompt, seconds
  ink::Handle<ink::GameObject> hand;
  bool showed = false;  // once true the hand prompt stays away
  // The "out of ink" note (it tells the player to restart the level), hidden at start and
  // shown for `inkNoteSeconds` of real time after each ShowInkNote.
  ink::Handle<ink::GameObject> inkNote;
  float inkNoteSeconds = 3;

  // Lowers the rating when the count reaches the next threshold exactly, and shows the count
  // and the limit of the rating.
  void CountLine();
  // Hides the star images above the rating.
  void ShowStar();
  // Stores under "ClaimPen" the first pen among 0–5 not owned yet.
  void SetPenLoad();
  // Writes "Level " and the level-in-mode into the label of the object "ShowLevelNumber".
  void ShowLevelNumber();

  // --- Navigation, hint and drawing pause (button operations) ---
  // Sends the level-start event "Playing_mode_<mode>_level_<level-in-mode>" (from the start
  // step, right after SetPenLoad).
  void CollectPlayerInformation();
  // Drawing stops at once (a panel opens over the level).
  void PauseDrawLine();
  // Drawing comes back 0.1 s later (the panel closes); every call starts its own wait.
  void ResumeDrawLine();
  // Replays the level: the active scene is loaded again by its build index 0.26 s later;
  // an interstitial is asked for at once.
  void Reset();
  // Loads "Home".
  void GoHome();
  // The mode's level-selection scene, then an interstitial request (level-complete screen).
  void SellectLevelInLevelComplete();
  // The mode's level-selection scene, no ad (the level's settings panel).
  void SellectLevelInSetting();
  // Stores the next level and reloads the play scene; after a mode's last level goes back to
  // the mode's level selection instead. Then an interstitial request.
  void NextScene();
  // Stores the level-selection page of this level under "PageNumber".
  void SceneInPage();
  // Reveals the hint after a rewarded ad, or at once when the game runs without its services.
  void ShowHint();
  // Sends "hide_mini_camera".
  void HideMiniCamera();
  // The drawing controller found the level's ink spent: the note shows (again) for a while.
  void ShowInkNote();
  bool inkNoteShowing() const { return inkNote && inkNote->activeSelf(); }

  // --- Drive buttons (levels with a vehicle) ---
  // Held: the flag of that side is set; the other side's flag is left as it is.
  void MoveLeft();
  void MoveRight();
  // Either button let go: both flags are cleared, and the vehicle (if any) starts its idle
  // cycle again.
  void NotMove();

  void start() override;
  void update() override;

 private:
  int allowance(size_t index) const;
  void handPrompt();
  // True while the prompt would only be in the way: a stroke is being drawn, the box counts
  // down in the goal, or the level is won (its drawing controller is switched off).
  bool promptOutOfPlace() const;
  ink::Handle<DrawingController> drawLine_;  // on "Draw Line", taken at start
  ink::Handle<CountdownGC> winController_;  // on this object, taken at start
  void revealHint();
  float inkNoteLeft_ = 0;  // seconds
  void loadSelectionScene();
  void requestInterstitial();
};

}  // namespace inkfall
