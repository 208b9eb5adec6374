// Clips: the recipe book the game fills at start and the cache of clips made from it.
#include <algorithm>
#include <cassert>
#include <map>
#include <mutex>

#include "platform/audio/audio.h"

namespace ink {

namespace {

// What the game registered for one name. No samples are held here, so filling the book costs next
// to nothing.
struct Recipe {
  AudioClip::Recipe make;
  bool loopable;
  size_t frames;
};

// Filled from static initialisers of the game; read after main starts.
std::map<std::string, Recipe>& recipes() {
  // A function-local static is built on the first call, so initialisers in other source files can
  // register recipes whatever order they run in. The map has no lock of its own: registration must
  // be over before several threads read it.
  static std::map<std::string, Recipe> r;
  return r;
}

// The mutex guards the map alone. Samples are made outside it, under each clip's own once flag, so
// a long recipe does not hold up lookups of other clips.
struct Cache {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const AudioClip>> clips;
};
Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

void AudioClip::addRecipe(const std::string& name, Recipe make, bool loopable, double seconds) {
  assert(make && seconds > 0);
  // Rounded to the nearest sample: 0.25 s at 44100 Hz gives 11025 frames.
  recipes()[name] = {make, loopable, size_t(std::llround(seconds * kSampleRate))};
}

// Starts with made_ true, so samples() never reaches the null make_.
AudioClip::AudioClip(std::string name, std::vector<float> samples, bool loopable, int sampleRate)
    : name_(std::move(name)),
      frames_(samples.size()),
      made_(true),
      samples_(std::move(samples)),
      loopable_(loopable),
      sampleRate_(sampleRate) {
  assert(sampleRate_ > 0);
}

AudioClip::AudioClip(std::string name, size_t frames, Recipe make, bool loopable)
    : name_(std::move(name)),
      frames_(frames),
      make_(make),
      loopable_(loopable),
      sampleRate_(kSampleRate) {
  assert(make_);
}

const std::vector<float>& AudioClip::samples() const {
  // The acquire load pairs with the release store below: a thread that sees true also sees the
  // finished vector, and skips call_once. Threads that arrive while the recipe runs wait for it.
  // If the recipe throws, the flag stays unset and the next caller tries again.
  if (!made_.load(std::memory_order_acquire)) {
    std::call_once(once_, [this] {
      std::vector<float> s = make_();
      // The length was promised up front: whatever the recipe made, the clip keeps it.
      assert(s.size() == frames_);
      s.resize(frames_);
      samples_ = std::move(s);
      made_.store(true, std::memory_order_release);
    });
  }
  return samples_;
}

bool AudioClip::made() const { return made_.load(std::memory_order_acquire); }

bool AudioClip::finishedAfter(double elapsed) const {
  // For 4410 frames, 0.09998 s rounds to sample 4409 and is still playing, while 0.09999 s rounds
  // to 4410 and is finished. A clip with no frames is finished at once.
  return std::llround(elapsed * sampleRate_) >= int64_t(frames_);
}

std::shared_ptr<const AudioClip> AudioClip::synthesize(const std::string& name) {
  auto it = recipes().find(name);
  if (it == recipes().end()) return nullptr;
  auto clip = std::make_shared<const AudioClip>(name, it->second.frames, it->second.make,
                                                it->second.loopable);
  clip->samples();
  return clip;
}

// The cache is searched first, so a clip put in with add() wins over a recipe of the same name.
// The lock is let go between the two searches, hence the second one: another thread may have
// cached the clip meanwhile, and both callers must share one object.
std::shared_ptr<const AudioClip> AudioClip::named(const std::string& name) {
  Cache& c = cache();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (auto it = c.clips.find(name); it != c.clips.end()) return it->second;
  }
  auto it = recipes().find(name);
  if (it == recipes().end()) return nullptr;
  std::lock_guard<std::mutex> lock(c.mutex);
  if (auto found = c.clips.find(name); found != c.clips.end()) return found->second;
  auto clip = std::make_shared<const AudioClip>(name, it->second.frames, it->second.make,
                                                it->second.loopable);
  return c.clips.emplace(name, std::move(clip)).first->second;
}

std::vector<std::string> AudioClip::names() {
  std::vector<std::string> out;
  for (auto& [name, r] : recipes()) out.push_back(name);
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  // Cached clips that came from a recipe are already in the list; only added ones with no recipe
  // are appended, so no name appears twice.
  for (auto& [name, clip] : c.clips)
    if (!recipes().count(name)) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

void AudioClip::preloadAll(const std::atomic<bool>* stop) {
  for (auto& [name, r] : recipes()) {
    // Looked at between clips only: a recipe already running is finished first.
    if (stop && stop->load()) return;
    if (auto clip = named(name)) clip->samples();
  }
}

void AudioClip::forgetCached() {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  // Clips added with add() go too, and without a recipe named() cannot bring them back. Holders of
  // a shared pointer keep their clip.
  c.clips.clear();
}

void AudioClip::add(std::shared_ptr<const AudioClip> clip) {
  assert(clip);
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  // std::move is only a cast here; the pointer is emptied inside the assignment, after its name
  // has been read for the key.
  c.clips[clip->name()] = std::move(clip);
}

}  // namespace ink
