/*
 * Plays clips for scene objects through a device that either mixes with SDL_mixer or only keeps
 * time. An AudioSource asks the engine's AudioDevice for a voice and keeps its id; the device base
 * class holds the voice list and the volume and mute rules, and leaves the sounding to a few
 * virtual calls. AudioSystem hands the real clock to the device in lateUpdate, which is also when
 * ended voices are dropped. A source judges whether it is playing from the clock and the clip's
 * length, so its answer does not depend on having a device or a free channel. When SDL audio
 * cannot be opened, the null device takes its place.
 */
#include "platform/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

#include "platform/base/log.h"

namespace ink {

// ------------------------------------------------------------------------------ groups

const char* audioGroupName(AudioGroup group) {
  return group == AudioGroup::Music ? "music" : "effects";
}

std::optional<AudioGroup> audioGroupFromName(std::string_view name) {
  // The match is exact and case-sensitive: "Music" gives no value.
  if (name == "music") return AudioGroup::Music;
  if (name == "effects") return AudioGroup::Effects;
  return std::nullopt;
}

// ------------------------------------------------------------------------------ device

namespace {

AudioDevice::Voice nextVoiceId() {
  // Ids start at 1, leaving 0 to mean no voice. The counter is shared by all devices, so an id
  // from one never names a voice of another.
  static std::atomic<AudioDevice::Voice> next{1};
  return next++;
}

// The finite test turns NaN into silence, which std::clamp would not do; 1.5 becomes 1.
float clampVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; }

}  // namespace

// The pointer leads into voices_ and is valid only until that list changes.
const AudioDevice::VoiceInfo* AudioDevice::find(Voice voice) const {
  if (voice == 0) return nullptr;
  for (const VoiceInfo& v : voices_)
    if (v.id == voice) return &v;
  return nullptr;
}

AudioDevice::Voice AudioDevice::play(std::shared_ptr<const AudioClip> clip,
                                     const PlayOptions& options, double now) {
  // Ended voices are dropped first, so the backend has released their channels before startVoice
  // looks for one.
  update(now);
  if (!clip) return 0;
  VoiceInfo v;
  v.id = nextVoiceId();
  v.clip = std::move(clip);
  v.options = options;
  v.options.volume = clampVolume(options.volume);
  v.startedAt = now;
  // A voice the backend refuses is still listed and its id returned, with started false. It does
  // not count as sounding, so the next update removes it.
  v.started = startVoice(v, audibleVolume(v));
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void AudioDevice::stop(Voice voice) {
  auto it = std::find_if(voices_.begin(), voices_.end(), [&](auto& v) { return v.id == voice; });
  // An id that has already ended or was never given out is ignored, so a caller may stop a voice
  // without checking it first.
  if (it == voices_.end()) return;
  stopVoice(*it);
  voices_.erase(it);
}

void AudioDevice::stopAll() {
  for (const VoiceInfo& v : voices_) stopVoice(v);
  voices_.clear();
}

void AudioDevice::setVolume(Voice voice, float volume) {
  for (VoiceInfo& v : voices_) {
    if (v.id != voice) continue;
    // The wanted volume is stored apart from the audible one, so it survives a group mute and is
    // there to work from when the mute ends.
    v.options.volume = clampVolume(volume);
    if (v.started) setVoiceVolume(v, audibleVolume(v));
    return;
  }
}

void AudioDevice::update(double now) {
  now_ = now;
  // The test also releases the voice. remove_if applies it once to each element, so stopVoice runs
  // once for each ended voice.
  auto ended = [&](const VoiceInfo& v) {
    if (voiceSounding(v)) return false;
    stopVoice(v);  // lets the backend forget it
    return true;
  };
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), ended), voices_.end());
}

bool AudioDevice::isPlaying(Voice voice) const {
  const VoiceInfo* v = find(voice);
  // Being listed is not enough: a voice may have ended since the last update removed any.
  return v && voiceSounding(*v);
}

float AudioDevice::outputVolume(Voice voice) const {
  const VoiceInfo* v = find(voice);
  return v && voiceSounding(*v) ? voiceVolume(*v) : 0.f;
}

