#include "platform/io/pointer_script.h"

#include <cmath>

#include "platform/base/json_read.h"
#include "platform/core/engine.h"

namespace ink {

nlohmann::json PointerScript::toJson() const {
  nlohmann::json strokesJson = nlohmann::json::array();
  for (auto& s : strokes) {
    nlohmann::json pts = nlohmann::json::array();
    for (auto& p : s) {
      // Milliseconds and hundredths of a unit are plenty, and keep files readable.
      auto round = [](double v, double q) { return std::round(v * q) / q; };
      pts.push_back({round(p.t, 1000), round(p.world.x, 1000), round(p.world.y, 1000)});
    }
    strokesJson.push_back(std::move(pts));
  }
  return {{"strokes", strokesJson}};
}

bool PointerScript::fromJson(const nlohmann::json& v, PointerScript& out, std::string* error) {
  auto fail = [&](const std::string& path, const std::string& what) {
    if (error) *error = path + ": " + what;
    return false;
  };
  if (!v.is_object() || !v.contains("strokes") || !v["strokes"].is_array())
    return fail("", "expected {\"strokes\": [[[t, x, y], ...], ...]}");
  PointerScript s;
  double lastT = 0;
  for (size_t i = 0; i < v["strokes"].size(); ++i) {
    const auto& st = v["strokes"][i];
    std::string sp = "/strokes/" + std::to_string(i);
    if (!st.is_array() || st.empty()) return fail(sp, "expected a non-empty list of [t, x, y]");
    std::vector<PointerPoint> pts;
    for (size_t k = 0; k < st.size(); ++k) {
      const auto& p = st[k];
      std::string pp = sp + "/" + std::to_string(k);
      if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() ||
          !p[2].is_number())
        return fail(pp, "expected [t, x, y] numbers");
      double t = p[0].get<double>();
      if (!(t >= 0 && t <= kMaxSeconds))
        return fail(pp + "/0", "expected a time from 0 to 3600 seconds, got " + p[0].dump());
      if (t < lastT) return fail(pp, "times must not go backwards");
      lastT = t;
      for (size_t c = 1; c <= 2; ++c)
        if (!(std::fabs(p[c].get<double>()) <= kMaxCoordinate))
          return fail(pp + "/" + std::to_string(c),
                      "expected a coordinate from -100000 to 100000, got " + p[c].dump());
      pts.push_back({t, {p[1].get<float>(), p[2].get<float>()}});
    }
    s.strokes.push_back(std::move(pts));
  }
  out = std::move(s);
  return true;
}

bool PointerScript::fromText(std::string_view text, PointerScript& out, std::string* error) {
  nlohmann::json doc;
  JsonReadOptions options;
  options.comments = true;
  if (!readJson(text, doc, error, options)) return false;
  // A level file works too: its reference solution is the script.
  if (doc.is_object() && doc.contains("meta") && doc["meta"].is_object() &&
      doc["meta"].contains("solution")) {
    if (!fromJson(doc["meta"]["solution"], out, error)) {
      if (error) *error = "/meta/solution" + *error;
      return false;
    }
    return true;
  }
  return fromJson(doc, out, error);
}

double PointerScript::duration() const {
  return strokes.empty() || strokes.back().empty() ? 0 : strokes.back().back().t;
}

PointerPlayer::PointerPlayer(const PointerScript& script, double startClock) : start_(startClock) {
  for (auto& stroke : script.strokes) {
    if (stroke.empty()) continue;
    events_.push_back({stroke.front().t, Kind::Down, stroke.front().world});
    for (size_t i = 1; i + 1 < stroke.size(); ++i)
      events_.push_back({stroke[i].t, Kind::Move, stroke[i].world});
    events_.push_back({stroke.back().t, Kind::Up, stroke.back().world});
  }
}

void PointerPlayer::feed(Engine& engine, double nextFrameTime) {
  const double now = engine.time().clock + nextFrameTime - start_ + 1e-9;
  Input& in = engine.input();
  // Moves due together collapse into the frame; a press or a release ends the frame's share,
  // so a press and its release (a tap) never land in the same frame.
  while (next_ < events_.size() && events_[next_].t <= now) {
    const Event& e = events_[next_++];
    Vec2 screen = engine.worldToScreen(e.world);
    switch (e.kind) {
      case Kind::Down:
        in.mouseDown(screen);
        return;
      case Kind::Move:
        in.mouseMove(screen);
        break;
      case Kind::Up:
        in.mouseMove(screen);
        in.mouseUp(screen);
        return;
    }
  }
}

void PointerRecorder::capture(Engine& engine) {
  const Input& in = engine.input();
  double t = engine.time().clock - start_;
  Vec2 w = engine.screenToWorld(in.pointerPosition());
  if (in.pointerPressed() && !down_) {
    script_.strokes.push_back({{t, w}});
    down_ = true;
    if (!in.pointerReleased()) return;
  }
  if (!down_) return;
  auto& s = script_.strokes.back();
  if (in.pointerReleased()) {
    s.push_back({t, w});
    down_ = false;
  } else if (in.pointerHeld() && !(s.back().world == w)) {
    s.push_back({t, w});
  }
}

}  // namespace ink
