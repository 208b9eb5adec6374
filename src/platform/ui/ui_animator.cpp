/*
 * Turns a named state into a tween of one object's transform and alpha, advanced once per update.
 * Choosing a state rewinds a clock; each update moves the clock on and maps it, through looping
 * and easing, onto the tracks the state has. The playing state is remembered by name and looked up
 * in the list at each use, so the list may change while it plays. The second half reads the states
 * from JSON and reports malformed ones as FieldError.
 */
#include "platform/ui/ui_animator.h"

#include <cmath>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace ink {

// The curves run from 0 at t = 0 to 1 at t = 1, and t outside that range is pinned to the nearer
// end. Only Back leaves 0..1 on the way: at t = 0.5, u is -0.5 and the result is about 1.09.
float applyEase(Ease e, float t) {
  t = clamp01(t);
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::In:
      return t * t;
    case Ease::Out:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOut:
      return 0.5f - 0.5f * std::cos(kPi * t);
    case Ease::Back: {
      // Overshoots a little past the end, then settles: pop-ins.
      const float c1 = 1.70158f, c3 = c1 + 1;
      float u = t - 1;
      return 1 + c3 * u * u * u + c1 * u * u;
    }
  }
  return t;
}

const AnimState* Animator::find(const std::string& name) const {
  for (auto& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

bool Animator::play(const std::string& state) {
  // A finished one-shot still counts as playing, since its name stays in current_. To run it
  // again, call stop() first.
  if (state == current_) return true;  // already playing: carries on
  if (!find(state)) {
    // Callers may ask every frame: say it once per name.
    if (warned_.insert(state).second)
      Log::warning("animator on \"" + gameObject().name + "\": no state \"" + state + "\"");
    return false;
  }
  current_ = state;
  time_ = 0;
  // Poses the object at once, so the first pose does not wait for the next update().
  apply();
  return true;
}

// The object keeps the pose it has reached; nothing is put back to the base.
void Animator::stop() { current_.clear(); }

bool Animator::finished() const {
  const AnimState* s = find(current_);
  // Also true when nothing plays or the current name is no longer in the list.
  return !s || (!s->loop && !s->pingPong && time_ >= s->duration);
}

void Animator::awake() {
  basePosition_ = transform().localPosition();
  baseKnown_ = true;
}

void Animator::onEnable() {
  // The base must be known before play(), because apply() adds it to the position track.
  if (!baseKnown_) awake();
  // A state still current from before the animator was switched off carries on from its old time;
  // the default starts only when there is none.
  if (!defaultState.empty() && current_.empty()) play(defaultState);
}

void Animator::update() {
  if (current_.empty()) return;
  const Time& clock = engine().time();
  time_ += (unscaledTime ? clock.unscaledFrameTime : clock.frameTime) * speed;
  apply();
}

void Animator::apply() {
  const AnimState* s = find(current_);
  if (!s) return;
  // The floor keeps a zero duration from dividing by zero.
  float d = std::max(1e-4f, s->duration);
  float u = time_ / d;
  // pingPong wins over loop. With a duration of 0.6 and time 0.9, cycle is 1.5 and u becomes 0.5,
  // on the way back.
  if (s->pingPong) {
    float cycle = std::fmod(u, 2.f);
    u = cycle <= 1 ? cycle : 2 - cycle;
  } else if (s->loop) {
    u = std::fmod(u, 1.f);
  } else {
    u = std::min(u, 1.f);
  }
  float e = applyEase(s->ease, u);
  Transform& t = transform();
  if (s->scale) {
    Vec2 v = s->scale->first + (s->scale->second - s->scale->first) * e;
    t.setLocalScale({v.x, v.y, t.localScale().z});
  }
  if (s->rotation) t.setLocalRotation(lerp(s->rotation->first, s->rotation->second, e));
  if (s->position) {
    Vec2 v = s->position->first + (s->position->second - s->position->first) * e;
    // Computed from the fixed base rather than the current position, so offsets do not pile up
    // from frame to frame.
    t.setLocalPosition({basePosition_.x + v.x, basePosition_.y + v.y, basePosition_.z});
  }
  if (s->alpha) {
    float a = lerp(s->alpha->first, s->alpha->second, e);
    if (auto* rt = gameObject().getComponent<RectTransform>()) rt->alpha = a;
  }
}

// ------------------------------------------------------------------ data

namespace {

template <class T>
std::optional<std::pair<T, T>> readPair(const json& s, const char* key, FieldContext& ctx) {
  // An absent key means no track, and apply() then leaves that value alone.
  if (!s.contains(key)) return std::nullopt;
  const json& j = s[key];
  if (!j.is_array() || j.size() != 2)
    throw FieldError(std::string("\"") + key + "\": expected [from, to]");
  std::pair<T, T> out;
  readField(j[0], out.first, ctx);
  readField(j[1], out.second, ctx);
  return out;
}

Ease readEase(const json& j) {
  static const std::pair<const char*, Ease> names[] = {{"linear", Ease::Linear},
                                                       {"in", Ease::In},
                                                       {"out", Ease::Out},
                                                       {"inOut", Ease::InOut},
                                                       {"back", Ease::Back}};
  for (auto& [n, v] : names)
    if (j.is_string() && j.get<std::string>() == n) return v;
  throw FieldError("\"ease\": expected \"linear\", \"in\", \"out\", \"inOut\" or \"back\"");
}

AnimState readState(const json& s, FieldContext& ctx) {
  if (!s.is_object() || !s.contains("name") || !s["name"].is_string())
    throw FieldError("expected a state {\"name\": ..., \"duration\": seconds, ...}");
  static const char* known[] = {"name",  "duration", "loop",     "pingPong", "ease",
                                "scale", "position", "rotation", "alpha"};
  // Unknown keys are refused so that a misspelt track is reported instead of silently doing
  // nothing.
  for (auto& [k, v] : s.items()) {
    bool ok = false;
    for (const char* n : known) ok = ok || k == n;
    if (!ok)
      throw FieldError("unknown key \"" + k +
                       "\" in a state (known: name, duration, loop, pingPong, ease, scale, "
                       "position, rotation, alpha)");
  }
  AnimState st;
  st.name = s["name"].get<std::string>();
  if (s.contains("duration")) readField(s["duration"], st.duration, ctx);
  if (s.contains("loop")) readField(s["loop"], st.loop, ctx);
  if (s.contains("pingPong")) readField(s["pingPong"], st.pingPong, ctx);
  if (s.contains("ease")) st.ease = readEase(s["ease"]);
  st.scale = readPair<Vec2>(s, "scale", ctx);
  st.position = readPair<Vec2>(s, "position", ctx);
  st.rotation = readPair<float>(s, "rotation", ctx);
  st.alpha = readPair<float>(s, "alpha", ctx);
  return st;
}

}  // namespace

INK_COMPONENT(Animator, "Animator") {
  t.custom("states", [](Animator& a, const json& j, FieldContext& ctx) {
    if (!j.is_array()) throw FieldError("expected a list of states");
    a.states.clear();
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        a.states.push_back(readState(j[i], ctx));
      } catch (const FieldError& e) {
        throw FieldError("item " + std::to_string(i) + ": " + e.what());
      }
    }
  });
  t.field("defaultState", &Animator::defaultState);
  t.field("speed", &Animator::speed);
  t.field("unscaledTime", &Animator::unscaledTime);
  t.op("Stop", &Animator::stop);
}

}  // namespace ink
