// AudioSource on the null backend (and with no device at all): played and stopped, switched on
// and off, one-shots ending on the game clock, group and source mutes, data-file fields.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/base/log.h"
#include "platform/core/registry.h"
#include "support/harness.h"

namespace ink {
namespace {

// Steps an Engine by hand and compares what each source reports about itself with the voices the
// null device holds for it. The fixture makes a fresh engine and device per test, make() puts a
// configured source into the scene, and the tests then alternate calls on the source with run() or
// tick(). Time moves only with those frames, so the length of a clip becomes an exact frame count
// through the constant here and framesToEnd(). Later tests leave the fixture: one runs without a
// device, and the last ones fill a source from JSON values or load a whole scene.
constexpr int kSamplesPerFrame = AudioClip::kSampleRate / 60;  // 735 at the default 1/60 s

// Frames after Play in which a one-shot of `clip` is first silent.
int framesToEnd(const AudioClip& clip) {
  // Rounds up, since a clip that ends partway through a frame is first found silent at the end of
  // that frame. With 735 samples per frame, 6615 samples give 7349 / 735 = 9 frames, 6616 give 10,
  // and an empty clip gives 0.
  return int((clip.frames() + kSamplesPerFrame - 1) / kSamplesPerFrame);
}

// Settings for make(). Tests name just the fields they change with designated initialisers, which
// must follow the declaration order below.
struct SourceSpec {
  std::string clip = "tick";
  // Unlike the component, which plays on awake unless told otherwise, a source made here stays
  // silent until a test asks for sound.
  bool playOnAwake = false;
  bool loop = false;
  AudioGroup group = AudioGroup::Effects;
  bool active = true;
};

class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    engine = std::make_unique<Engine>(Engine::Config{});
    // The engine owns the device; this pointer is borrowed and lives no longer than the engine.
    device = &engine->setService(AudioDevice::createNull());
  }

  // Built detached and adopted, as a template instance is: fields are set before it wakes.
  AudioSource* make(const SourceSpec& spec, GameObject* parent = nullptr) {
    auto obj = std::make_unique<GameObject>(spec.clip + " source");
    auto* s = obj->addComponent<AudioSource>();
    // An expectation rather than an assertion, because ASSERT_* cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(s->setClip(spec.clip));
    s->playOnAwake = spec.playOnAwake;
    s->loop = spec.loop;
    s->group = spec.group;
    obj->setActive(spec.active);
    // Adopting hands the object to the scene, so the returned pointer is borrowed and dangles once
    // the object is destroyed or its scene is closed. With playOnAwake on an active object, the
    // sound has already started when this returns.
    engine->scene().adopt(std::move(obj), parent);
    return s;
  }

  // Asks the device, not the source, so a voice left running by mistake would show up as an extra
  // name.
  std::vector<std::string> clipsOf(const AudioSource* s) {
    std::vector<std::string> out;
    for (auto& v : device->voicesOf(s)) out.push_back(v.clip->name());
    return out;
  }

  std::unique_ptr<Engine> engine;
  AudioDevice* device = nullptr;
};

using Clips = std::vector<std::string>;

TEST_F(AudioSourceTest, SwitchedOnWithPlayOnAwakePlaysAndSwitchedOffFallsSilent) {
  AudioSource* s = make({.clip = "music", .playOnAwake = true, .loop = true});
  engine->run(3);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(clipsOf(s), Clips{"music"});

  s->setEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(device->voicesOf(s).empty());
  // Half a second of frames shows that nothing brings the sound back while the source is off.
  engine->run(30);
  EXPECT_TRUE(device->playingClips().empty());

  // Switched on again it starts its clip from the start.
  s->setEnabled(true);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->playbackTime(), 0);
  ASSERT_EQ(device->voicesOf(s).size(), 1u);
  // No frame has run since the switch, so the new voice must carry the current clock exactly.
  EXPECT_EQ(device->voicesOf(s)[0].startedAt, engine->time().clock);
  // Switching on a source that is on already does not restart it.
  engine->run(5);
  // About 5/60 s into the clip; a restart would put the position back to 0 and fail the comparison
  // below.
  double into = s->playbackTime();
  s->setEnabled(true);
  EXPECT_DOUBLE_EQ(s->playbackTime(), into);
  EXPECT_EQ(device->voicesOf(s).size(), 1u);
}

