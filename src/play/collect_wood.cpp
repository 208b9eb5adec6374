/*
 * Turns trigger events of wood pieces into a countdown. A piece entering or leaving the truck's
 * zone changes the count on the CollectWoodGC and, when the count crosses the level's requirement,
 * sets or clears the flag and start time that the CountdownGC update reads. The label polls the
 * same count each frame and shows it against the same requirement. Separately, wood and boxes that
 * stop touching something play a knock, limited by a time stamp of their own.
 */
#include "play/collect_wood.h"

#include "platform/audio/audio.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace inkfall {

namespace {
constexpr const char* kTruckTag = "Truck";
constexpr const char* kWoodTag = "Wood";
constexpr const char* kWoodAudios = "Wood Audios";
constexpr double kKnockGap = 0.5;  // seconds between two knocks of one object, at least

// A missing object or too few children only costs the sound: the result may be null, and knock()
// copes with that.
ink::Handle<ink::GameObject> findWoodAudios(ink::Scene& scene, const std::string& who) {
  ink::GameObject* audios = scene.find(kWoodAudios);
  if (!audios || audios->childCount() < 3)
    ink::Log::warning(who + ": no \"Wood Audios\" with three children; knocks are silent");
  return audios;
}
}  // namespace

// ------------------------------------------------------------------------------ Knock

void Knock::knock(ink::GameObject* woodAudios, double clock, double& timeLine) {
  // The comparison is strict: after a knock at 10.0 the next one needs a clock above 10.5.
  if (!(clock > timeLine + kKnockGap)) return;
  // Stamped before the sound is looked up, so a silent knock uses up the gap too.
  timeLine = clock;
  // Both ends are included, so the pick is child 1 or 2 and child 0 is never played.
  size_t i = std::uniform_int_distribution<int>(1, 2)(pick_);
  if (!woodAudios) return;
  ink::GameObject* child = woodAudios->child(i);
  if (auto* source = child ? child->getComponent<ink::AudioSource>() : nullptr) source->Play();
}

// ------------------------------------------------------------------------------ WoodBlock

bool WoodBlock::startsCountdown(int count, int woodMax) {
  // With 4 pieces only a count of 4 starts it; with 7, 7 / 2 is 3, so 4, 5, 6 and 7 all do. Keep
  // this in step with stopsCountdown() and WoodCount::needed().
  return woodMax < 5 ? count == woodMax : count > woodMax / 2;
}

bool WoodBlock::stopsCountdown(int count, int woodMax) {
  return woodMax < 5 ? count < woodMax : count <= woodMax / 2;
}

void WoodBlock::start() {
  collectWood = scene().findComponent<CollectWoodGC>("MainUI");
  if (!collectWood)
    ink::Log::error("WoodBlock on \"" + gameObject().name +
                    "\": no CollectWoodGC on \"MainUI\"; this piece counts for nothing");
  woodMax = int(scene().findWithTag(kWoodTag).size());
  woodAudios = findWoodAudios(scene(), "WoodBlock");
}

void WoodBlock::onTriggerEnter(const ink::Collision& other) {
  if (other.tag != kTruckTag) return;
  CollectWoodGC* gc = collectWood.get();
  if (!gc) return;
  gc->countWood += 1;
  if (startsCountdown(gc->countWood, woodMax)) {
    // Each entry that still meets the rule moves the start time: with 7 pieces the fourth starts
    // the countdown and the fifth times it afresh from its own entry.
    gc->timeLine = engine().time().clock;
    gc->beginCountTime = true;
  }
}

void WoodBlock::onTriggerExit(const ink::Collision& other) {
  if (other.tag != kTruckTag) return;
  CollectWoodGC* gc = collectWood.get();
  if (!gc) return;
  gc->countWood -= 1;
  if (stopsCountdown(gc->countWood, woodMax)) gc->beginCountTime = false;
}

void WoodBlock::onCollisionExit(const ink::Collision&) {
  knock_.knock(woodAudios.get(), engine().time().clock, timeLine);
}

// ------------------------------------------------------------------------------ WoodCount

int WoodCount::needed(int woodMax) { return woodMax < 5 ? woodMax : woodMax / 2 + 1; }

void WoodCount::start() {
  collectWood_ = scene().findComponent<CollectWoodGC>("MainUI");
  label_ = gameObject().getComponent<ink::Text>();
  woodMax_ = int(scene().findWithTag(kWoodTag).size());
  // Fills the label already in the start step, so it does not wait for the first update.
  update();
}

void WoodCount::update() {
  const CollectWoodGC* gc = collectWood_.get();
  ink::Text* label = label_.get();
  if (!gc || !label) return;
  // One piece can overlap the zone twice; the label never shows more wood than there is.
  int in = gc->countWood < 0 ? 0 : gc->countWood > woodMax_ ? woodMax_ : gc->countWood;
  std::string text = std::to_string(in) + " / " + std::to_string(needed(woodMax_));
  // The text is set only when it differs from the last one shown.
  if (text != shown_) label->setText(shown_ = text);
}

// ------------------------------------------------------------------------------ Box

void Box::start() { woodAudios = findWoodAudios(scene(), "Box"); }

void Box::onCollisionExit(const ink::Collision&) {
  knock_.knock(woodAudios.get(), engine().time().clock, timeLine);
}

INK_COMPONENT(CollectWoodGC, "CollectWoodGC") {
  t.field("winGame", &CollectWoodGC::winGame);
  t.field("countTime", &CollectWoodGC::countTime);
  t.field("countWood", &CollectWoodGC::countWood);
  t.field("beginCountTime", &CollectWoodGC::beginCountTime);
  t.field("timeLine", &CollectWoodGC::timeLine);
  t.field("countTimeAudio", &CollectWoodGC::countTimeAudio);
  t.field("fireWork", &CollectWoodGC::fireWork);
  t.field("musicWin", &CollectWoodGC::musicWin);
  t.field("musicIngame", &CollectWoodGC::musicIngame);
  t.field("truckIdling", &CollectWoodGC::truckIdling);
  t.op("WinGame", &CollectWoodGC::WinGame);
  t.op("CountTimeWin", &CollectWoodGC::CountTimeWin);
}

INK_COMPONENT(WoodBlock, "WoodBlock") {
  t.field("timeLine", &WoodBlock::timeLine);
}

INK_COMPONENT(WoodCount, "WoodCount") {}

INK_COMPONENT(Box, "Box") {
  t.field("timeLine", &Box::timeLine);
}

}  // namespace inkfall
