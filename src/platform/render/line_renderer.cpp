#include "platform/render/line_renderer.h"

#include <algorithm>
#include <cassert>
#include <functional>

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

}  // namespace

void buildStrip(std::span<const Vec2> points, std::span<const float> widths,
                std::span<const Color> colors, int capVertices, std::vector<Vertex>& verts,
                std::vector<int>& idx) {
  assert(widths.size() == points.size() && colors.size() == points.size());
  buildStripCapped(points, widths, colors, std::max(2, capVertices), true, true, verts, idx);
}

// ------------------------------------------------------------------ growing strips

namespace {

uint8_t u8(float v) { return uint8_t(clamp01(v) * 255.f + 0.5f); }

// A mitered strip with round caps that grows at its end. Its points are committed (final) but
// for the last, which may be a moving end. The corners of every committed point whose next point
// is committed too, the segments between them and the start cap are made once and kept; the
// rest (the tail: at most two corners, two segments and the end cap) is made again by update().
// Vertices carry an arc length for the gradient (vs), or -1 for the fixed colour.
class Strip {
 public:
  std::vector<Vertex> v;
  std::vector<int> idx;
  std::vector<float> vs;

  void reset(int capSegments, bool capStart, bool capEnd, bool fixed, Color colour) {
    v.clear(), idx.clear(), vs.clear(), pts_.clear();
    L0_.clear(), L1_.clear(), R0_.clear(), R1_.clear();
    hasEnd_ = false, stable_ = 0, markV_ = markI_ = 0;
    caps_ = std::max(2, capSegments), capStart_ = capStart, capEnd_ = capEnd, fixed_ = fixed;
    proto_ = Vertex::at({}, colour);
  }
  // Points on the one before add nothing: they have no direction.
  void commit(Vec2 p, float s, float hw) {
    if (!pts_.empty() && (p - pts_.back().p).lengthSquared() <= 1e-12f) return;
    pts_.push_back({p, s, hw});
  }
  void setEnd(Vec2 p, float s, float hw) {
    if (hasEnd_) pts_.pop_back();
    hasEnd_ = false;
    if (!pts_.empty() && (p - pts_.back().p).lengthSquared() <= 1e-12f) return;
    pts_.push_back({p, s, hw});
    hasEnd_ = true;
  }
  void commitEnd() { hasEnd_ = false; }
  size_t points() const { return pts_.size(); }

  void update() {
    v.resize(markV_), vs.resize(markV_), idx.resize(markI_);
    L0_.resize(size_t(stable_)), L1_.resize(size_t(stable_));
    R0_.resize(size_t(stable_)), R1_.resize(size_t(stable_));
    int n = int(pts_.size());
    if (n == 0) return;
    if (n == 1) {
      if (capStart_ || capEnd_) disc(pts_[0]);
      return;
    }
    int committed = n - (hasEnd_ ? 1 : 0);
    for (; stable_ <= committed - 2; ++stable_) {
      piece(stable_);
      markV_ = v.size(), markI_ = idx.size();
    }
    for (int k = stable_; k < n; ++k) piece(k);
    if (capEnd_) {
      const Pt& e = pts_[size_t(n - 1)];
      Vec2 d = (e.p - pts_[size_t(n - 2)].p).normalized();
      cap(e, -perp(d), R1_[size_t(n - 1)], L1_[size_t(n - 1)]);
    }
  }

 private:
  struct Pt {
    Vec2 p;
    float s, hw;
  };

  int vert(Vec2 p, float s) {
    v.push_back(proto_);
    v.back().pos = p;
    vs.push_back(fixed_ ? -1.f : s);
    return int(v.size()) - 1;
  }
  void tri(int a, int b, int c) { idx.insert(idx.end(), {a, b, c}); }

  void piece(int k) {
    corners(k);
    if (k > 0) {
      size_t j = size_t(k);
      tri(L1_[j - 1], R1_[j - 1], R0_[j]);
      tri(L1_[j - 1], R0_[j], L0_[j]);
    }
    if (k == 0 && capStart_) {
      Vec2 d = (pts_[1].p - pts_[0].p).normalized();
      cap(pts_[0], perp(d), L0_[0], R0_[0]);
    }
  }