TEST_F(AudioSourceTest, ObjectShownAndHiddenSwitchesItsSources) {
  // The settings hide the object that carries the music; its sources follow the object.
  GameObject* holder = engine->scene().createObject("Music");
  // The source sits on a child of the holder, so its own object stays active throughout and only
  // the parent is switched.
  AudioSource* s = make({.clip = "music", .playOnAwake = true, .loop = true}, holder);
  EXPECT_TRUE(s->isPlaying());
  holder->setActive(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(device->playingClips().empty());
  holder->setActive(true);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(device->playingClips(), Clips{"music"});
}

TEST_F(AudioSourceTest, SwitchingOnWithoutPlayOnAwakeStaysSilent) {
  AudioSource* s = make({.clip = "crackle", .playOnAwake = false});
  s->setEnabled(false);
  s->setEnabled(true);
  engine->run(2);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(device->playingClips().empty());
}

TEST_F(AudioSourceTest, SourceOnAnInactiveObjectWaitsUntilShown) {
  AudioSource* s = make({.clip = "tick", .playOnAwake = true, .active = false});
  engine->run(2);
  EXPECT_FALSE(s->isPlaying());
  s->Play();  // a switched-off source cannot play
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(device->playingClips().empty());
  // Never woken while hidden, it wakes (and is switched on) in the next frame's start phase.
  s->gameObject().setActive(true);
  // Needed because the first wake waits for a frame; the later showing further down takes effect
  // without one.
  engine->tick();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(device->playingClips(), Clips{"tick"});
  s->gameObject().setActive(false);
  EXPECT_FALSE(s->isPlaying());
  s->gameObject().setActive(true);  // woken before: switched on at once
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioSourceTest, PlayRestartsFromTheStart) {
  AudioSource* s = make({.clip = "crackle"});
  s->Play();
  engine->run(20);
  EXPECT_NEAR(s->playbackTime(), 20.0 / 60, 1e-9);
  // Kept to tell the two voices apart: a new Play must hand out a different id, or the old one
  // could not be seen to have stopped.
  AudioDevice::Voice first = s->voice();

  s->Play();
  EXPECT_EQ(s->playbackTime(), 0);
  EXPECT_NE(s->voice(), first);
  EXPECT_FALSE(device->isPlaying(first)) << "the old voice is stopped, not left running";
  ASSERT_EQ(device->voicesOf(s).size(), 1u);
  EXPECT_EQ(device->voicesOf(s)[0].startedAt, engine->time().clock);

  // Played every frame (the firework while the win check fires) it keeps one voice, always
  // at its start, and runs its full length after the last call.
  for (int i = 0; i < 30; ++i) {
    s->Play();
    engine->tick();
    EXPECT_EQ(device->voicesOf(s).size(), 1u);
  }
  // The last tick of the loop has already used up one frame, so this call puts the position back
  // to 0 before the full length is counted.
  s->Play();
  int end = framesToEnd(*s->clip());
  engine->run(end - 1);
  EXPECT_TRUE(s->isPlaying());
  engine->tick();
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, OneShotsStopByThemselvesAfterTheirLength) {
  for (const char* name : {"tick", "knock", "click", "coin", "jingle"}) {
    SCOPED_TRACE(name);
    AudioSource* s = make({.clip = name});
    s->Play();
    AudioDevice::Voice v = s->voice();
    // Both sides of the boundary are checked. A clip of 0.15 s has end = 9: it must still play
    // after frames 1 to 8 and be over after the 9th.
    int end = framesToEnd(*s->clip());
    for (int f = 1; f < end; ++f) {
      engine->tick();
      ASSERT_TRUE(s->isPlaying()) << "frame " << f << " of " << end;
      ASSERT_TRUE(device->isPlaying(v)) << "frame " << f;
    }
    engine->tick();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(device->isPlaying(v));
    // Id 0 stands for no voice, so a finished source keeps no stale id.
    EXPECT_EQ(s->voice(), 0u);
    EXPECT_TRUE(device->voicesOf(s).empty());
  }
  EXPECT_TRUE(device->playingClips().empty());
}

// With no device anyone hears, sounds play and end on the game clock from their lengths alone:
// no clip's samples are ever made.
TEST_F(AudioSourceTest, ASilentDeviceNeverMakesTheSamples) {
  // Clips are cached by name for the whole process, so samples made by an earlier test would
  // otherwise still be there and made() would be true from the start.
  AudioClip::forgetCached();
  AudioSource* music = make({.clip = "music", .playOnAwake = true, .loop = true});
  AudioSource* tick = make({.clip = "tick"});
  engine->run(1);
  tick->Play();
  // Fetched after the cache was emptied, this is the same shared clip the source plays, so made()
  // tells what playback did to it.
  auto clip = AudioClip::named("tick");
  engine->run(framesToEnd(*clip));
  EXPECT_FALSE(tick->isPlaying()) << "ended after its length";
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FALSE(clip->made());
  EXPECT_FALSE(AudioClip::named("music")->made());
  // Asked for, the samples are there, as long as the clip said.
  EXPECT_EQ(clip->samples().size(), clip->frames());
  EXPECT_TRUE(clip->made());
}

TEST_F(AudioSourceTest, LoopsPlayUntilStopped) {
  AudioSource* s = make({.clip = "scratch", .loop = true});
  s->Play();
  double length = s->clip()->duration();
  // Three and a half lengths end the run in the middle of the fourth pass, well away from the
  // wrap, where rounding could put the position on either side. A 2 s loop would run for 420
  // frames.
  engine->run(int(std::ceil(length * 60 * 3.5)));
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(clipsOf(s), Clips{"scratch"});
  EXPECT_LT(s->playbackTime(), length) << "position wraps";
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(device->playingClips().empty());
  s->Stop();  // stopping a stopped source is harmless
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, LoopFlagIsReadWhenPlayingStarts) {
  AudioSource* s = make({.clip = "tick", .loop = true});
  s->Play();
  s->loop = false;  // takes effect at the next Play
  // Runs 5 frames past the end of one pass, so a voice that had picked up the cleared flag would
  // have stopped by now.
  engine->run(framesToEnd(*s->clip()) + 5);
  EXPECT_TRUE(s->isPlaying());
  s->Play();
  engine->run(framesToEnd(*s->clip()));
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, MutingTheEffectsGroupSilencesEffectsButNotMusic) {
  AudioSource* music = make({.clip = "music", .loop = true, .group = AudioGroup::Music});
  AudioSource* fx = make({.clip = "scratch", .loop = true, .group = AudioGroup::Effects});
  music->Play();
  fx->Play();
  EXPECT_FLOAT_EQ(device->outputVolume(music->voice()), 1);
  EXPECT_FLOAT_EQ(device->outputVolume(fx->voice()), 1);

  // The overload that takes a name returns whether such a group exists; an unknown one changes
  // nothing it can report and logs a line, as checked at the end.
  EXPECT_TRUE(device->setGroupMuted("effects", true));
  EXPECT_TRUE(device->groupMuted(AudioGroup::Effects));
  EXPECT_FLOAT_EQ(device->outputVolume(fx->voice()), 0);
  EXPECT_FLOAT_EQ(device->outputVolume(music->voice()), 1);
  // Muted, not stopped: the game sees the same sources playing either way.
  EXPECT_TRUE(fx->isPlaying());
  EXPECT_TRUE(device->isPlaying(fx->voice()));

  // An effect started while the group is muted starts silent.
  AudioSource* knock = make({.clip = "knock"});
  // Its group comes from the SourceSpec default, Effects, which is muted at this point.
  knock->Play();
  EXPECT_FLOAT_EQ(device->outputVolume(knock->voice()), 0);

  device->setGroupMuted(AudioGroup::Music, true);
  EXPECT_FLOAT_EQ(device->outputVolume(music->voice()), 0);
  // Each group has its own mute, so lifting this one must leave the music silent.
  device->setGroupMuted(AudioGroup::Effects, false);
  EXPECT_FLOAT_EQ(device->outputVolume(fx->voice()), 1);
  EXPECT_FLOAT_EQ(device->outputVolume(music->voice()), 0);

  LogCapture log;
  EXPECT_FALSE(device->setGroupMuted("voices", true));
  EXPECT_EQ(log.count("no group \"voices\""), 1u);
}

TEST_F(AudioSourceTest, GroupMuteOutlivesTheScene) {
  device->setGroupMuted(AudioGroup::Music, true);
  // The mute is held by the device, a service of the engine, and so is not lost with the scene.
  engine->openEmptyScene("Next");
  AudioSource* music =
      make({.clip = "music", .playOnAwake = true, .loop = true, .group = AudioGroup::Music});
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FLOAT_EQ(device->outputVolume(music->voice()), 0);
}

TEST_F(AudioSourceTest, SourceVolumeAndMuteReachTheDevice) {
  AudioSource* s = make({.clip = "music", .loop = true, .group = AudioGroup::Music});
  // Set before there is a voice, so the source has to remember it and hand it over in Play.
  s->setVolume(0.4f);
  s->Play();
  EXPECT_FLOAT_EQ(device->outputVolume(s->voice()), 0.4f);
  s->setVolume(0.7f);
  EXPECT_FLOAT_EQ(device->outputVolume(s->voice()), 0.7f);
  s->setMute(true);
  EXPECT_FLOAT_EQ(device->outputVolume(s->voice()), 0);
  EXPECT_TRUE(s->isPlaying());
  s->setVolume(0.2f);  // changed while muted: heard once unmuted
  EXPECT_FLOAT_EQ(device->outputVolume(s->voice()), 0);
  s->setMute(false);
  EXPECT_FLOAT_EQ(device->outputVolume(s->voice()), 0.2f);
  device->setGroupMuted(AudioGroup::Music, true);
  // The volume heard depends on the source volume, the source mute and the group mute together; a
  // new source volume must not override either mute.
  s->setVolume(0.9f);
  EXPECT_FLOAT_EQ(device->outputVolume(s->voice()), 0) << "the group mute still holds";

  // Values outside 0 to 1 are clamped to the nearer end.
  s->setVolume(3.f);
  EXPECT_FLOAT_EQ(s->volume(), 1);
  s->setVolume(-1.f);
  EXPECT_FLOAT_EQ(s->volume(), 0);
  // NaN compares false with every number, so a plain range check can let it through to the mixer.
  s->setVolume(std::nanf(""));
  EXPECT_FLOAT_EQ(s->volume(), 0);
}

TEST_F(AudioSourceTest, ManySourcesPlayAtOnce) {
  std::vector<AudioSource*> sources;
  for (int i = 0; i < 48; ++i) {
    // Odd numbers are one-shot knocks and even ones looping scratches, 24 of each, all started on
    // the same clock because no frame runs in between.
    sources.push_back(make({.clip = i % 2 ? "knock" : "scratch", .loop = i % 2 == 0}));
    sources.back()->Play();
  }
  EXPECT_EQ(device->voices().size(), 48u);
  engine->run(framesToEnd(*AudioClip::named("knock")));
  EXPECT_EQ(device->voices().size(), 24u) << "the knocks ended, the loops go on";
  for (size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(sources[i]->isPlaying(), i % 2 == 0);
}

TEST_F(AudioSourceTest, DestroyedOrUnloadedSourcesFallSilent) {
  AudioSource* a = make({.clip = "music", .loop = true});
  AudioSource* b = make({.clip = "scratch", .loop = true});
  a->Play();
  b->Play();
  engine->scene().destroy(&a->gameObject());
  // The destroyed source is checked after a frame has run; opening another scene below is checked
  // at once.
  engine->tick();
  EXPECT_EQ(device->playingClips(), Clips{"scratch"});
  engine->openEmptyScene("Next");
  EXPECT_TRUE(device->playingClips().empty());
}

TEST_F(AudioSourceTest, ChangingTheClipStopsIt) {
  AudioSource* s = make({.clip = "music", .loop = true});
  s->Play();
  // A name that is not found still clears the old clip and stops its voice, rather than leaving
  // the old sound running.
  EXPECT_FALSE(s->setClip("no such clip"));
  EXPECT_EQ(s->clip(), nullptr);
  EXPECT_EQ(s->clipName(), "");
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(device->playingClips().empty());
  s->Play();  // no clip: nothing to play
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(s->setClip("coin"));
  s->Play();
  EXPECT_EQ(clipsOf(s), Clips{"coin"});
}

TEST_F(AudioSourceTest, OperationsPlayAndStop) {
  AudioSource* s = make({.clip = "jingle"});
  // Calls the method by its name and returns whether that worked.
  EXPECT_TRUE(s->callOperation("Play"));
  EXPECT_TRUE(s->isPlaying());
  EXPECT_TRUE(s->callOperation("Stop"));
  EXPECT_FALSE(s->isPlaying());
  // Delayed named calls go through the same table.
  s->invoke("Play", 0.5);
  // The 0.5 s delay is 30 frames. The checks fall at 29 and 31, leaving out frame 30 itself, where
  // summed steps of 1/60 may land just short of or past the half second.
  engine->run(29);
  EXPECT_FALSE(s->isPlaying());
  engine->run(2);
  EXPECT_TRUE(s->isPlaying());
}

TEST(AudioSourceWithoutDevice, TracksStateSilently) {
  Log::setEcho(false);
  Engine engine{Engine::Config{}};
  auto obj = std::make_unique<GameObject>("Countdown");
  auto* s = obj->addComponent<AudioSource>();
  s->setClip("tick");
  engine.scene().adopt(std::move(obj));  // playOnAwake by default
  EXPECT_TRUE(s->isPlaying());
  // Without a device there is no voice to name, yet isPlaying() holds: the source times the clip
  // itself from its length.
  EXPECT_EQ(s->voice(), 0u);
  int end = framesToEnd(*s->clip());
  engine.run(end - 1);
  EXPECT_TRUE(s->isPlaying());
  engine.tick();
  EXPECT_FALSE(s->isPlaying());

  // A device set later serves the next Play.
  AudioDevice& device = engine.setService(AudioDevice::createNull());
  s->Play();
  EXPECT_EQ(device.playingClips(), Clips{"tick"});
}

// Field readers for data files, without a template around them.
struct NoReferences : FieldContext {
  // Drops the callback, so a field that points to another object would stay unset; the fields read
  // in the next test do not need it.
  void resolveLater(const json&, std::function<std::string(GameObject*)>) override {}
  Prefab loadPrefab(const std::string&) override { return nullptr; }
};

TEST(AudioSourceFields, ReadFromDataWithClearErrors) {
  const TypeInfo* info = Registry::global().find("AudioSource");
  ASSERT_NE(info, nullptr);
  for (const char* f : {"clip", "loop", "playOnAwake", "volume", "group", "mute"})
    EXPECT_NE(info->findField(f), nullptr) << f;
  EXPECT_NE(info->findOperation("Play"), nullptr);
  EXPECT_NE(info->findOperation("Stop"), nullptr);

  // Stands alone, without a game object or engine, so the setters have to work on a source that
  // was never added to a scene.
  AudioSource s;
  NoReferences ctx;
  // Uses the result of findField without a check, so it may only be given names from the list
  // tested above.
  auto set = [&](const char* field, const json& value) {
    info->findField(field)->set(s, value, ctx);
  };
  set("clip", "knock");
  set("group", "music");
  set("volume", 0.25);
  set("mute", true);
  set("loop", true);
  set("playOnAwake", false);
  EXPECT_EQ(s.clipName(), "knock");
  EXPECT_EQ(s.group, AudioGroup::Music);
  EXPECT_FLOAT_EQ(s.volume(), 0.25f);
  EXPECT_TRUE(s.mute());
  EXPECT_TRUE(s.loop);
  EXPECT_FALSE(s.playOnAwake);

  struct Bad {
    const char* field;
    json value;
    const char* message;
  };
  // Each row pairs a value of the wrong type or outside the allowed set or range with a piece of
  // the message it must produce; the match is by substring, so other text may surround it.
  const Bad bad[] = {
      {"clip", "kazoo", "unknown clip \"kazoo\""},
      {"clip", 3, "expected a clip name"},
      {"group", "voices", "expected \"music\" or \"effects\", got \"voices\""},
      {"group", 1, "expected \"music\" or \"effects\""},
      {"volume", 1.5, "expected a volume from 0 to 1"},
      {"volume", "loud", "expected a number"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.field);
    try {
      set(b.field, b.value);
      // Reached only when the value was taken without an error.
      ADD_FAILURE() << "accepted " << b.value.dump();
    } catch (const FieldError& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
    }
  }
  // The unknown-clip message lists what there is.
  try {
    set("clip", "kazoo");
  } catch (const FieldError& e) {
    // That this value is refused is already covered by the first row of the table; here only the
    // list of names in the text matters.
    EXPECT_NE(std::string(e.what()).find("tick"), std::string::npos) << e.what();
  }
}

TEST(AudioSourceFields, SceneFileWithSourcesPlaysOnLoad) {
  testing::Harness h(false);
  // Set before the scene loads, so that sources that play on awake find a device to play on.
  AudioDevice& device = h.engine().setService(AudioDevice::createNull());
  std::string error;
  ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Music", "components": [
        {"type": "AudioSource", "clip": "music", "loop": true, "group": "music", "volume": 0.5}]},
      {"name": "Fire", "components": [
        {"type": "AudioSource", "clip": "crackle", "playOnAwake": false}]}]})",
                              &error))
      << error;
  h.engine().run(2);
  // Music leaves out playOnAwake and plays by the component's default, while Fire turns it off and
  // must add no voice.
  EXPECT_EQ(device.playingClips(), Clips{"music"});
  auto* music = h.scene().find("Music")->getComponent<AudioSource>();
  EXPECT_FLOAT_EQ(device.outputVolume(music->voice()), 0.5f);
  EXPECT_FALSE(h.scene().find("Fire")->getComponent<AudioSource>()->isPlaying());
}

}  // namespace
}  // namespace ink
