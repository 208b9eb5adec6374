// Audio: clips synthesised in code, the audio device (an SDL_mixer backend and a silent null
// backend behind one interface) and the AudioSource component.
//
// A source is either played and stopped (one-shots, win music) or switched on and off through
// its enabled flag (countdown sound, background music, drawing sound): switched on with
// playOnAwake it plays its clip from the start, switched off it falls silent.
//
// Whether a source is playing is decided on the engine's real clock (the game clock with the
// pauses left in: sound goes on while the game is paused), the same on every backend and with
// no device at all, so a headless run is deterministic. The device only makes the sound.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace ink {

// ------------------------------------------------------------------------------ clips

// Mono PCM, floats in −1..1.
//
// A clip made from a recipe knows its length at once and makes its samples the first time they
// are asked for (any thread; once per process). Whether a sound is playing is decided from the
// length alone, so a game with no sound device open never makes them at all; the SDL device
// makes them on a thread of its own as soon as it opens, so the first play does not wait.
class AudioClip {
 public:
  static constexpr int kSampleRate = 44100;  // Hz

  // A recipe makes a clip's samples (mono, kSampleRate); the game registers its sounds as
  // recipes from static initialisers, before any engine starts.
  using Recipe = std::vector<float> (*)();

  AudioClip(std::string name, std::vector<float> samples, bool loopable,
            int sampleRate = kSampleRate);
  // Made from `make` when first asked for; `frames` is how long the recipe makes it.
  AudioClip(std::string name, size_t frames, Recipe make, bool loopable);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  const std::vector<float>& samples() const;
  bool made() const;  // the samples exist (a recipe clip that nobody asked yet: false)
  size_t frames() const { return frames_; }
  double duration() const { return double(frames_) / sampleRate_; }  // seconds
  // Made so that its last sample runs into its first without a click.
  bool loopable() const { return loopable_; }
  // Whether a one-shot started `elapsed` seconds ago has played all of its samples. Counted in
  // whole samples so that every backend and the game agree on the frame it ends in.
  bool finishedAfter(double elapsed) const;

  // `seconds`: the length the recipe makes (rounded to whole samples). A second recipe of the
  // same name replaces the first.
  static void addRecipe(const std::string& name, Recipe make, bool loopable, double seconds);
  // Clips of the recipes, cached (the game's: "tick", "knock", "crackle", "jingle", "scratch",
  // "click", "music", "whoosh", "coin", "engine", "reverse"); their samples are made when first
  // asked for. Null for a name that has no recipe (and was not added with add()).
  static std::shared_ptr<const AudioClip> named(const std::string& name);
  static std::vector<std::string> names();  // built in and added, sorted
  // Makes every recipe clip's samples now, stopping early when `stop` turns true.
  static void preloadAll(const std::atomic<bool>* stop = nullptr);
  // Adds (or replaces) a clip under its name.
  static void add(std::shared_ptr<const AudioClip> clip);
  // The synthesiser itself, uncached, samples made now; null for an unknown name.
  static std::shared_ptr<const AudioClip> synthesize(const std::string& name);
  // Engine-internal (benchmarks of a first start): forgets the cached clips.
  static void forgetCached();

 private:
  std::string name_;
  size_t frames_;
  Recipe make_ = nullptr;
  mutable std::once_flag once_;
  mutable std::atomic<bool> made_{false};
  mutable std::vector<float> samples_;
  bool loopable_;
  int sampleRate_;
};

// ------------------------------------------------------------------------------ groups

// The settings mute all music or all effects at once.
enum class AudioGroup { Music = 0, Effects = 1 };
const char* audioGroupName(AudioGroup group);
std::optional<AudioGroup> audioGroupFromName(std::string_view name);  // "music" | "effects"

template <>
struct FieldTraits<AudioGroup> {
  static const char* name() { return "\"music\" or \"effects\""; }
  static void read(const json& j, AudioGroup& out, FieldContext&) {
    if (!j.is_string()) fieldFail(name(), j);
    auto g = audioGroupFromName(j.get<std::string>());
    if (!g)
      throw FieldError(std::string("expected ") + name() + ", got \"" + j.get<std::string>() +
                       "\"");
    out = *g;
  }
};

// ------------------------------------------------------------------------------ device

// The engine service that makes the sound. Tracks every voice it was asked to play; the
// backends differ only in whether anyone hears it.
class AudioDevice : public EngineService {
 public:
  using Voice = uint64_t;  // 0 = none; ids are unique across devices in a process

  struct PlayOptions {
    bool loop = false;
    float volume = 1;  // 0..1; 0 for a muted source
    AudioGroup group = AudioGroup::Effects;
    const void* owner = nullptr;  // who asked (a source); for lookups only
  };
  struct VoiceInfo {
    Voice id = 0;
    std::shared_ptr<const AudioClip> clip;
    PlayOptions options;
    double startedAt = 0;  // game clock, seconds
    bool started = false;  // the backend took it (false when it ran out of channels)
  };