  // Left and right corners of point k; a bevel gives the outer side two.
  void corners(int k) {
    int n = int(pts_.size());
    const Pt& q = pts_[size_t(k)];
    auto push = [&](int l0, int l1, int r0, int r1) {
      L0_.push_back(l0), L1_.push_back(l1), R0_.push_back(r0), R1_.push_back(r1);
    };
    if (k == 0 || k == n - 1) {
      Vec2 d = k == 0 ? (pts_[1].p - q.p).normalized() : (q.p - pts_[size_t(n - 2)].p).normalized();
      Vec2 nrm = perp(d) * q.hw;
      int l = vert(q.p + nrm, q.s), r = vert(q.p - nrm, q.s);
      return push(l, l, r, r);
    }
    Vec2 d0 = (q.p - pts_[size_t(k - 1)].p).normalized();
    Vec2 d1 = (pts_[size_t(k + 1)].p - q.p).normalized();
    Vec2 n0 = perp(d0), n1 = perp(d1);
    Vec2 sum = n0 + n1;
    float sl = sum.length();
    Vec2 m = sl > 1e-4f ? sum / sl : n0;
    float cosHalf = dot(m, n0);
    float miter = cosHalf > 1e-4f ? 1.f / cosHalf : 1e9f;
    if (miter <= kMiterLimit) {
      int l = vert(q.p + m * (q.hw * miter), q.s), r = vert(q.p - m * (q.hw * miter), q.s);
      return push(l, l, r, r);
    }
    // Sharp turn: bevel the outer side, clamp the inner miter.
    Vec2 inner = m * (q.hw * kMiterLimit);
    if (cross(d0, d1) > 0) {  // a left turn: the outer side is the right
      int l = vert(q.p + inner, q.s);
      int r0 = vert(q.p - n0 * q.hw, q.s), r1 = vert(q.p - n1 * q.hw, q.s);
      tri(l, r0, r1);
      return push(l, l, r0, r1);
    }
    int r = vert(q.p - inner, q.s);
    int l0 = vert(q.p + n0 * q.hw, q.s), l1 = vert(q.p + n1 * q.hw, q.s);
    tri(r, l1, l0);
    push(l0, l1, r, r);
  }

  // Half a disc from `from` (a unit offset to the left) round to its opposite, outwards. It is
  // fanned from its first corner, not from its centre: a centre vertex would sit in the middle
  // of the strip's end edge, and the rasteriser can leave pixels open along such a seam.
  void cap(const Pt& q, Vec2 from, int first, int last) {
    int prev = -1;
    float a0 = std::atan2(from.y, from.x);
    for (int k = 1; k < caps_; ++k) {
      float a = a0 + kPi * float(k) / float(caps_);
      int cur = vert(q.p + Vec2{std::cos(a), std::sin(a)} * q.hw, q.s);
      if (prev >= 0) tri(first, prev, cur);
      prev = cur;
    }
    tri(first, prev, last);
  }

  void disc(const Pt& q) {
    int n = std::max(6, caps_ * 2);
    int centre = vert(q.p, q.s);
    for (int i = 0; i < n; ++i) {
      float a = 2 * kPi * float(i) / float(n);
      vert(q.p + Vec2{std::cos(a), std::sin(a)} * q.hw, q.s);
    }
    for (int i = 0; i < n; ++i) tri(centre, centre + 1 + i, centre + 1 + (i + 1) % n);
  }

  std::vector<Pt> pts_;
  bool hasEnd_ = false;
  int stable_ = 0;  // points whose corners (and the segment before them) are kept
  size_t markV_ = 0, markI_ = 0;
  std::vector<int> L0_, L1_, R0_, R1_;
  int caps_ = 8;
  bool capStart_ = true, capEnd_ = true, fixed_ = false;
  Vertex proto_;
};

// Drops positions that lie within `tol` of the straight piece through their neighbours, one
// position at a time (the sleeve method: the directions from the piece's start that pass within
// `tol` of every position since narrow to a wedge; a position outside it, behind the farthest one
// or past `maxLen` ends the piece). The strip's polyline is the pieces' ends; the last one moves.
struct Simplifier {
  float tol = 0, maxLen = 0;
  bool started = false, pending = false;
  Vec2 anchor, end;
  float anchorS = 0, far = 0;
  bool full = false;  // every direction is still allowed (all positions within tol of the anchor)
  float lo = 0, hi = 0;

