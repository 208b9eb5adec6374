// The game's sounds, synthesised in code: we ship no recordings. Every clip is mono at
// 44100 Hz, shaped with envelopes, normalised below full scale, and either fades to silence at
// both ends (one-shots) or is periodic over its length (loops), so nothing clicks. They reach
// the engine as recipes under their names and lengths (AudioClip::addRecipe); the engine makes
// each once, when its samples are first needed.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

#include "platform/audio/audio.h"

namespace inkfall {

using ink::AudioClip;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = AudioClip::kSampleRate;

size_t framesFor(double seconds) { return size_t(std::llround(seconds * kRate)); }

double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Deterministic noise: the same clip every run.
class Noise {
 public:
  explicit Noise(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double next() {  // uniform in [−1, 1)
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return double((s_ * 0x2545F4914F6CDD1Dull) >> 11) / double(1ull << 52) - 1.0;
  }
  double uniform(double lo, double hi) { return lo + (next() + 1) * 0.5 * (hi - lo); }

 private:
  uint64_t s_;
};

// Second-order filter (the usual cookbook forms), transposed direct form II.
class Biquad {
 public:
  enum class Kind { LowPass, HighPass, BandPass };
  Biquad(Kind kind, double hz, double q) { tune(kind, hz, q); }
  // Changes the response and keeps the state, for sweeps.
  void tune(Kind kind, double hz, double q) {
    double w = 2 * kPi * std::clamp(hz, 10.0, kRate * 0.45) / kRate;
    double c = std::cos(w), alpha = std::sin(w) / (2 * q);
    double a0 = 1 + alpha;
    switch (kind) {
      case Kind::LowPass:
        b0_ = (1 - c) / 2, b1_ = 1 - c, b2_ = (1 - c) / 2;
        break;
      case Kind::HighPass:
        b0_ = (1 + c) / 2, b1_ = -(1 + c), b2_ = (1 + c) / 2;
        break;
      case Kind::BandPass:
        b0_ = alpha, b1_ = 0, b2_ = -alpha;
        break;
    }
    b0_ /= a0, b1_ /= a0, b2_ /= a0;
    a1_ = -2 * c / a0, a2_ = (1 - alpha) / a0;
  }
  double operator()(double x) {
    double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  double b0_, b1_, b2_, a1_, a2_, z1_ = 0, z2_ = 0;
};
using BK = Biquad::Kind;

// Scales the clip so that its loudest sample sits at `peak` (below 1: headroom for mixing).
void normalize(std::vector<float>& s, double peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::abs(v));
  if (m <= 0) return;
  float k = float(peak / m);
  for (float& v : s) v *= k;
}

// Gentle saturation: tames a few loud transients so the rest can sit louder.
void saturate(std::vector<float>& s, double drive) {
  normalize(s, 1.0);
  for (float& v : s) v = float(std::tanh(drive * v));
}

// Raised-cosine ramps at both ends, so a one-shot starts and stops at zero.
void fadeEnds(std::vector<float>& s, double inSeconds, double outSeconds) {
  size_t in = std::min(s.size(), framesFor(inSeconds));
  size_t out = std::min(s.size(), framesFor(outSeconds));
  for (size_t i = 0; i < in; ++i) s[i] *= float(0.5 - 0.5 * std::cos(kPi * double(i) / in));
  for (size_t i = 0; i < out; ++i)
    s[s.size() - 1 - i] *= float(0.5 - 0.5 * std::cos(kPi * double(i) / out));
}

// A partial of a tone: frequency multiple, level and decay time constant (seconds).
struct Partial {
  double mult, level, decay;
};

// Adds a tone of `partials` over f at `start` lasting `length` seconds (attack, exponential
// decays, a `release`-long taper at the end). `wrap`: past the buffer's end it continues from its
// start, which keeps a loop periodic.
void addTone(std::vector<float>& buf, double start, double length, double hz,
             const std::vector<Partial>& partials, double attack, double level, bool wrap,
             double release = 0.02) {
  size_t first = framesFor(start), n = framesFor(length);
  size_t taper = std::min(n, framesFor(release));
  // Each partial is a decaying phasor stepped by one complex multiply a sample (cheaper than
  // sin and exp per sample; in doubles the drift over a few seconds is far below audibility).
  struct Osc {
    double re, im, stepRe, stepIm;
    double level;
  };
  std::vector<Osc> osc;
  for (const Partial& p : partials) {
    double w = 2 * kPi * hz * p.mult / kRate, k = std::exp(-1.0 / (p.decay * kRate));
    osc.push_back({1, 0, k * std::cos(w), k * std::sin(w), p.level});
  }
  for (size_t i = 0; i < n; ++i) {
    size_t at = first + i;
    if (at >= buf.size()) {
      if (!wrap) break;
      at %= buf.size();
    }
    double t = double(i) / kRate;
    double env = t < attack ? 0.5 - 0.5 * std::cos(kPi * t / attack) : 1.0;
    if (i + taper >= n) env *= 0.5 - 0.5 * std::cos(kPi * double(n - 1 - i) / taper);
    double v = 0;
    for (Osc& o : osc) {
      v += o.level * o.im;
      double re = o.re * o.stepRe - o.im * o.stepIm;
      o.im = o.re * o.stepIm + o.im * o.stepRe;
      o.re = re;
    }
    buf[at] += float(level * env * v);
  }
}

// Makes noise periodic over `n` samples: renders 2n, then blends the two halves with an
// equal-power crossfade across the whole length, so sample n−1 runs into sample 0 exactly as
// the raw signal ran from n−1 into n.
template <class Gen>
std::vector<float> loopedNoise(size_t n, Gen gen) {
  std::vector<double> raw(2 * n);
  for (double& v : raw) v = gen();
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) {
    double f = double(i) / n;
    out[i] = float(std::sin(0.5 * kPi * f) * raw[i] + std::cos(0.5 * kPi * f) * raw[i + n]);
  }
  return out;
}

// Lengths (seconds): the clips' lengths are known without making them.
constexpr double kTickSeconds = 0.15, kKnockSeconds = 0.18, kCrackleSeconds = 1.6,
                 kJingleSeconds = 1.8, kClickSeconds = 0.04, kWhooshSeconds = 0.6,
                 kCoinSeconds = 0.4, kScratchSeconds = 1.0, kMusicSeconds = 8.0,
                 kEngineSeconds = 1.0, kReverseSeconds = 1.0, kNoSeconds = 0.26,
                 kUnlockSeconds = 0.7, kPrizeSeconds = 1.6;

// --- one-shots ---

// Countdown beep: a clean 880 Hz tone with a little second harmonic, 150 ms.
std::vector<float> makeTick() {
  std::vector<float> s(framesFor(kTickSeconds));
  addTone(s, 0, kTickSeconds, 880, {{1, 1, 0.25}, {2, 0.2, 0.08}, {3, 0.06, 0.04}}, 0.004, 1,
          false);
  normalize(s, 0.6);
  fadeEnds(s, 0.002, 0.04);
  return s;
}

// Box knock: a few wooden modes with fast decays and a filtered click on top, 180 ms.
std::vector<float> makeKnock() {
  std::vector<float> s(framesFor(kKnockSeconds));
  addTone(s, 0, kKnockSeconds, 190, {{1, 1, 0.05}, {2.76, 0.55, 0.025}, {5.4, 0.3, 0.012}}, 0.001,
          1, false);
  Noise rng(7);
  Biquad bp(BK::BandPass, 2200, 1.2);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] += float(0.8 * std::exp(-double(i) / (0.004 * kRate)) * bp(rng.next()));
  normalize(s, 0.75);
  fadeEnds(s, 0.0005, 0.03);
  return s;
}

