// Clips: the recipe book the game fills at start and the cache of clips made from it.
#include <algorithm>
#include <cassert>
#include <map>
#include <mutex>

#include "platform/audio/audio.h"

namespace ink {

namespace {

struct Recipe {
  AudioClip::Recipe make;
  bool loopable;
};

// Filled from static initialisers of the game; read after main starts.
std::map<std::string, Recipe>& recipes() {
  static std::map<std::string, Recipe> r;
  return r;
}

struct Cache {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const AudioClip>> clips;
};
Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

void AudioClip::addRecipe(const std::string& name, Recipe make, bool loopable) {
  assert(make);
  recipes()[name] = {make, loopable};
}

AudioClip::AudioClip(std::string name, std::vector<float> samples, bool loopable, int sampleRate)
    : name_(std::move(name)),
      samples_(std::move(samples)),
      loopable_(loopable),
      sampleRate_(sampleRate) {
  assert(sampleRate_ > 0);
}

bool AudioClip::finishedAfter(double elapsed) const {
  return std::llround(elapsed * sampleRate_) >= int64_t(samples_.size());
}

std::shared_ptr<const AudioClip> AudioClip::synthesize(const std::string& name) {
  auto it = recipes().find(name);
  if (it == recipes().end()) return nullptr;
  return std::make_shared<const AudioClip>(name, it->second.make(), it->second.loopable);
}

std::shared_ptr<const AudioClip> AudioClip::named(const std::string& name) {
  Cache& c = cache();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (auto it = c.clips.find(name); it != c.clips.end()) return it->second;
  }
  // Synthesised outside the lock; if two threads race, the first one stored wins.
  auto clip = synthesize(name);
  if (!clip) return nullptr;
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.clips.emplace(name, std::move(clip)).first->second;
}

std::vector<std::string> AudioClip::names() {
  std::vector<std::string> out;
  for (auto& [name, r] : recipes()) out.push_back(name);
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  for (auto& [name, clip] : c.clips)
    if (!recipes().count(name)) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

void AudioClip::preloadAll() {
  for (auto& [name, r] : recipes()) named(name);
}

void AudioClip::add(std::shared_ptr<const AudioClip> clip) {
  assert(clip);
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.clips[clip->name()] = std::move(clip);
}

}  // namespace ink