  template <class Sink>
  void add(Vec2 q, Sink& sink) {
    if (!started) {
      started = true;
      anchor = q;
      sink.commit(q, 0);
      return;
    }
    float len = distance(q, anchor);
    if (!pending) {
      if (len <= 1e-6f) return;
      start(q, len);
      sink.setEnd(q, anchorS + len);
      return;
    }
    if ((q - end).lengthSquared() <= 1e-12f) return;
    if (len <= maxLen && len + 1e-6f >= far && (full || within(angleOf(q)))) {
      narrow(q, len);
      end = q;
      far = len;
      sink.setEnd(q, anchorS + len);
      return;
    }
    // The piece ends where it got to; q begins the next one.
    anchorS += distance(end, anchor);
    anchor = end;
    sink.commitEnd();
    len = distance(q, anchor);
    start(q, len);
    sink.setEnd(q, anchorS + len);
  }

 private:
  float angleOf(Vec2 q) const {
    Vec2 d = q - anchor;
    float a = std::atan2(d.y, d.x);
    if (!full) {
      float mid = 0.5f * (lo + hi);
      while (a - mid > kPi) a -= 2 * kPi;
      while (a - mid < -kPi) a += 2 * kPi;
    }
    return a;
  }
  bool within(float a) const { return a >= lo && a <= hi; }
  void start(Vec2 q, float len) {
    pending = true;
    end = q;
    far = len;
    full = true;
    narrow(q, len);
  }
  void narrow(Vec2 q, float len) {
    if (len <= tol) return;  // every direction passes within tol of it
    float a = angleOf(q), half = std::asin(tol / len);
    if (full) {
      lo = a - half, hi = a + half;
      full = false;
    } else {
      lo = std::max(lo, a - half), hi = std::min(hi, a + half);
    }
  }
};

bool constantGradient(const Gradient& g) {
  for (const auto& k : g.keys)
    if (!(k.color == g.keys.front().color)) return false;
  return true;
}

// The gradient cut into bands of one colour each, no band spanning more than one step of an
// 8-bit channel: band j runs from edges[j - 1] to edges[j] (the first and last are open).
struct Bands {
  std::vector<float> edges;
  std::vector<Vertex> colour;  // per band: the colour at its middle (position unused)
  std::vector<float> keys;     // where the gradient's keys are: the shading is straight between

  void build(const Gradient& g) {
    edges.clear(), colour.clear(), keys.clear();
    for (const auto& k : g.keys) keys.push_back(k.t);
    if (g.keys.empty()) {
      colour.push_back(Vertex::at({}, Color{}));
      return;
    }
    edges.push_back(g.keys.front().t);
    for (size_t i = 1; i < g.keys.size(); ++i) {
      const Gradient::Key &a = g.keys[i - 1], &b = g.keys[i];
      if (b.t <= a.t) continue;
      float steps = 255 * std::max({std::abs(b.color.r - a.color.r), std::abs(b.color.g - a.color.g),
                                    std::abs(b.color.b - a.color.b), std::abs(b.color.a - a.color.a)});
      int n = std::max(1, int(std::ceil(steps)));
      for (int k = 1; k <= n; ++k) edges.push_back(a.t + (b.t - a.t) * float(k) / float(n));
    }
    colour.push_back(Vertex::at({}, g.keys.front().color));
    for (size_t j = 1; j < edges.size(); ++j)
      colour.push_back(Vertex::at({}, g.evaluate(0.5f * (edges[j - 1] + edges[j]))));
    colour.push_back(Vertex::at({}, g.keys.back().color));
  }
  int of(float t) const { return slot(edges, t); }
  float lo(int j) const { return bound(edges, j - 1, -1e30f); }
  float hi(int j) const { return bound(edges, j, 1e30f); }
  int keyOf(float t) const { return slot(keys, t); }
  float keyLo(int j) const { return bound(keys, j - 1, -1e30f); }
  float keyHi(int j) const { return bound(keys, j, 1e30f); }

