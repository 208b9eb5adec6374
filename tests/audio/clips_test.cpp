// The synthesised clips: audible, never clipping, one-shots that start and end at silence,
// loops whose end runs into their start without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/audio/audio.h"

namespace ink {
namespace {

struct ClipCase {
  const char* name;
  bool loopable;
  double minSeconds, maxSeconds;
};

const ClipCase kClips[] = {
    {"tick", false, 0.05, 0.5}, {"knock", false, 0.05, 0.5}, {"crackle", false, 0.5, 3},
    {"jingle", false, 0.5, 4},  {"scratch", true, 0.25, 4},  {"click", false, 0.01, 0.2},
    {"music", true, 2, 20},     {"whoosh", false, 0.2, 2},   {"coin", false, 0.1, 1},
    {"engine", true, 0.25, 4},  {"reverse", true, 0.25, 4},
};

double rms(const std::vector<float>& s, size_t from, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += double(s[(from + i) % s.size()]) * s[(from + i) % s.size()];
  return std::sqrt(sum / double(n));
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[size_t(q * double(v.size() - 1))];
}

// How far the samples around the seam stray from where the curve was heading (second
// difference across the wrap), against the same measure everywhere inside the clip. A jump in
// value or in slope (a cut mid-cycle, a fade-out meeting a hard start) shows up here.
struct Seam {
  double bend, interiorBend;  // |s[i+1] − 2 s[i] + s[i−1]| at the seam; 99.5 % of them inside
};
Seam seamOf(const std::vector<float>& s) {
  size_t n = s.size();
  auto at = [&](size_t i) { return double(s[i % n]); };
  auto bend = [&](size_t i) { return std::abs(at(i + 1) - 2 * at(i) + at(i + n - 1)); };
  std::vector<double> inside;
  for (size_t i = 1; i + 1 < n; ++i) inside.push_back(bend(i));
  return {std::max(bend(n - 1), bend(n)), quantile(inside, 0.995)};  // on the last, the first
}

bool seamless(const Seam& seam) { return seam.bend <= seam.interiorBend; }

TEST(AudioClip, EveryClipIsAudibleAndNeverClips) {
  for (const ClipCase& c : kClips) {
    SCOPED_TRACE(c.name);
    auto clip = AudioClip::named(c.name);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), c.name);
    EXPECT_EQ(clip->sampleRate(), AudioClip::kSampleRate);
    EXPECT_EQ(clip->loopable(), c.loopable);
    EXPECT_GE(clip->duration(), c.minSeconds);
    EXPECT_LE(clip->duration(), c.maxSeconds);
    const auto& s = clip->samples();
    float peak = 0;
    for (float v : s) {
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, std::abs(v));
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.2f) << "too quiet to hear next to the others";
    EXPECT_GT(rms(s, 0, s.size()), 0.02);
  }
}

TEST(AudioClip, OneShotsStartAndEndAtSilence) {
  for (const ClipCase& c : kClips) {
    if (c.loopable) continue;
    SCOPED_TRACE(c.name);
    const auto& s = AudioClip::named(c.name)->samples();
    EXPECT_LT(std::abs(s.front()), 1e-3f);
    EXPECT_LT(std::abs(s.back()), 1e-3f);
    // The last 2 ms stay near silence too: the fade is not a single sample.
    size_t w = AudioClip::kSampleRate / 500;
    EXPECT_LT(rms(s, s.size() - w, w), 0.01);
  }
}

TEST(AudioClip, LoopsJoinTheirEndToTheirStartSmoothly) {
  for (const ClipCase& c : kClips) {
    if (!c.loopable) continue;
    SCOPED_TRACE(c.name);
    auto clip = AudioClip::named(c.name);
    Seam seam = seamOf(clip->samples());
    EXPECT_TRUE(seamless(seam)) << "bend " << seam.bend << " vs " << seam.interiorBend;
  }
}

TEST(AudioClip, SeamMeasureCatchesACutLoop) {
  // A 440 Hz tone cut after 0.2501 s stops mid-cycle; the same tone cut after whole cycles
  // (0.25 s = 110 cycles) does not.
  auto tone = [](double seconds) {
    std::vector<float> s(size_t(std::llround(seconds * AudioClip::kSampleRate)));
    for (size_t i = 0; i < s.size(); ++i)
      s[i] = float(0.5 * std::sin(2 * 3.14159265358979 * 440 * double(i) / AudioClip::kSampleRate));
    return s;
  };
  EXPECT_TRUE(seamless(seamOf(tone(0.25))));
  EXPECT_FALSE(seamless(seamOf(tone(0.2503))));
  // A loop that fades out at its end and starts again at full level bends sharply at the seam.
  auto faded = tone(0.25);
  for (size_t i = 0; i < 2000; ++i) faded[faded.size() - 1 - i] *= float(i) / 2000;
  EXPECT_FALSE(seamless(seamOf(faded)));
}

TEST(AudioClip, RegistryCachesByNameAndKnowsEveryBuiltIn) {
  auto a = AudioClip::named("tick");
  auto b = AudioClip::named("tick");
  EXPECT_EQ(a.get(), b.get()) << "made once and shared";
  EXPECT_EQ(AudioClip::named("no such clip"), nullptr);
  EXPECT_EQ(AudioClip::named(""), nullptr);
  auto names = AudioClip::names();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const ClipCase& c : kClips)
    EXPECT_NE(std::find(names.begin(), names.end(), c.name), names.end()) << c.name;
}

TEST(AudioClip, SynthesisIsDeterministic) {
  for (const char* name : {"crackle", "scratch", "music"}) {
    SCOPED_TRACE(name);
    auto again = AudioClip::synthesize(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->samples(), AudioClip::named(name)->samples());
  }
  EXPECT_EQ(AudioClip::synthesize("nothing"), nullptr);
}

TEST(AudioClip, AddedClipsAreFoundByName) {
  auto mine = std::make_shared<const AudioClip>("test-beep", std::vector<float>(100, 0.1f), false);
  AudioClip::add(mine);
  EXPECT_EQ(AudioClip::named("test-beep").get(), mine.get());
  auto names = AudioClip::names();
  EXPECT_NE(std::find(names.begin(), names.end(), "test-beep"), names.end());
}

TEST(AudioClip, FinishedAfterCountsWholeSamples) {
  AudioClip clip("n", std::vector<float>(735 * 9), false);  // exactly 9 frames at 60 fps
  EXPECT_FALSE(clip.finishedAfter(0));
  EXPECT_FALSE(clip.finishedAfter(8.0 / 60));
  EXPECT_TRUE(clip.finishedAfter(9.0 / 60));
  // Nine additions of 1/60 in doubles land a hair off 0.15; the count still says 9 frames.
  double clock = 0;
  for (int i = 0; i < 9; ++i) clock += 1.0 / 60;
  EXPECT_TRUE(clip.finishedAfter(clock));
  AudioClip empty("e", {}, false);
  EXPECT_TRUE(empty.finishedAfter(0));
}

}  // namespace
}  // namespace ink