// Firework: a soft low boom, then a shower of crackles that thins out, 1.6 s.
std::vector<float> makeCrackle() {
  const double length = kCrackleSeconds;
  std::vector<float> s(framesFor(length));
  Noise rng(11);
  Biquad boomLp(BK::LowPass, 180, 0.7);
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    double env = std::min(1.0, t / 0.01) * std::exp(-t / 0.22);
    s[i] += float(env * (0.9 * boomLp(rng.next()) + 0.2 * std::sin(2 * kPi * 55 * t)));
  }
  for (int k = 0; k < 140; ++k) {
    double u = (rng.next() + 1) / 2;
    double at = 0.1 + 1.35 * std::pow(u, 1.5);  // denser early
    double amp = rng.uniform(0.3, 1.0) * std::exp(-(at - 0.1) / 1.0);
    double decay = rng.uniform(0.002, 0.006);
    Biquad hp(BK::HighPass, rng.uniform(1500, 4000), 0.7);
    size_t first = framesFor(at), n = framesFor(decay * 6);
    for (size_t i = 0; i < n && first + i < s.size(); ++i)
      s[first + i] += float(amp * std::exp(-double(i) / (decay * kRate)) * hp(rng.next()));
  }
  saturate(s, 2.5);
  normalize(s, 0.7);
  fadeEnds(s, 0.002, 0.15);
  return s;
}

