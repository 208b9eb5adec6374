#include "platform/render/line_renderer.h"

#include <algorithm>
#include <cassert>

namespace ink {

namespace {

constexpr float kMiterLimit = 2.5f;  // longest miter, in half widths, before a bevel

Vec2 perp(Vec2 d) { return {-d.y, d.x}; }

void appendCap(std::vector<Vertex>& v, std::vector<int>& idx, Vec2 centre, Vec2 from, float hw,
               Color c, int segments, int first, int last) {
  // Half a disc from `from` (the left offset) round to its opposite, through the outside.
  int centreIdx = int(v.size());
  v.push_back(Vertex::at(centre, c));
  int prev = first;
  float a0 = std::atan2(from.y, from.x);
  for (int k = 1; k < segments; ++k) {
    float a = a0 + kPi * float(k) / float(segments);
    int cur = int(v.size());
    v.push_back(Vertex::at(centre + Vec2{std::cos(a), std::sin(a)} * hw, c));
    idx.insert(idx.end(), {centreIdx, prev, cur});
    prev = cur;
  }
  idx.insert(idx.end(), {centreIdx, prev, last});
}

void appendDot(std::vector<Vertex>& v, std::vector<int>& idx, Vec2 centre, float r, Color c,
               int segments) {
  int n = std::max(6, segments * 2);
  int base = int(v.size());
  v.push_back(Vertex::at(centre, c));
  for (int i = 0; i < n; ++i) {
    float a = 2 * kPi * float(i) / float(n);
    v.push_back(Vertex::at(centre + Vec2{std::cos(a), std::sin(a)} * r, c));
  }
  for (int i = 0; i < n; ++i) idx.insert(idx.end(), {base, base + 1 + i, base + 1 + (i + 1) % n});
}

void buildStripCapped(std::span<const Vec2> pts, std::span<const float> widths,
                      std::span<const Color> colors, int capSegs, bool capStart, bool capEnd,
                      std::vector<Vertex>& v, std::vector<int>& idx) {
  // Drop points that repeat their predecessor: they have no direction.
  std::vector<int> use;
  use.reserve(pts.size());
  for (int i = 0; i < int(pts.size()); ++i)
    if (use.empty() || (pts[i] - pts[use.back()]).lengthSquared() > 1e-12f) use.push_back(i);
  if (use.empty()) return;
  if (use.size() == 1) {
    int i = use[0];
    if (capStart || capEnd) appendDot(v, idx, pts[i], widths[i] * 0.5f, colors[i], capSegs);
    return;
  }
  size_t n = use.size();
  // Per point: left and right corners; a bevel gives the outer side two.
  std::vector<int> L0(n), L1(n), R0(n), R1(n);
  for (size_t k = 0; k < n; ++k) {
    int i = use[k];
    Vec2 p = pts[i];
    float hw = widths[i] * 0.5f;
    Color c = colors[i];
    if (k == 0 || k == n - 1) {
      Vec2 d = k == 0 ? (pts[use[1]] - p).normalized() : (p - pts[use[n - 2]]).normalized();
      Vec2 nrm = perp(d) * hw;
      L0[k] = L1[k] = int(v.size());
      v.push_back(Vertex::at(p + nrm, c));
      R0[k] = R1[k] = int(v.size());
      v.push_back(Vertex::at(p - nrm, c));
      continue;
    }
    Vec2 d0 = (p - pts[use[k - 1]]).normalized(), d1 = (pts[use[k + 1]] - p).normalized();
    Vec2 n0 = perp(d0), n1 = perp(d1);
    Vec2 sum = n0 + n1;
    float sl = sum.length();
    Vec2 m = sl > 1e-4f ? sum / sl : n0;
    float cosHalf = dot(m, n0);
    float miter = cosHalf > 1e-4f ? 1.f / cosHalf : 1e9f;
    if (miter <= kMiterLimit) {
      L0[k] = L1[k] = int(v.size());
      v.push_back(Vertex::at(p + m * (hw * miter), c));
      R0[k] = R1[k] = int(v.size());
      v.push_back(Vertex::at(p - m * (hw * miter), c));
      continue;
    }
    // Sharp turn: bevel the outer side, clamp the inner miter.
    bool leftTurn = cross(d0, d1) > 0;  // the outer side is then the right
    Vec2 inner = m * (hw * kMiterLimit);
    if (leftTurn) {
      L0[k] = L1[k] = int(v.size());
      v.push_back(Vertex::at(p + inner, c));
      R0[k] = int(v.size());
      v.push_back(Vertex::at(p - n0 * hw, c));
      R1[k] = int(v.size());
      v.push_back(Vertex::at(p - n1 * hw, c));
      idx.insert(idx.end(), {L0[k], R0[k], R1[k]});
    } else {
      R0[k] = R1[k] = int(v.size());
      v.push_back(Vertex::at(p - inner, c));
      L0[k] = int(v.size());
      v.push_back(Vertex::at(p + n0 * hw, c));
      L1[k] = int(v.size());
      v.push_back(Vertex::at(p + n1 * hw, c));
      idx.insert(idx.end(), {R0[k], L1[k], L0[k]});
    }
  }
  for (size_t k = 0; k + 1 < n; ++k)
    idx.insert(idx.end(), {L1[k], R1[k], R0[k + 1], L1[k], R0[k + 1], L0[k + 1]});
  if (capStart) {
    int i = use[0];
    Vec2 d = (pts[use[1]] - pts[i]).normalized();
    appendCap(v, idx, pts[i], perp(d), widths[i] * 0.5f, colors[i], capSegs, L0[0], R0[0]);
  }
  if (capEnd) {
    int i = use[n - 1];
    Vec2 d = (pts[i] - pts[use[n - 2]]).normalized();
    appendCap(v, idx, pts[i], -perp(d), widths[i] * 0.5f, colors[i], capSegs, R1[n - 1], L1[n - 1]);
  }
}

// The piece of a polyline between arc lengths s0 and s1 (cumulative lengths in `cum`), with
// widths and colours interpolated at the cut ends.
void slice(std::span<const Vec2> pts, std::span<const float> cum, std::span<const float> w,
           std::span<const Color> c, float s0, float s1, std::vector<Vec2>& op,
           std::vector<float>& ow, std::vector<Color>& oc) {
  op.clear();
  ow.clear();
  oc.clear();
  auto at = [&](float s) {
    size_t j = std::upper_bound(cum.begin(), cum.end(), s) - cum.begin();
    j = std::clamp<size_t>(j, 1, pts.size() - 1);
    float seg = cum[j] - cum[j - 1];
    float f = seg > 0 ? clamp01((s - cum[j - 1]) / seg) : 0;
    op.push_back(pts[j - 1] + (pts[j] - pts[j - 1]) * f);
    ow.push_back(lerp(w[j - 1], w[j], f));
    oc.push_back(lerp(c[j - 1], c[j], f));
  };
  at(s0);
  for (size_t i = 0; i < pts.size(); ++i)
    if (cum[i] > s0 && cum[i] < s1) {
      op.push_back(pts[i]);
      ow.push_back(w[i]);
      oc.push_back(c[i]);
    }
  at(s1);
}

}  // namespace

void buildStrip(std::span<const Vec2> points, std::span<const float> widths,
                std::span<const Color> colors, int capVertices, std::vector<Vertex>& verts,
                std::vector<int>& idx) {
  assert(widths.size() == points.size() && colors.size() == points.size());
  buildStripCapped(points, widths, colors, std::max(2, capVertices), true, true, verts, idx);
}

// ------------------------------------------------------------------ component

void LineRenderer::setPositionCount(int n) {
  positions.resize(size_t(std::max(0, n)));
  dirty_ = true;
}

Vec3 LineRenderer::getPosition(int i) const {
  return i >= 0 && i < int(positions.size()) ? positions[size_t(i)] : Vec3{};
}

void LineRenderer::setPosition(int i, Vec3 p) {
  if (i < 0 || i >= int(positions.size())) return;
  positions[size_t(i)] = p;
  dirty_ = true;
}

void LineRenderer::setPositions(std::vector<Vec3> points) {
  positions = std::move(points);
  dirty_ = true;
}

void LineRenderer::addPosition(Vec3 p) {
  positions.push_back(p);
  dirty_ = true;
}

void LineRenderer::setWidth(float start, float end) {
  startWidth = start;
  endWidth = end;
  dirty_ = true;
}

void LineRenderer::setColorGradient(Gradient g) {
  colorGradient = std::move(g);
  dirty_ = true;
}

void LineRenderer::setPattern(LinePattern p, Color color, float length) {
  pattern = p;
  patternColor = color;
  patternLength = length;
  dirty_ = true;
}

float LineRenderer::length() const {
  float total = 0;
  for (size_t i = 1; i < positions.size(); ++i)
    total += distance(positions[i - 1].xy(), positions[i].xy());
  return total;
}

const std::vector<Vertex>& LineRenderer::localVertices() {
  if (dirty_) rebuild();
  return verts_;
}

const std::vector<int>& LineRenderer::localIndices() {
  if (dirty_) rebuild();
  return idx_;
}

void LineRenderer::rebuild() {
  dirty_ = false;
  verts_.clear();
  idx_.clear();
  size_t n = positions.size();
  if (n == 0) return;
  std::vector<Vec2> pts(n);
  std::vector<float> cum(n, 0.f), ws(n);
  std::vector<Color> cs(n);
  for (size_t i = 0; i < n; ++i) {
    pts[i] = positions[i].xy();
    if (i) cum[i] = cum[i - 1] + distance(pts[i - 1], pts[i]);
  }
  float total = cum.back();
  for (size_t i = 0; i < n; ++i) {
    float t = total > 0 ? cum[i] / total : 0;
    ws[i] = widthAt(t);
    cs[i] = colorGradient.evaluate(t);
  }
  int caps = std::max(2, capVertices);
  float w = std::max(1e-4f, std::max(startWidth, endWidth));
  float period = std::max(0.05f, patternLength) * w;

  switch (pattern) {
    case LinePattern::Solid:
      buildStripCapped(pts, ws, cs, caps, true, true, verts_, idx_);
      break;
    case LinePattern::Outlined: {
      std::vector<Color> rim(n, patternColor);
      buildStripCapped(pts, ws, rim, caps, true, true, verts_, idx_);
      std::vector<float> core(n);
      for (size_t i = 0; i < n; ++i) core[i] = ws[i] * 0.5f;
      buildStripCapped(pts, core, cs, caps, true, true, verts_, idx_);
      break;
    }
    case LinePattern::Dashed:
    case LinePattern::Striped: {
      if (total <= 0) {
        buildStripCapped(pts, ws, cs, caps, true, true, verts_, idx_);
        break;
      }
      std::vector<Vec2> sp;
      std::vector<float> sw;
      std::vector<Color> sc;
      int band = 0;
      for (float s = 0; s < total; s += period, ++band) {
        float e = std::min(total, s + period);
        bool on = band % 2 == 0;
        if (pattern == LinePattern::Dashed && !on) continue;
        slice(pts, cum, ws, cs, s, e, sp, sw, sc);
        if (pattern == LinePattern::Striped && !on) sc.assign(sc.size(), patternColor);
        bool dashed = pattern == LinePattern::Dashed;
        buildStripCapped(sp, sw, sc, caps, dashed || s == 0, dashed || e >= total, verts_, idx_);
      }
      break;
    }
    case LinePattern::Dotted: {
      std::vector<Vec2> sp;
      std::vector<float> sw;
      std::vector<Color> sc;
      for (float s = 0; s <= total + 1e-6f; s += period) {
        slice(pts, cum, ws, cs, s, s, sp, sw, sc);
        appendDot(verts_, idx_, sp[0], sw[0] * 0.5f, sc[0], caps);
        if (total <= 0) break;
      }
      break;
    }
  }
}

void LineRenderer::draw(Canvas& canvas) {
  if (dirty_) rebuild();
  if (!verts_.empty()) canvas.triangles(verts_, idx_);
}

// ------------------------------------------------------------------ data

template <>
struct FieldTraits<LinePattern> {
  static const char* name() {
    return "\"solid\", \"dashed\", \"dotted\", \"striped\" or \"outlined\"";
  }
  static void read(const json& j, LinePattern& out, FieldContext&) {
    static const std::pair<const char*, LinePattern> names[] = {
        {"solid", LinePattern::Solid},
        {"dashed", LinePattern::Dashed},
        {"dotted", LinePattern::Dotted},
        {"striped", LinePattern::Striped},
        {"outlined", LinePattern::Outlined}};
    readEnumField(j, out, names, name());
  }
};

INK_COMPONENT(LineRenderer, "LineRenderer") {
  t.custom("positions", [](LineRenderer& l, const json& j, FieldContext& ctx) {
    std::vector<Vec3> p;
    readField(j, p, ctx);
    l.setPositions(std::move(p));
  });
  t.custom("startWidth", [](LineRenderer& l, const json& j, FieldContext& ctx) {
    readField(j, l.startWidth, ctx);
    l.markDirty();
  });
  t.custom("endWidth", [](LineRenderer& l, const json& j, FieldContext& ctx) {
    readField(j, l.endWidth, ctx);
    l.markDirty();
  });
  t.custom("width", [](LineRenderer& l, const json& j, FieldContext& ctx) {
    float w = 0;
    readField(j, w, ctx);
    l.setWidth(w, w);
  });
  t.custom("colorGradient", [](LineRenderer& l, const json& j, FieldContext& ctx) {
    Gradient g;
    readField(j, g, ctx);
    l.setColorGradient(std::move(g));
  });
  t.custom("pattern", [](LineRenderer& l, const json& j, FieldContext& ctx) {
    readField(j, l.pattern, ctx);
    l.markDirty();
  });
  t.custom("patternColor", [](LineRenderer& l, const json& j, FieldContext& ctx) {
    readField(j, l.patternColor, ctx);
    l.markDirty();
  });
  t.custom("patternLength", [](LineRenderer& l, const json& j, FieldContext& ctx) {
    readField(j, l.patternLength, ctx);
    l.markDirty();
  });
  t.field("capVertices", &LineRenderer::capVertices);
  t.field("sortingOrder", &LineRenderer::sortingOrder);
}

}  // namespace ink
