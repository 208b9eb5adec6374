// The SDL_mixer backend on SDL's dummy driver (real time, no sound card), the fall-back to
// silence when no device opens, and the audio subsystem's sharing with video.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/base/log.h"

namespace ink {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    // Not left to whoever runs the program: these tests need the dummy driver.
    dummy_.emplace("SDL_AUDIODRIVER", "dummy");
  }
  // Waits (real time, as the mixer plays) until `done` holds or `seconds` pass.
  template <class Fn>
  static bool within(double seconds, Fn done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  std::optional<ScopedEnv> dummy_;
};

AudioDevice::PlayOptions opts(bool loop, AudioGroup group = AudioGroup::Effects, float volume = 1) {
  AudioDevice::PlayOptions o;
  o.loop = loop;
  o.group = group;
  o.volume = volume;
  return o;
}

TEST_F(SdlAudioTest, OpensOnTheDummyDriverAndPlays) {
  LogCapture log;
  auto device = AudioDevice::createSdl();
  ASSERT_STREQ(device->backend(), "sdl") << (log.lines().empty() ? "" : log.lines().back());
  EXPECT_TRUE(log.contains("audio: dummy driver"));
  EXPECT_FALSE(log.contains("no device"));

  // Make both clips' samples before either plays: the mixer runs in real time, and
  // synthesising the loop (slow under the sanitizers) must not eat into the 0.15 s tick.
  auto tick = AudioClip::named("tick");
  auto scratch = AudioClip::named("scratch");
  tick->samples();
  scratch->samples();
  auto oneShot = device->play(tick, opts(false), 0);
  auto loop = device->play(scratch, opts(true), 0);
  EXPECT_TRUE(device->isPlaying(oneShot));
  EXPECT_TRUE(device->isPlaying(loop));
  // The mixer plays in real time: the 0.15 s tick ends by itself, the loop goes on.
  EXPECT_TRUE(within(5, [&] { return !device->isPlaying(oneShot); }));
  EXPECT_TRUE(device->isPlaying(loop));
  device->update(1);
  EXPECT_EQ(device->playingClips(), std::vector<std::string>{"scratch"});
  device->stop(loop);
  EXPECT_FALSE(device->isPlaying(loop));
  EXPECT_TRUE(device->voices().empty());
}

// A device someone hears has the clips' samples made (on a thread of its own, or at the first
// play at the latest); the clip keeps the length it promised.
TEST_F(SdlAudioTest, AnOpenDeviceMakesTheSamplesItPlays) {
  AudioClip::forgetCached();
  auto device = AudioDevice::createSdl();
  ASSERT_STREQ(device->backend(), "sdl");
  auto coin = AudioClip::named("coin");
  size_t promised = coin->frames();
  device->play(coin, opts(false), 0);
  EXPECT_TRUE(coin->made());
  EXPECT_EQ(coin->samples().size(), promised);
}

TEST_F(SdlAudioTest, RestartingAVoiceStartsItAgain) {
  auto device = AudioDevice::createSdl();
  ASSERT_STREQ(device->backend(), "sdl");
  auto clip = AudioClip::named("jingle");
  auto first = device->play(clip, opts(false), 0);
  device->stop(first);
  auto second = device->play(clip, opts(false), 0);
  EXPECT_FALSE(device->isPlaying(first));
  EXPECT_TRUE(device->isPlaying(second));
  // A stale id never reaches the channel the new voice took over.
  device->stop(first);
  device->setVolume(first, 0);
  EXPECT_TRUE(device->isPlaying(second));
  EXPECT_FLOAT_EQ(device->outputVolume(second), 1);
}

TEST_F(SdlAudioTest, GroupMuteSetsTheMixerChannels) {
  auto device = AudioDevice::createSdl();
  ASSERT_STREQ(device->backend(), "sdl");
  auto music = device->play(AudioClip::named("music"), opts(true, AudioGroup::Music), 0);
  auto fx = device->play(AudioClip::named("scratch"), opts(true, AudioGroup::Effects, 0.5f), 0);
  EXPECT_NEAR(device->outputVolume(fx), 0.5f, 1.0f / 128);
  device->setGroupMuted(AudioGroup::Effects, true);
  EXPECT_FLOAT_EQ(device->outputVolume(fx), 0);
  EXPECT_FLOAT_EQ(device->outputVolume(music), 1);
  EXPECT_TRUE(device->isPlaying(fx)) << "muted, still running";
  auto fx2 = device->play(AudioClip::named("knock"), opts(false), 0);
  EXPECT_FLOAT_EQ(device->outputVolume(fx2), 0) << "starts silent while its group is muted";
  device->setGroupMuted(AudioGroup::Effects, false);
  EXPECT_NEAR(device->outputVolume(fx), 0.5f, 1.0f / 128);
}