  // Headless: the null backend. Otherwise SDL_mixer, or the null backend when no device opens.
  static std::unique_ptr<AudioDevice> create(bool headless);
  static std::unique_ptr<AudioDevice> createNull();
  // Opens the sound device (44100 Hz stereo, or what it gets). When it cannot be opened, logs
  // one line ("audio: no device (...), running silent") and returns the null backend.
  static std::unique_ptr<AudioDevice> createSdl();

  ~AudioDevice() override = default;
  virtual const char* backend() const = 0;  // "sdl" | "null"

  // Starts `clip` from its first sample at game-clock time `now`.
  Voice play(std::shared_ptr<const AudioClip> clip, const PlayOptions& options, double now);
  void stop(Voice voice);  // unknown or finished voices are ignored
  void stopAll();
  void setVolume(Voice voice, float volume);
  // Advances the device's view of the game clock and forgets voices that have ended.
  void update(double now);
  double now() const { return now_; }

  // Whether the backend is still sounding this voice (the SDL backend asks the mixer, which
  // runs in real time; the null backend counts samples on the game clock).
  bool isPlaying(Voice voice) const;
  // The volume the backend was given for this voice (group mute applied), 0..1; 0 when gone.
  float outputVolume(Voice voice) const;

  void setGroupMuted(AudioGroup group, bool muted);
  bool setGroupMuted(std::string_view group, bool muted);  // false for an unknown group
  bool groupMuted(AudioGroup group) const { return groupMuted_[size_t(group)]; }

  // What is sounding now, in the order it was started (tests, debugging).
  std::vector<VoiceInfo> voices() const;
  std::vector<VoiceInfo> voicesOf(const void* owner) const;
  std::vector<std::string> playingClips() const;  // clip names, sorted, one per voice

 protected:
  // Backend hooks. `audible` is the volume to sound at (group mute applied).
  virtual bool startVoice(const VoiceInfo& voice, float audible) = 0;
  virtual void stopVoice(const VoiceInfo& voice) = 0;
  virtual void setVoiceVolume(const VoiceInfo& voice, float audible) = 0;
  virtual bool voiceSounding(const VoiceInfo& voice) const = 0;
  virtual float voiceVolume(const VoiceInfo& voice) const = 0;

  float audibleVolume(const VoiceInfo& v) const {
    return groupMuted(v.options.group) ? 0.f : v.options.volume;
  }
  // Sounding by the game clock: a loop until stopped, a one-shot for its length.
  bool soundingOnClock(const VoiceInfo& v) const {
    return v.options.loop || !v.clip->finishedAfter(now_ - v.startedAt);
  }

 private:
  const VoiceInfo* find(Voice voice) const;
  std::vector<VoiceInfo> voices_;
  std::array<bool, 2> groupMuted_{false, false};
  double now_ = 0;
};

// ------------------------------------------------------------------------------ source

class AudioSource : public Component {
 public:
  // Fields as data files set them: "clip", "loop", "playOnAwake", "volume", "group", "mute".
  bool loop = false;                       // read when playing starts
  bool playOnAwake = true;                 // switching the source on plays its clip
  AudioGroup group = AudioGroup::Effects;  // read when playing starts

  // Plays the clip from its start (restarting it when it is already playing). Does nothing on
  // a source that is switched off or on an inactive object, or without a clip.
  void Play();
  void Stop();
  bool isPlaying() const;
  // Seconds into the clip (wrapped for a loop); 0 when not playing.
  double playbackTime() const;

  const std::string& clipName() const { return clipName_; }
  const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
  // A built-in or added clip by name; false (and no clip) for an unknown name. Stops playing.
  bool setClip(const std::string& name);
  void setClip(std::shared_ptr<const AudioClip> clip);

  float volume() const { return volume_; }
  void setVolume(float volume);  // clamped to 0..1, applied at once
  bool mute() const { return mute_; }
  void setMute(bool mute);  // silent but still playing, applied at once

  // The device's voice while playing (0 when not playing or without a device); for tests.
  AudioDevice::Voice voice() const { return isPlaying() ? voice_ : 0; }

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  AudioDevice* device() const;
  double clock() const;
  void silence();

  std::string clipName_;
  std::shared_ptr<const AudioClip> clip_;
  float volume_ = 1;
  bool mute_ = false;
  bool playing_ = false;
  bool playingLoop_ = false;  // `loop` as it was when playing started
  double startedAt_ = 0;      // game clock, seconds
  AudioDevice::Voice voice_ = 0;
};

// Keeps the audio device's clock in step with the game clock once a frame (a scene system,
// made by the first source in a scene).
class AudioSystem : public SceneSystem {
 public:
  explicit AudioSystem(Scene& scene) : scene_(scene) {}
  void lateUpdate() override;
  int order() const override { return 1000; }

 private:
  Scene& scene_;
};

}  // namespace ink