// Muting changes volumes only. The voices run on, so a loop unmuted later is heard from where it
// has got to, not from its beginning.
void AudioDevice::setGroupMuted(AudioGroup group, bool muted) {
  if (groupMuted_[size_t(group)] == muted) return;
  groupMuted_[size_t(group)] = muted;
  for (const VoiceInfo& v : voices_)
    if (v.options.group == group && v.started) setVoiceVolume(v, audibleVolume(v));
}

bool AudioDevice::setGroupMuted(std::string_view group, bool muted) {
  auto g = audioGroupFromName(group);
  if (!g) {
    Log::warning("audio: no group \"" + std::string(group) + "\" (music, effects)");
    return false;
  }
  setGroupMuted(*g, muted);
  return true;
}

std::vector<AudioDevice::VoiceInfo> AudioDevice::voices() const {
  std::vector<VoiceInfo> out;
  for (const VoiceInfo& v : voices_)
    if (voiceSounding(v)) out.push_back(v);
  return out;
}

std::vector<AudioDevice::VoiceInfo> AudioDevice::voicesOf(const void* owner) const {
  std::vector<VoiceInfo> out;
  for (const VoiceInfo& v : voices_)
    if (v.options.owner == owner && voiceSounding(v)) out.push_back(v);
  return out;
}

std::vector<std::string> AudioDevice::playingClips() const {
  std::vector<std::string> out;
  for (const VoiceInfo& v : voices()) out.push_back(v.clip->name());
  // Sorted by name, so the result does not depend on which clip began first; a clip sounding twice
  // appears twice.
  std::sort(out.begin(), out.end());
  return out;
}

namespace {

// Headless: plays nothing, keeps time by counting samples on the game clock and remembers the
// volume each voice was given.
class NullAudioDevice final : public AudioDevice {
 public:
  const char* backend() const override { return "null"; }

 protected:
  bool startVoice(const VoiceInfo& v, float audible) override {
    levels_[v.id] = audible;
    return true;
  }
  void stopVoice(const VoiceInfo& v) override { levels_.erase(v.id); }
  void setVoiceVolume(const VoiceInfo& v, float audible) override { levels_[v.id] = audible; }
  bool voiceSounding(const VoiceInfo& v) const override { return v.started && soundingOnClock(v); }
  float voiceVolume(const VoiceInfo& v) const override {
    auto it = levels_.find(v.id);
    return it == levels_.end() ? 0.f : it->second;
  }

 private:
  // Filled by startVoice and erased by stopVoice, which the base class calls for each voice it
  // removes.
  std::map<Voice, float> levels_;
};

// SDL_mixer: one Mix_Chunk per clip (converted once to the device's format), one mixer channel
// per voice, more channels allocated when all are busy.
class SdlAudioDevice final : public AudioDevice {
 public:
  static constexpr int kFirstChannels = 32;
  static constexpr int kMaxChannels = 256;

  // Null (and `why` says why) when the device cannot be opened.
  static std::unique_ptr<AudioDevice> open(std::string* why) {
    // SDL_mixer has one device per process; a second Mix_OpenAudio would close the first.
    if (open_) {
      *why = "the mixer is already open in this process";
      return nullptr;
    }
    // Counted per subsystem, so video (opened and closed by the window) is not disturbed.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
      *why = errorText(SDL_GetError());
      return nullptr;
    }
    if (Mix_OpenAudio(AudioClip::kSampleRate, AUDIO_S16SYS, 2, 1024) < 0) {
      *why = errorText(Mix_GetError());
      // No device object exists yet whose destructor would give the subsystem back, so it is done
      // here.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
    // The constructor is private, which rules out make_unique. It also sets open_, so from here
    // the destructor does the clean-up.
    auto d = std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice());
    // The device may settle on other values than those asked for; clips are converted to what is
    // reported here.
    Mix_QuerySpec(&d->freq_, &d->format_, &d->channels_);
    d->busy_.assign(size_t(Mix_AllocateChannels(kFirstChannels)), 0);
    const char* driver = SDL_GetCurrentAudioDriver();
    Log::info("audio: " + std::string(driver ? driver : "?") + " driver, " +
              std::to_string(d->freq_) + " Hz, " + std::to_string(d->channels_) + " channels");
    // Someone will hear the game: its sounds are made now, away from the frames. A sound played
    // before its clip is ready waits for it (AudioClip makes each once, whoever asks first).
    d->warmer_ = std::thread([dev = d.get()] { AudioClip::preloadAll(&dev->stopWarming_); });
    return d;
  }