 private:
  static int slot(const std::vector<float>& at, float t) {
    return int(std::upper_bound(at.begin(), at.end(), t) - at.begin());
  }
  static float bound(const std::vector<float>& at, int j, float beyond) {
    return j < 0 || j >= int(at.size()) ? beyond : at[size_t(j)];
  }
};

// Appends triangles `idx` of `v` (arc lengths `vs`, -1: a fixed colour) to the drawn picture
// so that the software rasteriser mostly gets triangles of one colour, which it fills many
// times faster than ones it must shade pixel by pixel; at 8 bits a channel the shading steps
// in the same places anyway. A triangle within one band of the gradient takes the band's
// colour; one across bands is cut along them where its pixels (`pixelsPerLength`: pixels it
// covers per unit of arc length) pay for the extra triangles, and is shaded otherwise (cut
// only at the gradient's keys, between which the shading is straight). The two triangles of a
// segment span the same arc lengths, so they make the same choice and their shared edge is
// cut at the same points.
//
// Triangles of one colour get corners of their own: SDL's software renderer takes two
// neighbours of one colour that make an upright rectangle for a rectangle, which it blends
// pixel by pixel, several times slower than the opaque triangles.
void appendBanded(const std::vector<Vertex>& v, const std::vector<float>& vs,
                  const std::vector<int>& idx, float total, const Gradient& gradient,
                  const Bands& bands, float pixelsPerLength, std::vector<int>& shaded, std::vector<Vertex>& outV,
                  std::vector<int>& outI) {
  constexpr float kPixelsPerCut = 64;  // below this a cut costs more than the shading it saves
  const float scale = total > 0 ? 1 / total : 0;
  shaded.assign(v.size(), -1);
  auto put = [&](Vec2 p, const Vertex& c) {
    outV.push_back(c);
    outV.back().pos = p;
    return int(outV.size()) - 1;
  };
  auto keep = [&](int i) {  // a corner with its own colour, shared
    int& at = shaded[size_t(i)];
    if (at < 0) at = put(v[size_t(i)].pos, v[size_t(i)]);
    return at;
  };
  for (size_t k = 0; k + 3 <= idx.size(); k += 3) {
    // A segment's two triangles (a, b, c) and (a, c, d) go as one convex quad: cut whole, it
    // makes fewer pieces.
    int poly[4] = {idx[k], idx[k + 1], idx[k + 2], -1};
    int corners = 3;
    if (k + 6 <= idx.size() && idx[k + 3] == poly[0] && idx[k + 4] == poly[2]) {
      const int quad[4] = {poly[0], poly[1], poly[2], idx[k + 5]};
      int turns = 0;
      for (int q = 0; q < 4; ++q) {
        Vec2 a = v[size_t(quad[q])].pos, b = v[size_t(quad[(q + 1) % 4])].pos,
             c = v[size_t(quad[(q + 2) % 4])].pos;
        float z = cross(b - a, c - b);
        turns += z > 0 ? 1 : z < 0 ? -1 : 0;
      }
      if (turns == 4 || turns == -4) {
        poly[3] = quad[3];
        corners = 4;
        k += 3;
      }
    }
    auto fanOf = [&](auto&& corner) {
      int first = corner(poly[0]), prev = corner(poly[1]);
      for (int q = 2; q < corners; ++q) {
        int cur = corner(poly[q]);
        outI.insert(outI.end(), {first, prev, cur});
        prev = cur;
      }
    };
    // One colour: every triangle its own corners (see above).
    auto fanIn = [&](const Vertex& c) {
      for (int q = 1; q + 1 < corners; ++q)
        for (int i : {poly[0], poly[q], poly[q + 1]}) outI.push_back(put(v[size_t(i)].pos, c));
    };
    if (vs[size_t(poly[0])] < 0) {
      fanIn(v[size_t(poly[0])]);
      continue;
    }
    float t[4] = {};
    float t0 = 1e30f, t1 = -1e30f;
    for (int q = 0; q < corners; ++q) {
      t[q] = vs[size_t(poly[q])] * scale;
      t0 = std::min(t0, t[q]), t1 = std::max(t1, t[q]);
    }
    int j0 = bands.of(t0), j1 = bands.of(t1);
    if (j0 == j1) {
      fanIn(bands.colour[size_t(j0)]);
      continue;
    }
    // The part of the piece where lo <= t <= hi, `paint(position, t)` giving the colours: its
    // corners inside, then where each edge crosses the limits, in order along the edge. A
    // crossing is computed from the edge's ends taken lowest t first, so a piece on the other
    // side of a shared edge finds the very same point and no pixel falls between them.
    auto slice = [&](float lo, float hi, auto&& paint) {
      Vec2 out[12];
      float outT[12];
      int n = 0;
      for (int e = 0; e < corners; ++e) {
        int a = e, b = (e + 1) % corners;
        if (t[a] >= lo && t[a] <= hi) out[n] = v[size_t(poly[a])].pos, outT[n++] = t[a];
        int u = a, w = b;
        if (t[w] < t[u] || (t[w] == t[u] && poly[w] < poly[u])) std::swap(u, w);
        float tu = t[u], tw = t[w];
        Vec2 pu = v[size_t(poly[u])].pos, pw = v[size_t(poly[w])].pos;
        auto at = [&](float level) {
          out[n] = pu + (pw - pu) * ((level - tu) / (tw - tu));
          outT[n++] = level;
        };
        bool cutLo = lo > tu && lo < tw, cutHi = hi > tu && hi < tw;
        if (t[b] > t[a]) {
          if (cutLo) at(lo);
          if (cutHi) at(hi);
        } else {
          if (cutHi) at(hi);
          if (cutLo) at(lo);
        }
      }
      for (int q = 1; q + 1 < n; ++q)
        for (int i : {0, q, q + 1}) outI.push_back(put(out[i], paint(outT[i])));
    };
    if ((t1 - t0) * total * pixelsPerLength < kPixelsPerCut * float(j1 - j0)) {
      int k0 = bands.keyOf(t0), k1 = bands.keyOf(t1);
      if (k0 == k1) {
        fanOf(keep);
        continue;
      }
      auto shade = [&](float at) { return Vertex::at({}, gradient.evaluate(at)); };
      for (int j = k0; j <= k1; ++j) slice(bands.keyLo(j), bands.keyHi(j), shade);
      continue;
    }
    for (int j = j0; j <= j1; ++j) {
      const Vertex& c = bands.colour[size_t(j)];
      slice(bands.lo(j), bands.hi(j), [&](float) { return c; });
    }
  }
}

}  // namespace