// Win jingle: a rising C-major arpeggio of soft bells resolving on the full chord, 1.8 s.
std::vector<float> makeJingle() {
  std::vector<float> s(framesFor(kJingleSeconds));
  const std::vector<Partial> bell = {
      {1, 1, 0.4}, {2, 0.45, 0.18}, {3, 0.2, 0.09}, {4.2, 0.06, 0.05}};
  const int arp[] = {72, 76, 79, 84};  // C5 E5 G5 C6
  for (int i = 0; i < 4; ++i) addTone(s, 0.11 * i, 0.6, midiHz(arp[i]), bell, 0.004, 0.5, false);
  const std::vector<Partial> chordBell = {{1, 1, 0.6}, {2, 0.35, 0.25}, {3, 0.12, 0.1}};
  for (int note : {72, 76, 79, 84})
    addTone(s, 0.5, 1.3, midiHz(note), chordBell, 0.006, 0.3, false);
  normalize(s, 0.7);
  fadeEnds(s, 0.002, 0.2);
  return s;
}

// Button click: a short bright blip, 40 ms.
std::vector<float> makeClick() {
  std::vector<float> s(framesFor(kClickSeconds));
  addTone(s, 0, kClickSeconds, 1800, {{1, 1, 0.006}, {2.1, 0.3, 0.003}}, 0.0005, 1, false);
  Noise rng(3);
  Biquad hp(BK::HighPass, 3000, 0.7);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] += float(0.4 * std::exp(-double(i) / (0.002 * kRate)) * hp(rng.next()));
  normalize(s, 0.6);
  fadeEnds(s, 0.0003, 0.01);
  return s;
}

// Whoosh: noise through a band that sweeps up and back down under a swell, 0.6 s.
std::vector<float> makeWhoosh() {
  const double length = kWhooshSeconds;
  std::vector<float> s(framesFor(length));
  Noise rng(5);
  Biquad bp(BK::BandPass, 400, 1.5);
  for (size_t i = 0; i < s.size(); ++i) {
    double x = double(i) / s.size();
    if (i % 32 == 0) bp.tune(BK::BandPass, 400 + 2200 * std::sin(kPi * std::pow(x, 0.8)), 1.5);
    double env = std::pow(std::sin(kPi * std::pow(x, 0.7)), 2);
    s[i] = float(env * bp(rng.next()));
  }
  normalize(s, 0.6);
  fadeEnds(s, 0.002, 0.02);
  return s;
}

// Coin: B5 then a ringing E6, phase-continuous across the change, 0.4 s.
std::vector<float> makeCoin() {
  std::vector<float> s(framesFor(kCoinSeconds));
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / kRate;
    double hz = t < 0.075 ? midiHz(83) : midiHz(88);
    phase += 2 * kPi * hz / kRate;
    double env = t < 0.075 ? 1.0 : std::exp(-(t - 0.075) / 0.12);
    // A softened square: the fundamental with a touch of the third and fifth harmonics.
    s[i] = float(env * (std::sin(phase) + 0.25 * std::sin(3 * phase) + 0.08 * std::sin(5 * phase)));
  }
  normalize(s, 0.55);
  fadeEnds(s, 0.002, 0.03);
  return s;
}

// Prize: a free pen is offered. A rising run of bell notes up two octaves and a sparkle of
// high pings over a held major chord, 1.6 s.
std::vector<float> makePrize() {
  std::vector<float> s(framesFor(kPrizeSeconds));
  const std::vector<Partial> bell = {{1, 1, 0.35}, {2, 0.4, 0.15}, {3, 0.15, 0.08}};
  const int run[] = {67, 72, 76, 79, 84, 88, 91};  // G4 C5 E5 G5 C6 E6 G6
  for (int i = 0; i < 7; ++i) addTone(s, 0.06 * i, 0.5, midiHz(run[i]), bell, 0.003, 0.45, false);
  const std::vector<Partial> pad = {{1, 1, 0.9}, {2, 0.25, 0.4}};
  for (int note : {60, 64, 67, 72}) addTone(s, 0.42, 1.15, midiHz(note), pad, 0.02, 0.22, false);
  const std::vector<Partial> ping = {{1, 1, 0.12}, {2.7, 0.3, 0.05}};
  const int sparkle[] = {96, 100, 103, 98, 101};
  for (int i = 0; i < 5; ++i)
    addTone(s, 0.5 + 0.13 * i, 0.2, midiHz(sparkle[i]), ping, 0.002, 0.25, false);
  normalize(s, 0.7);
  fadeEnds(s, 0.002, 0.25);
  return s;
}