  ~SdlAudioDevice() override {
    // The warming thread reads this flag through a plain pointer to the device, so it must be
    // joined before any member is destroyed.
    stopWarming_ = true;
    if (warmer_.joinable()) warmer_.join();
    // Channels stop before the chunks are freed, because the mixer reads the samples in place.
    Mix_HaltChannel(-1);
    for (auto& [clip, c] : chunks_) Mix_FreeChunk(c.chunk);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
  }

  const char* backend() const override { return "sdl"; }

 protected:
  bool startVoice(const VoiceInfo& v, float audible) override {
    Mix_Chunk* chunk = chunkFor(v.clip);
    int channel = freeChannel();
    // Nothing is recorded for the voice on this path, so channel() gives −1 and it counts as not
    // sounding.
    if (!chunk || channel < 0) return false;
    // The volume goes on before the channel starts, so no buffer is mixed at the old one.
    Mix_Volume(channel, mixerVolume(audible));
    if (Mix_PlayChannel(channel, chunk, v.options.loop ? -1 : 0) < 0) {
      if (!warnedPlay_)
        Log::warning("audio: cannot play \"" + v.clip->name() + "\": " + Mix_GetError());
      warnedPlay_ = true;
      return false;
    }
    // Recorded only once the channel has really started. channel() trusts an entry only when both
    // tables agree.
    busy_[size_t(channel)] = v.id;
    channelOf_[v.id] = channel;
    return true;
  }
  void stopVoice(const VoiceInfo& v) override {
    int c = channel(v.id);
    // A voice whose channel has passed to another gets −1 here, so a late stop cannot cut off the
    // newer sound.
    if (c < 0) return;
    Mix_HaltChannel(c);
    busy_[size_t(c)] = 0;
    channelOf_.erase(v.id);
  }
  void setVoiceVolume(const VoiceInfo& v, float audible) override {
    if (int c = channel(v.id); c >= 0) Mix_Volume(c, mixerVolume(audible));
  }
  bool voiceSounding(const VoiceInfo& v) const override {
    int c = channel(v.id);
    return c >= 0 && Mix_Playing(c);
  }
  float voiceVolume(const VoiceInfo& v) const override {
    int c = channel(v.id);
    // A volume of −1 makes Mix_Volume report the level without changing it.
    return c < 0 ? 0.f : float(Mix_Volume(c, -1)) / MIX_MAX_VOLUME;
  }

 private:
  SdlAudioDevice() { open_ = true; }

  static std::string errorText(const char* e) { return e && *e ? e : "unknown error"; }
  // Maps 0–1 onto the mixer's 0–128, rounding to the nearest step: 0.5 gives 64.
  static int mixerVolume(float v) { return int(std::lround(clampVolume(v) * MIX_MAX_VOLUME)); }

  // The channel this voice is on, or −1 once it was stopped or its channel went to another.
  int channel(Voice id) const {
    auto it = channelOf_.find(id);
    if (it == channelOf_.end() || busy_[size_t(it->second)] != id) return -1;
    return it->second;
  }

  // Only this thread starts channels, so a channel seen idle here stays idle until we use it.
  int freeChannel() {
    for (size_t c = 0; c < busy_.size(); ++c) {
      // A slot is busy only while a voice is recorded and the mixer still plays it, so an ended
      // one-shot gives up its channel even before update has dropped its voice.
      if (busy_[c] != 0 && Mix_Playing(int(c))) continue;
      if (busy_[c] != 0) channelOf_.erase(busy_[c]);  // its one-shot has ended
      busy_[c] = 0;
      return int(c);
    }
    int have = int(busy_.size());
    if (have >= kMaxChannels) {
      if (!warnedChannels_)
        Log::warning("audio: all " + std::to_string(have) + " channels busy; a sound was dropped");
      warnedChannels_ = true;
      return -1;
    }
    // Doubles the channels up to the limit: 32, 64, 128, 256. assign clears the whole table, which
    // is why the owners have to be written back.
    busy_.assign(size_t(Mix_AllocateChannels(std::min(2 * have, kMaxChannels))), 0);
    // Growing keeps the existing channels playing; put back who is on them.
    for (auto& [voice, c] : channelOf_) busy_[size_t(c)] = voice;
    // The old count is the index of the first new channel: growing from 32 to 64 returns 32.
    return have;
  }