struct LineRenderer::Mesh {
  Simplifier simp;
  // The strip's polyline: its points and their arc lengths; the last one moves while it grows.
  std::vector<Vec2> pts;
  std::vector<float> ss;
  bool hasEnd = false;
  bool feedStrips = false;  // the strips take the polyline's points as they come
  float hw = 0.05f;         // half width while it is the same all along
  Strip main, core;         // solid: main; outlined: main is the rim, core the middle
  // Dashed, striped and dotted: bands or dots along the polyline; the first `stableBands` are
  // kept, the rest made again on each update.
  std::vector<Vertex> bv;
  std::vector<int> bi;
  std::vector<float> bs;
  size_t bandMarkV = 0, bandMarkI = 0;
  int stableBands = 0;
  Strip scratch;
  // Outlined, for localVertices: rim then middle in one list.
  std::vector<Vertex> joinedV;
  std::vector<int> joinedI;
  // The picture as drawn when the colour varies: every triangle of one colour.
  Bands bands;
  std::vector<Vertex> drawV;
  std::vector<int> drawI;
  std::vector<int> shaded;
  bool flat = true;
  bool painted = false;  // the vertices' own colours are up to date
  bool pictured = false;  // drawV and drawI are made from the mesh as it is
  float pictureScale = 0;  // pixels per local unit they were made for