TEST_F(SdlAudioTest, MoreVoicesThanChannelsGetChannels) {
  auto device = AudioDevice::createSdl();
  ASSERT_STREQ(device->backend(), "sdl");
  std::vector<AudioDevice::Voice> voices;
  for (int i = 0; i < 80; ++i)
    voices.push_back(device->play(AudioClip::named(i % 2 ? "music" : "engine"), opts(true), 0));
  for (auto v : voices) EXPECT_TRUE(device->isPlaying(v));
  EXPECT_EQ(device->voices().size(), 80u);
  device->stopAll();
  for (auto v : voices) EXPECT_FALSE(device->isPlaying(v));
}

TEST_F(SdlAudioTest, SourcesInAnEnginePlayThroughTheMixer) {
  Engine engine{Engine::Config{}};
  AudioDevice& device = engine.setService(AudioDevice::createSdl());
  ASSERT_STREQ(device.backend(), "sdl");
  auto obj = std::make_unique<GameObject>("Music");
  auto* s = obj->addComponent<AudioSource>();
  s->setClip("music");
  s->loop = true;
  s->group = AudioGroup::Music;
  engine.scene().adopt(std::move(obj));
  engine.run(2);
  EXPECT_TRUE(device.isPlaying(s->voice()));
  s->setEnabled(false);
  EXPECT_TRUE(device.voices().empty());
}

TEST_F(SdlAudioTest, NoDeviceLogsOneLineAndTheGameCarriesOn) {
  ScopedEnv broken("SDL_AUDIODRIVER", "nonexistent");
  LogCapture log;
  Engine engine{Engine::Config{}};
  AudioDevice& device = engine.setService(AudioDevice::create(false));
  EXPECT_STREQ(device.backend(), "null");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].find("audio: no device ("), 0u) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find("), running silent"), std::string::npos) << log.lines()[0];
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a failed open leaves the subsystem closed";

  // Silent, but the sources behave as with sound.
  auto obj = std::make_unique<GameObject>("Countdown");
  auto* s = obj->addComponent<AudioSource>();
  s->setClip("tick");
  engine.scene().adopt(std::move(obj));
  EXPECT_TRUE(s->isPlaying());
  engine.run(60);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(log.lines().size(), 1u) << "and says so only once";
}

TEST_F(SdlAudioTest, ASecondDeviceInTheProcessRunsSilentAndLeavesTheFirstAlone) {
  auto first = AudioDevice::createSdl();
  ASSERT_STREQ(first->backend(), "sdl");
  auto v = first->play(AudioClip::named("music"), opts(true), 0);
  LogCapture log;
  auto second = AudioDevice::createSdl();
  EXPECT_STREQ(second->backend(), "null");
  EXPECT_EQ(log.count("audio: no device (the mixer is already open"), 1u);
  EXPECT_TRUE(first->isPlaying(v));
  second.reset();
  EXPECT_TRUE(first->isPlaying(v));
  first.reset();
  // With the first gone, the mixer can be opened again.
  auto third = AudioDevice::createSdl();
  EXPECT_STREQ(third->backend(), "sdl");
}

TEST_F(SdlAudioTest, AudioSubsystemIsSharedWithVideo) {
  ScopedEnv video("SDL_VIDEODRIVER", "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    auto device = AudioDevice::createSdl();
    ASSERT_STREQ(device->backend(), "sdl");
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  }
  EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "closing audio must not take video down";
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "nobody else held audio";

  // Someone else holding the audio subsystem keeps it after the device goes.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  { auto device = AudioDevice::createSdl(); }
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_AUDIO), 0u);
}

TEST(AudioDeviceFactory, HeadlessIsTheNullBackend) {
  LogCapture log;
  auto device = AudioDevice::create(true);
  EXPECT_STREQ(device->backend(), "null");
  EXPECT_TRUE(log.lines().empty()) << "headless is silent by choice, nothing to report";
}

}  // namespace
}  // namespace ink