  Mix_Chunk* chunkFor(const std::shared_ptr<const AudioClip>& clip) {
    // Each clip is converted on its first play and reused afterwards. A failed conversion is not
    // stored, so the next play tries again.
    if (auto it = chunks_.find(clip.get()); it != chunks_.end()) return it->second.chunk;
    SDL_AudioCVT cvt;
    // The source is mono float. The result is negative on failure, 0 when no conversion is needed
    // and 1 when it is.
    int rc = SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, 1, clip->sampleRate(), format_, Uint8(channels_),
                               freq_);
    if (rc < 0) {
      Log::warning("audio: cannot convert \"" + clip->name() + "\": " + SDL_GetError());
      return nullptr;
    }
    Chunk c;
    c.clip = clip;
    size_t bytes = clip->frames() * sizeof(float);
    // SDL converts in place, so the buffer needs room for the largest stage of the work, len_mult
    // times the source size.
    c.pcm.resize(bytes * size_t(std::max(1, cvt.len_mult)));
    // An empty clip skips the copy, as its data pointer may be null.
    if (bytes) std::memcpy(c.pcm.data(), clip->samples().data(), bytes);
    size_t len = bytes;
    if (rc == 1) {
      cvt.buf = c.pcm.data();
      cvt.len = int(bytes);
      if (SDL_ConvertAudio(&cvt) < 0) {
        Log::warning("audio: cannot convert \"" + clip->name() + "\": " + SDL_GetError());
        return nullptr;
      }
      // The converted size replaces the source size. 1000 mono float frames take 4000 bytes; at
      // half the rate in 16-bit stereo they take about 2000.
      len = size_t(cvt.len_cvt);
    }
    c.pcm.resize(len);  // shrinking keeps the storage where it is
    // The chunk points at these samples and does not copy them, so pcm must have its final size by
    // now.
    c.chunk = Mix_QuickLoad_RAW(c.pcm.data(), Uint32(len));
    if (!c.chunk) return nullptr;
    Mix_Chunk* out = c.chunk;
    // Moving the vector hands over its storage, so the chunk's sample pointer stays valid inside
    // the map.
    chunks_.emplace(clip.get(), std::move(c));
    return out;
  }

  struct Chunk {
    std::shared_ptr<const AudioClip> clip;  // keeps the key alive
    std::vector<Uint8> pcm;                 // the chunk's samples; never reallocated
    Mix_Chunk* chunk = nullptr;
  };
  std::map<const AudioClip*, Chunk> chunks_;
  std::vector<Voice> busy_;         // channel → voice on it (0: free)
  std::map<Voice, int> channelOf_;  // voice → channel
  int freq_ = 0;
  Uint16 format_ = 0;
  int channels_ = 0;
  bool warnedChannels_ = false;
  bool warnedPlay_ = false;
  std::thread warmer_;  // makes the clips' samples once the device is open
  std::atomic<bool> stopWarming_{false};
  static inline bool open_ = false;
};

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::createNull() {
  return std::make_unique<NullAudioDevice>();
}

std::unique_ptr<AudioDevice> AudioDevice::createSdl() {
  std::string why;
  // A failed open has filled in the reason for the warning below, and the caller still gets a
  // working device.
  if (auto d = SdlAudioDevice::open(&why)) return d;
  Log::warning("audio: no device (" + why + "), running silent");
  return createNull();
}

std::unique_ptr<AudioDevice> AudioDevice::create(bool headless) {
  return headless ? createNull() : createSdl();
}

// ------------------------------------------------------------------------------ source

AudioDevice* AudioSource::device() const { return engine().service<AudioDevice>(); }

// Sound plays in real time: a paused game clock does not hold a clip back.
double AudioSource::clock() const { return engine().time().realClock; }