  // Simplifier events.
  void commit(Vec2 p, float s) {
    pts.push_back(p), ss.push_back(s);
    if (feedStrips) main.commit(p, s, hw), core.commit(p, s, hw * 0.5f);
  }
  void setEnd(Vec2 p, float s) {
    if (hasEnd) pts.pop_back(), ss.pop_back();
    pts.push_back(p), ss.push_back(s);
    hasEnd = true;
    if (feedStrips) main.setEnd(p, s, hw), core.setEnd(p, s, hw * 0.5f);
  }
  void commitEnd() {
    hasEnd = false;
    if (feedStrips) main.commitEnd(), core.commitEnd();
  }
  float total() const { return ss.empty() ? 0 : ss.back(); }
  // Arc length of the last committed point: bands that end before it are final.
  float settled() const {
    if (ss.empty()) return 0;
    return hasEnd && ss.size() >= 2 ? ss[ss.size() - 2] : ss.back();
  }
};

LineRenderer::LineRenderer() : mesh_(std::make_unique<Mesh>()) {}
LineRenderer::~LineRenderer() = default;

void LineRenderer::changed() {
  dirty_ = true;
  appendOnly_ = false;
}

void LineRenderer::setPositionCount(int n) {
  size_t want = size_t(std::max(0, n));
  if (want < built_) changed();
  positions.resize(want);
  dirty_ = true;
}

Vec3 LineRenderer::getPosition(int i) const {
  return i >= 0 && i < int(positions.size()) ? positions[size_t(i)] : Vec3{};
}

void LineRenderer::setPosition(int i, Vec3 p) {
  if (i < 0 || i >= int(positions.size())) return;
  positions[size_t(i)] = p;
  if (size_t(i) < built_) changed();
  dirty_ = true;
}

void LineRenderer::setPositions(std::vector<Vec3> points) {
  positions = std::move(points);
  changed();
}

void LineRenderer::addPosition(Vec3 p) {
  positions.push_back(p);
  dirty_ = true;
}

void LineRenderer::setWidth(float start, float end) {
  startWidth = start;
  endWidth = end;
  changed();
}

void LineRenderer::setColorGradient(Gradient g) {
  colorGradient = std::move(g);
  changed();
}

void LineRenderer::setPattern(LinePattern p, Color color, float length) {
  pattern = p;
  patternColor = color;
  patternLength = length;
  changed();
}

float LineRenderer::length() const {
  float total = 0;
  for (size_t i = 1; i < positions.size(); ++i)
    total += distance(positions[i - 1].xy(), positions[i].xy());
  return total;
}

void LineRenderer::rebuildMesh() {
  if (!dirty_) return;
  dirty_ = false;
  Mesh& m = *mesh_;
  const bool even = startWidth == endWidth;  // the same width all along: it can grow
  const bool strips = pattern == LinePattern::Solid || pattern == LinePattern::Outlined;
  const int caps = std::max(2, capVertices);
  const float w = std::max(1e-4f, std::max(startWidth, endWidth));
  const size_t n = positions.size();
  if (!(appendOnly_ && even && n >= built_)) {
    m.simp = Simplifier{};
    m.simp.tol = 0.03f * w;
    m.simp.maxLen = 8 * w;
    m.pts.clear(), m.ss.clear();
    m.hasEnd = false;
    m.hw = 0.5f * startWidth;
    m.feedStrips = strips && even;
    bool outlined = pattern == LinePattern::Outlined;
    m.main.reset(caps, true, true, outlined, patternColor);
    m.core.reset(caps, true, true, false, Color{});
    m.bv.clear(), m.bi.clear(), m.bs.clear();
    m.bandMarkV = m.bandMarkI = 0;
    m.stableBands = 0;
    built_ = 0;
  }
  for (size_t i = built_; i < n; ++i) m.simp.add(positions[i].xy(), m);
  built_ = n;
  appendOnly_ = true;
  m.joinedV.clear(), m.joinedI.clear();

  const float total = m.total();
  auto halfWidth = [&](float s) { return 0.5f * widthAt(total > 0 ? s / total : 0); };
  if (strips) {
    if (!even) {
      // Widths follow the length, which each new point changes: made whole each time.
      for (size_t i = 0; i < m.pts.size(); ++i) {
        m.main.commit(m.pts[i], m.ss[i], halfWidth(m.ss[i]));
        m.core.commit(m.pts[i], m.ss[i], 0.5f * halfWidth(m.ss[i]));
      }
    }
    m.main.update();
    if (pattern == LinePattern::Outlined) m.core.update();
  } else {
    updateBands(halfWidth);
  }

  // Colours along the length (which has just changed). One colour all along: every vertex
  // takes it and the mesh is drawn as it is. Otherwise the drawn picture is the mesh cut into
  // bands of one colour; the vertices' own colours are only made when someone reads them.
  m.flat = constantGradient(colorGradient);
  m.painted = false;
  m.pictured = false;
  if (m.flat) paint();
}