// --- loops ---

// Pencil on paper: band-passed noise with the rhythm of back-and-forth strokes, 1 s loop.
std::vector<float> makeScratch() {
  const size_t n = framesFor(kScratchSeconds);
  Noise rng(13);
  Biquad bp(BK::BandPass, 3600, 0.9);
  Biquad hp(BK::HighPass, 1200, 0.7);
  Biquad grainLp(BK::LowPass, 30, 0.7);
  Noise grain(17);
  for (int i = 0; i < kRate / 10; ++i) {  // let the filters settle
    hp(bp(rng.next()));
    grainLp(grain.next());
  }
  std::vector<float> s = loopedNoise(n, [&] {
    double g = 0.6 + 4.0 * grainLp(grain.next());  // paper grain: slow level wobble
    return std::clamp(g, 0.2, 1.4) * hp(bp(rng.next()));
  });
  // Four strokes a second: a whole number per loop keeps the loop seamless.
  for (size_t i = 0; i < n; ++i) {
    double x = double(i) / n;
    s[i] *= float(0.35 + 0.65 * std::pow(std::sin(kPi * 4 * x), 2));
  }
  normalize(s, 0.5);
  return s;
}

// Background music: four bars of C – Am – F – G at 120 beats a minute (8 s) with a soft pad,
// a plucked arpeggio, a round bass and a light shaker. Notes that ring past the end continue
// from the start, so the loop joins itself.
std::vector<float> makeMusic() {
  const double beat = 0.5, bar = 4 * beat;
  static_assert(kMusicSeconds == 4 * 4 * 0.5, "four bars of four beats at 120 a minute");
  std::vector<float> s(framesFor(kMusicSeconds));
  struct Chord {
    int bass;
    std::array<int, 3> pad;
    std::array<int, 4> arp;
  };
  const Chord chords[] = {
      {48, {60, 64, 67}, {72, 76, 79, 84}},  // C
      {45, {57, 60, 64}, {69, 72, 76, 81}},  // Am
      {41, {53, 57, 60}, {65, 69, 72, 77}},  // F
      {43, {55, 59, 62}, {67, 71, 74, 79}},  // G
  };
  const std::vector<Partial> pad = {{1, 1, 6}, {1.003, 0.6, 6}, {2, 0.15, 2}};
  const std::vector<Partial> pluck = {{1, 1, 0.3}, {2, 0.35, 0.12}, {3, 0.12, 0.06}};
  const std::vector<Partial> bass = {{1, 1, 0.5}, {2, 0.25, 0.2}};
  const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 1};
  for (int b = 0; b < 4; ++b) {
    const Chord& c = chords[b];
    double t0 = b * bar;
    for (int note : c.pad) addTone(s, t0, bar + 0.4, midiHz(note), pad, 0.35, 0.07, true, 0.4);
    for (int e = 0; e < 8; ++e)
      addTone(s, t0 + e * beat / 2, 0.6, midiHz(c.arp[pattern[e]]), pluck, 0.003, 0.16, true);
    addTone(s, t0, 0.9, midiHz(c.bass), bass, 0.008, 0.3, true);
    addTone(s, t0 + 2 * beat, 0.9, midiHz(c.bass), bass, 0.008, 0.24, true);
  }
  Noise rng(19);
  for (int e = 0; e < 32; ++e) {  // shaker on the off-beats
    if (e % 2 == 0) continue;
    Biquad hp(BK::HighPass, 7000, 0.7);
    size_t first = framesFor(e * beat / 2), n = framesFor(0.05);
    double level = e % 4 == 3 ? 0.05 : 0.03;
    for (size_t i = 0; i < n; ++i)
      s[(first + i) % s.size()] +=
          float(level * std::exp(-double(i) / (0.012 * kRate)) * hp(rng.next()));
  }
  normalize(s, 0.5);
  return s;
}