void AudioSource::awake() { scene().system<AudioSystem>(); }

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::debug("audio: \"" + gameObject().name + "\" is switched off and cannot play");
    return;
  }
  if (!clip_) return;
  // A source has at most one voice: playing again cuts off the earlier sound and starts over.
  silence();
  playing_ = true;
  // The loop setting is captured here, so changing the field affects the next Play and not the
  // sound in progress.
  playingLoop_ = loop;
  startedAt_ = clock();
  // The playing state above is set even without a device. A muted source is started at volume 0,
  // so that unmuting can bring it in part-way through.
  if (AudioDevice* d = device())
    voice_ = d->play(clip_, {loop, mute_ ? 0.f : volume_, group, this}, startedAt_);
}

void AudioSource::Stop() { silence(); }

void AudioSource::silence() {
  if (voice_)
    if (AudioDevice* d = device()) d->stop(voice_);
  // With the id back at 0 a second call has nothing to stop, so disabling and then destroying a
  // source is harmless.
  voice_ = 0;
  playing_ = false;
}

bool AudioSource::isPlaying() const {
  // A looping sound does not end by the clock; it lasts until silence() clears playing_ and the
  // voice.
  return playing_ && clip_ && (playingLoop_ || !clip_->finishedAfter(clock() - startedAt_));
}

double AudioSource::playbackTime() const {
  if (!isPlaying()) return 0;
  double t = clock() - startedAt_;
  // A loop wraps to its place in the clip: 5 seconds into a 2-second clip gives 1. The duration
  // test avoids fmod by zero, which would give NaN.
  return playingLoop_ && clip_->duration() > 0 ? std::fmod(t, clip_->duration()) : t;
}

bool AudioSource::setClip(const std::string& name) {
  auto c = AudioClip::named(name);
  // An unknown name still stops the sound and leaves the source without a clip before false is
  // returned.
  setClip(c);
  return c != nullptr;
}

void AudioSource::setClip(std::shared_ptr<const AudioClip> clip) {
  silence();
  clip_ = std::move(clip);
  clipName_ = clip_ ? clip_->name() : std::string();
}

void AudioSource::setVolume(float volume) {
  // The volume is kept even while muted, so setMute(false) can restore it.
  volume_ = clampVolume(volume);
  if (voice_)
    if (AudioDevice* d = device()) d->setVolume(voice_, mute_ ? 0.f : volume_);
}

void AudioSource::setMute(bool mute) {
  mute_ = mute;
  if (voice_)
    if (AudioDevice* d = device()) d->setVolume(voice_, mute_ ? 0.f : volume_);
}

void AudioSource::onEnable() {
  scene().system<AudioSystem>();  // also for sources moved to another scene
  // Runs at each enabling, not just the first, so switching the object off and on plays the clip
  // again from the start.
  if (playOnAwake) Play();
}

void AudioSource::onDisable() { silence(); }

void AudioSource::onDestroy() { silence(); }

void AudioSystem::lateUpdate() {
  // Real time is passed, matching AudioSource::clock(), so voices also end while the game clock is
  // paused.
  if (AudioDevice* d = scene_.engine().service<AudioDevice>())
    d->update(scene_.engine().time().realClock);
}

INK_COMPONENT(AudioSource, "AudioSource") {
  t.custom("clip", [](AudioSource& s, const json& j, FieldContext&) {
    if (j.is_null()) {
      s.setClip(std::shared_ptr<const AudioClip>());
      return;
    }
    if (!j.is_string()) fieldFail("a clip name", j);
    if (s.setClip(j.get<std::string>())) return;
    std::string known;
    for (const std::string& n : AudioClip::names()) known += (known.empty() ? "" : ", ") + n;
    throw FieldError("unknown clip \"" + j.get<std::string>() + "\" (known: " + known + ")");
  });
  t.field("loop", &AudioSource::loop);
  t.field("playOnAwake", &AudioSource::playOnAwake);
  t.custom("volume", [](AudioSource& s, const json& j, FieldContext& ctx) {
    float v = 1;
    readField(j, v, ctx);
    // The negated form also refuses NaN, for which both comparisons are false. Out-of-range values
    // are reported here, where setVolume would quietly clamp them.
    if (!(v >= 0 && v <= 1)) throw FieldError("expected a volume from 0 to 1");
    s.setVolume(v);
  });
  t.field("group", &AudioSource::group);
  // Goes through the setter, so that a voice already sounding changes too.
  t.property("mute", &AudioSource::setMute);
  t.op("Play", &AudioSource::Play);
  t.op("Stop", &AudioSource::Stop);
}

}  // namespace ink