void LineRenderer::picture(float pixelScale) {
  Mesh& m = *mesh_;
  // Made again when the mesh changed or the view zoomed (where to cut depends on the pixels).
  if (m.pictured && pixelScale >= m.pictureScale * 0.8f && pixelScale <= m.pictureScale * 1.25f)
    return;
  m.pictured = true;
  m.pictureScale = pixelScale;
  paint();
  m.bands.build(colorGradient);
  m.drawV.clear(), m.drawI.clear();
  const float total = m.total();
  const float perLength = pixelScale * pixelScale * std::max(startWidth, endWidth);
  auto add = [&](const std::vector<Vertex>& v, const std::vector<float>& vs,
                 const std::vector<int>& idx) {
    appendBanded(v, vs, idx, total, colorGradient, m.bands, perLength, m.shaded, m.drawV, m.drawI);
  };
  if (pattern == LinePattern::Solid || pattern == LinePattern::Outlined) {
    add(m.main.v, m.main.vs, m.main.idx);
    if (pattern == LinePattern::Outlined) add(m.core.v, m.core.vs, m.core.idx);
  } else {
    add(m.bv, m.bs, m.bi);
  }
}

void LineRenderer::paint() {
  Mesh& m = *mesh_;
  if (m.painted) return;
  m.painted = true;
  const float total = m.total();
  Color flatColour = colorGradient.evaluate(0);
  auto paintAll = [&](std::vector<Vertex>& v, const std::vector<float>& vs) {
    for (size_t i = 0; i < v.size(); ++i) {
      if (vs[i] < 0) continue;
      Color c = m.flat ? flatColour : colorGradient.evaluate(total > 0 ? vs[i] / total : 0);
      v[i].r = u8(c.r), v[i].g = u8(c.g), v[i].b = u8(c.b), v[i].a = u8(c.a);
    }
  };
  paintAll(m.main.v, m.main.vs);
  paintAll(m.core.v, m.core.vs);
  paintAll(m.bv, m.bs);
}