// Truck idling: a low, slightly lumpy engine note (45 Hz firing, 1 s loop: whole cycles only).
std::vector<float> makeEngine() {
  const size_t n = framesFor(kEngineSeconds);
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kRate;
    double v = 0;
    for (int k = 1; k <= 10; ++k)
      v += std::sin(2 * kPi * 45 * k * t + 0.7 * k) / (k * std::sqrt(k));
    s[i] = float(v * (0.8 + 0.2 * std::sin(2 * kPi * 6 * t)));
  }
  Noise rng(23);
  Biquad lp(BK::LowPass, 250, 0.7);
  for (int i = 0; i < kRate / 10; ++i) lp(rng.next());
  std::vector<float> rumble = loopedNoise(n, [&] { return lp(rng.next()); });
  for (size_t i = 0; i < n; ++i) s[i] += 1.5f * rumble[i];
  normalize(s, 0.5);
  return s;
}

// Reversing beeper: 1 kHz on for half a second, off for half, 1 s loop.
std::vector<float> makeReverse() {
  std::vector<float> s(framesFor(kReverseSeconds));
  addTone(s, 0.05, 0.45, 1000, {{1, 1, 10}, {3, 0.15, 10}}, 0.01, 1, false);
  normalize(s, 0.45);
  return s;
}

// A soft "no": two low, muffled notes stepping down a minor third (a refused press, a locked
// card), 260 ms, quieter than the clicks so it answers without scolding.
std::vector<float> makeNo() {
  std::vector<float> s(framesFor(kNoSeconds));
  const std::vector<Partial> soft = {{1, 1, 0.09}, {2, 0.18, 0.05}};
  addTone(s, 0, 0.12, midiHz(55), soft, 0.006, 1, false, 0.03);     // G3
  addTone(s, 0.1, 0.16, midiHz(52), soft, 0.006, 0.9, false, 0.05);  // E3
  Biquad lp(BK::LowPass, 1400, 0.7);
  for (float& v : s) v = float(lp(v));
  normalize(s, 0.4);
  fadeEnds(s, 0.002, 0.04);
  return s;
}

// A lock springing open: a short metallic click, then a bright rising arpeggio, 700 ms.
std::vector<float> makeUnlock() {
  std::vector<float> s(framesFor(kUnlockSeconds));
  Noise rng(29);
  Biquad bp(BK::BandPass, 3200, 2.5);
  for (size_t i = 0; i < framesFor(0.03); ++i)
    s[i] += float(0.7 * std::exp(-double(i) / (0.003 * kRate)) * bp(rng.next()));
  const std::vector<Partial> bell = {{1, 1, 0.35}, {2, 0.3, 0.2}, {3, 0.12, 0.1}};
  const int notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6
  for (int k = 0; k < 4; ++k)
    addTone(s, 0.08 + 0.07 * k, 0.7 - (0.08 + 0.07 * k), midiHz(notes[k]), bell, 0.004,
            0.8 - 0.1 * k, false, 0.08);
  normalize(s, 0.6);
  fadeEnds(s, 0.0005, 0.06);
  return s;
}

// Registered before main, so every engine of the process knows the game's clips by name.
const bool kRegistered = [] {
  struct Entry {
    const char* name;
    std::vector<float> (*make)();
    bool loopable;
    double seconds;  // what the recipe makes
  };
  const Entry entries[] = {
      {"tick", makeTick, false, kTickSeconds},
      {"knock", makeKnock, false, kKnockSeconds},
      {"crackle", makeCrackle, false, kCrackleSeconds},
      {"jingle", makeJingle, false, kJingleSeconds},
      {"scratch", makeScratch, true, kScratchSeconds},
      {"click", makeClick, false, kClickSeconds},
      {"music", makeMusic, true, kMusicSeconds},
      {"whoosh", makeWhoosh, false, kWhooshSeconds},
      {"coin", makeCoin, false, kCoinSeconds},
      {"engine", makeEngine, true, kEngineSeconds},
      {"reverse", makeReverse, true, kReverseSeconds},
      {"no", makeNo, false, kNoSeconds},
      {"unlock", makeUnlock, false, kUnlockSeconds},
      {"prize", makePrize, false, kPrizeSeconds},
  };
  for (const Entry& e : entries) AudioClip::addRecipe(e.name, e.make, e.loopable, e.seconds);
  return true;
}();

}  // namespace

}  // namespace inkfall