void LineRenderer::updateBands(const std::function<float(float)>& halfWidth) {
  Mesh& m = *mesh_;
  m.bv.resize(m.bandMarkV), m.bs.resize(m.bandMarkV), m.bi.resize(m.bandMarkI);
  if (m.pts.empty()) return;
  const int caps = std::max(2, capVertices);
  const float w = std::max(1e-4f, std::max(startWidth, endWidth));
  const float period = std::max(0.05f, patternLength) * w;
  const float total = m.total(), settled = m.settled();
  auto append = [&](Strip& s) {
    int base = int(m.bv.size());
    m.bv.insert(m.bv.end(), s.v.begin(), s.v.end());
    m.bs.insert(m.bs.end(), s.vs.begin(), s.vs.end());
    for (int i : s.idx) m.bi.push_back(i + base);
  };
  // The polyline between arc lengths a and b, ends interpolated.
  auto slice = [&](float a, float b, bool capStart, bool capEnd, bool fixed) {
    m.scratch.reset(caps, capStart, capEnd, fixed, patternColor);
    auto at = [&](float s) {
      size_t j = size_t(std::upper_bound(m.ss.begin(), m.ss.end(), s) - m.ss.begin());
      j = std::clamp<size_t>(j, 1, m.pts.size() - 1);
      float seg = m.ss[j] - m.ss[j - 1];
      float f = seg > 0 ? clamp01((s - m.ss[j - 1]) / seg) : 0;
      m.scratch.commit(m.pts[j - 1] + (m.pts[j] - m.pts[j - 1]) * f, s, halfWidth(s));
    };
    if (m.pts.size() == 1) {
      m.scratch.commit(m.pts[0], 0, halfWidth(0));
    } else {
      at(a);
      for (size_t i = 0; i < m.pts.size(); ++i)
        if (m.ss[i] > a && m.ss[i] < b) m.scratch.commit(m.pts[i], m.ss[i], halfWidth(m.ss[i]));
      at(b);
    }
    m.scratch.update();
    append(m.scratch);
  };
  auto keep = [&] {
    ++m.stableBands;
    m.bandMarkV = m.bv.size(), m.bandMarkI = m.bi.size();
  };

  if (pattern == LinePattern::Dotted) {
    // Dots every period; those on the settled part are kept.
    auto dot = [&](int k) {
      float s = float(k) * period;
      slice(s, s, true, true, false);
    };
    int k = m.stableBands;
    for (; float(k) * period <= settled && total > 0; ++k) {
      dot(k);
      keep();
    }
    for (; float(k) * period <= total + 1e-6f; ++k) {
      dot(k);
      if (total <= 0) break;
    }
    return;
  }
  if (total <= 0) {
    slice(0, 0, true, true, false);  // a dot
    return;
  }
  const bool dashed = pattern == LinePattern::Dashed;
  auto band = [&](int b) {
    float s = float(b) * period, e = std::min(total, s + period);
    bool on = b % 2 == 0;
    if (dashed && !on) return;
    slice(s, e, dashed || b == 0, dashed || e >= total, !dashed && !on);
  };
  int b = m.stableBands;
  for (; float(b + 1) * period <= settled && float(b + 1) * period < total; ++b) {
    band(b);
    keep();
  }
  for (; float(b) * period < total; ++b) band(b);
}

const std::vector<Vertex>& LineRenderer::localVertices() {
  rebuildMesh();
  paint();
  Mesh& m = *mesh_;
  if (pattern == LinePattern::Solid) return m.main.v;
  if (pattern != LinePattern::Outlined) return m.bv;
  if (m.joinedV.empty() && !m.main.v.empty()) {
    m.joinedV = m.main.v;
    m.joinedV.insert(m.joinedV.end(), m.core.v.begin(), m.core.v.end());
    m.joinedI = m.main.idx;
    for (int i : m.core.idx) m.joinedI.push_back(i + int(m.main.v.size()));
  }
  return m.joinedV;
}

const std::vector<int>& LineRenderer::localIndices() {
  rebuildMesh();
  Mesh& m = *mesh_;
  if (pattern == LinePattern::Solid) return m.main.idx;
  if (pattern != LinePattern::Outlined) return m.bi;
  localVertices();
  return m.joinedI;
}

int LineRenderer::stripPointCount() {
  rebuildMesh();
  return int(mesh_->pts.size());
}

void LineRenderer::draw(Canvas& canvas) {
  rebuildMesh();
  Mesh& m = *mesh_;
  if (!m.flat) {
    picture(canvas.pixelScale());
    if (!m.drawV.empty()) canvas.triangles(m.drawV, m.drawI);
    return;
  }
  if (pattern == LinePattern::Solid || pattern == LinePattern::Outlined) {
    if (!m.main.v.empty()) canvas.triangles(m.main.v, m.main.idx);
    if (pattern == LinePattern::Outlined && !m.core.v.empty())
      canvas.triangles(m.core.v, m.core.idx);
  } else if (!m.bv.empty()) {
    canvas.triangles(m.bv, m.bi);
  }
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
