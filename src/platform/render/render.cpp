/*
 * Turns shapes, pictures and text into triangles for a `CanvasSink`, and runs the frame that draws
 * the world and the overlays with them. Fill calls build an outline in local units for `fillPath`,
 * and closed outlines go through `ring`; both apply the current transform and alpha as they append
 * to one shared batch. `flush` sends that batch when the texture changes or when something sent
 * directly to the sink has to keep its place in the order. `drawFrame` paints the background, then
 * collects, sorts and draws the renderers of both scenes, then runs the overlay passes.
 */
#include "platform/render/render.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <mutex>

#include "platform/base/log.h"
#include "platform/render/line_renderer.h"

namespace ink {

namespace {
constexpr float kDegToRad = kPi / 180.f;
}

// ------------------------------------------------------------------ maps

Affine2 Affine2::inverse() const {
  // A map that squashes the plane onto a line has no inverse. The identity comes back then, so a
  // caller that must tell the cases apart has to test `determinant()` itself.
  float det = determinant();
  if (det == 0) return {};
  // The new offset is the inverted linear part applied to (-tx, -ty). With scale 2 and tx = 10, ia
  // is 0.5 and the offset is -5, so x = 10 maps back to 0.
  float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

// Recurses up the parent chain, so the cost grows with depth. Within one object the scale applies
// first, then the rotation, then the translation; the parents' maps follow from the nearest to the
// root. Rotation is in degrees, and z plays no part.
Affine2 localToWorld(const Transform& t) {
  Vec3 p = t.localPosition();
  Vec3 s = t.localScale();
  Affine2 local = Affine2::translation(p.xy()) * Affine2::rotation(t.localRotation() * kDegToRad) *
                  Affine2::scaling({s.x, s.y});
  const Transform* parent = t.parent();
  return parent ? localToWorld(*parent) * local : local;
}

// `orthographicSize` is half the visible height: a viewport 720 pixels high with size 5 gives 72
// pixels per unit, so a point 2 units above the camera lands 144 pixels above the viewport's
// centre. Only the position is read from the camera's transform, not its rotation or scale.
Affine2 worldToScreenMatrix(const Camera& camera, Vec2 screen) {
  Rect v = camera.viewport(screen);
  float ppu = v.h / (2 * camera.orthographicSize);
  Vec2 c = camera.transform().position().xy();
  return {ppu, 0, 0, -ppu, v.x + v.w * 0.5f - c.x * ppu, v.y + v.h * 0.5f + c.y * ppu};
}

// Matches `worldToScreenMatrix` for a camera at the origin, where the terms with the camera's
// position drop out.
Affine2 defaultWorldToScreen(Vec2 screen) {
  Camera probe;  // not in a scene: only its view parameters are read
  Rect v = probe.viewport(screen);
  float ppu = v.h / (2 * probe.orthographicSize);
  return {ppu, 0, 0, -ppu, v.x + v.w * 0.5f, v.y + v.h * 0.5f};
}

// ------------------------------------------------------------------ textures

namespace {
// Ids count up and are not reused, so whatever a backend keeps under an old id cannot be mistaken
// for a newer texture. Atomic because textures may be created on more than one thread.
std::atomic<uint64_t> gTextureIds{1};
}

// The SDL backend drops its copy of a texture that goes away (render_sdl.cpp).
void forgetTextureEverywhere(uint64_t id);

Texture::Texture(int w, int h, std::vector<uint8_t> rgba)
    : width_(w), height_(h), pixels_(std::move(rgba)), id_(gTextureIds++) {}

// Runs when the last `shared_ptr` goes, so a backend's copy does not outlive the pixels it was
// made from.
Texture::~Texture() { forgetTextureEverywhere(id_); }

std::shared_ptr<Texture> Texture::fromPixels(int width, int height, std::vector<uint8_t> rgba) {
  assert(width > 0 && height > 0 && rgba.size() == size_t(width) * size_t(height) * 4);
  // The constructor is private, which rules out `std::make_shared` here.
  return std::shared_ptr<Texture>(new Texture(width, height, std::move(rgba)));
}

// The id stays the same and only `version_` rises, which is how a holder of an uploaded copy can
// tell that it is stale. The size rule is checked by `assert` alone, so callers must keep it in
// builds without asserts too.
void Texture::setPixels(int width, int height, std::vector<uint8_t> rgba) {
  assert(width > 0 && height > 0 && rgba.size() == size_t(width) * size_t(height) * 4);
  width_ = width;
  height_ = height;
  pixels_ = std::move(rgba);
  ++version_;
}

namespace {

// Makes a tightly packed RGBA copy of any surface. `s` still belongs to the caller; only the
// converted surface is freed here. `SDL_PIXELFORMAT_RGBA32` means r, g, b, a in byte order on
// every platform, which is the layout `Texture` expects.
DecodedPicture pixelsOf(SDL_Surface* s) {
  DecodedPicture out;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  if (!rgba) {
    out.error = std::string("cannot convert the picture: ") + SDL_GetError();
    return out;
  }
  std::vector<uint8_t> px(size_t(rgba->w) * rgba->h * 4);
  SDL_LockSurface(rgba);
  // Copied row by row because a surface's `pitch` may be larger than width × 4; one big copy would
  // then carry the padding along and skew the picture.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(px.data() + size_t(y) * rgba->w * 4,
                static_cast<uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch, size_t(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  // Read before the surface is freed, since the size is still needed below.
  int w = rgba->w, h = rgba->h;
  SDL_FreeSurface(rgba);
  if (w <= 0 || h <= 0) {
    out.error = "the picture is empty";
    return out;
  }
  out.width = w;
  out.height = h;
  out.rgba = std::move(px);
  return out;
}

// Leaves `s` to the caller, who frees it whether or not this succeeds. `error` may be null.
std::shared_ptr<Texture> fromSurface(SDL_Surface* s, std::string* error) {
  DecodedPicture d = pixelsOf(s);
  if (!d.ok()) {
    if (error) *error = d.error;
    return nullptr;
  }
  return Texture::fromPixels(d.width, d.height, std::move(d.rgba));
}

void initImage() {
  // `call_once` makes a second thread wait until the first has finished the setup, so no decoder
  // starts halfway through it.
  static std::once_flag once;  // pictures may be decoded on a worker thread
  std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

}  // namespace

std::shared_ptr<Texture> Texture::decode(const void* data, size_t size, std::string* error) {
  initImage();
  if (!data || size == 0) {
    if (error) *error = "no picture data";
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
  // The 1 tells SDL_image to close `rw` itself, on failure as well, so there is no close call
  // here. The format is detected from the data.
  SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!s) {
    if (error) *error = std::string("cannot decode the picture: ") + IMG_GetError();
    return nullptr;
  }
  auto t = fromSurface(s, error);
  SDL_FreeSurface(s);
  return t;
}

// Failures are reported in the result's `error`, which is also what `ok()` tests, so each early
// return has to set it.
DecodedPicture Texture::decodePixels(const void* data, size_t size, const std::string& format) {
  initImage();
  DecodedPicture out;
  // SDL takes the length as an `int`; a larger size would not survive the cast below.
  if (!data || size == 0 || size > size_t(INT32_MAX)) {
    out.error = "no picture data";
    return out;
  }
  SDL_Surface* (*decoder)(SDL_RWops*) = nullptr;
  if (format == "PNG")
    decoder = IMG_LoadPNG_RW;
  else if (format == "JPG")
    decoder = IMG_LoadJPG_RW;
  else if (format == "GIF")
    decoder = IMG_LoadGIF_RW;
  else if (format == "BMP")
    decoder = IMG_LoadBMP_RW;
  if (!decoder) {
    out.error = "pictures of the format \"" + format + "\" are not decoded";
    return out;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
  SDL_Surface* s = rw ? decoder(rw) : nullptr;
  // The decoders for a single format leave the stream open, unlike `IMG_Load_RW` with its close
  // flag, so it is closed here on success and failure alike.
  if (rw) SDL_RWclose(rw);
  if (!s) {
    out.error = std::string("cannot decode the picture: ") + IMG_GetError();
    return out;
  }
  out = pixelsOf(s);
  SDL_FreeSurface(s);
  return out;
}

std::shared_ptr<Texture> Texture::load(const std::filesystem::path& file, std::string* error) {
  initImage();
  SDL_Surface* s = IMG_Load(file.string().c_str());
  if (!s) {
    if (error) *error = file.string() + ": " + IMG_GetError();
    return nullptr;
  }
  auto t = fromSurface(s, error);
  SDL_FreeSurface(s);
  return t;
}

bool savePng(const std::filesystem::path& file, int width, int height,
             const std::vector<uint8_t>& rgba, std::string* error) {
  initImage();
  // A buffer longer than needed is accepted and its tail ignored; a shorter one would make SDL
  // read past the end.
  if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * height * 4) {
    if (error) *error = "no pixels to save";
    return false;
  }
  // The surface borrows the caller's pixels instead of copying them, and freeing it leaves them
  // alone. The `const_cast` is there because SDL takes a non-const pointer, though saving only
  // reads.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(rgba.data()), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    if (error) *error = SDL_GetError();
    return false;
  }
  int rc = IMG_SavePNG(s, file.string().c_str());
  SDL_FreeSurface(s);
  if (rc != 0) {
    if (error) *error = file.string() + ": " + IMG_GetError();
    return false;
  }
  return true;
}

// ------------------------------------------------------------------ canvas

namespace {

// The sign gives the winding: positive when the points turn from +x towards +y, which looks
// clockwise where y points down and anticlockwise where it points up. Callers use it to tell the
// outer side of an edge from the inner one.
float signedArea(std::span<const Vec2> p) {
  float a = 0;
  for (size_t i = 0, n = p.size(); i < n; ++i) a += cross(p[i], p[(i + 1) % n]);
  return a * 0.5f;
}

// Works for either winding, as it only asks that the three cross products do not disagree in sign.
// A point exactly on an edge counts as inside.
bool pointInTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  float d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
  bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

// Ear clipping of a simple polygon; appends triangles as indices into `p`.
void triangulate(std::span<const Vec2> p, std::vector<int>& out) {
  int n = int(p.size());
  if (n < 3) return;
  // `v` holds the corners still to be cut. Each pass removes one ear, so a polygon of 5 points
  // loses two ears and the fan at the end adds the last triangle, 3 in all.
  std::vector<int> v(n);
  for (int i = 0; i < n; ++i) v[i] = i;
  float orient = signedArea(p) >= 0 ? 1.f : -1.f;
  int guard = 0;
  while (v.size() > 3 && guard++ < 4 * n) {
    bool clipped = false;
    for (size_t i = 0; i < v.size(); ++i) {
      int a = v[(i + v.size() - 1) % v.size()], b = v[i], c = v[(i + 1) % v.size()];
      // Straight corners are skipped along with reflex ones, as they would give a triangle without
      // area. Multiplying by `orient` lets one test serve both windings.
      if (cross(p[b] - p[a], p[c] - p[b]) * orient <= 0) continue;  // reflex
      bool ear = true;
      for (int k : v) {
        if (k == a || k == b || k == c) continue;
        if (pointInTriangle(p[k], p[a], p[b], p[c])) {
          ear = false;
          break;
        }
      }
      if (!ear) continue;
      out.insert(out.end(), {a, b, c});
      v.erase(v.begin() + i);
      clipped = true;
      break;
    }
    if (!clipped) break;  // degenerate input: fan the rest
  }
  for (size_t i = 1; i + 1 < v.size(); ++i) out.insert(out.end(), {v[0], v[i], v[i + 1]});
}

// Keeps the part of a convex polygon where lo <= f(p) <= hi, f linear.
std::vector<Vec2> clipSlab(const std::vector<Vec2>& poly, Vec2 axis, float origin, float lo,
                           float hi) {
  // Walks the edges and keeps the corners on the wanted side, adding a point where an edge crosses
  // the bound. With fa = 3 and fb = -1 the crossing lies 3 / (3 + 1) = 0.75 of the way from a to
  // b. A corner on the bound is kept.
  auto clipHalf = [&](const std::vector<Vec2>& in, float bound, bool keepAbove) {
    std::vector<Vec2> out;
    size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
      Vec2 a = in[i], b = in[(i + 1) % n];
      float fa = dot(a, axis) - origin - bound, fb = dot(b, axis) - origin - bound;
      if (!keepAbove) fa = -fa, fb = -fb;
      if (fa >= 0) out.push_back(a);
      if ((fa >= 0) != (fb >= 0)) out.push_back(a + (b - a) * (fa / (fa - fb)));
    }
    return out;
  };
  std::vector<Vec2> r = clipHalf(poly, lo, true);
  if (r.size() < 3) return {};
  r = clipHalf(r, hi, false);
  return r.size() < 3 ? std::vector<Vec2>{} : r;
}

}  // namespace

// Picks the angle step from the radius in pixels, so the same circle gets more segments when
// zoomed in. A radius of 100 pixels gives a step of about 0.0775 and 82 segments; from about 140
// pixels on, the cap of 96 holds. Below 2 pixels, 8 are enough.
int Canvas::circleSegments(float radius) const {
  float px = std::fabs(radius) * pixelScale();
  if (px < 2) return 8;
  float step = std::acos(std::max(-1.f, 1.f - 0.3f / px));
  int n = int(std::ceil(2 * kPi / step));
  return std::clamp(n, 12, 96);
}

// A batch is sent with a single texture, so the waiting triangles must leave under the old one
// before `batchTexture_` changes.
void Canvas::useTexture(const Texture* t) {
  if (t != batchTexture_ && !verts_.empty()) flush();
  batchTexture_ = t;
}

// The sink gets views into `verts_` and `idx_`, which are emptied right after, so it has to use or
// copy them during the call. An empty batch is not sent.
void Canvas::flush() {
  if (verts_.empty()) return;
  sink_.geometry(verts_, idx_, batchTexture_);
  verts_.clear();
  idx_.clear();
}

void Canvas::clear(Color c) {
  flush();
  sink_.clear(c);
}

// Triangles still waiting were drawn under the previous clip, so they go out before it changes.
void Canvas::setClip(const Rect* pixels) {
  flush();
  sink_.setClip(pixels);
}

// Gives the unfaded colour at a local point; callers apply `faded` themselves. `bounds` is the box
// the gradient spans, which may differ from the outline being filled. A gradient without keys
// falls back to the plain colour.
Color Canvas::paintAt(const Paint& paint, const Rect& bounds, Vec2 p) const {
  if (!paint.gradient || paint.gradient->keys.empty()) return paint.color;
  float t = 0;
  switch (paint.direction) {
    case GradientDirection::Vertical:
      t = bounds.h != 0 ? (p.y - bounds.y) / bounds.h : 0;
      // Key 0 at the top of the picture: in a y-up space (the world) that is the larger y.
      if (transform_.determinant() < 0) t = 1 - t;
      break;
    case GradientDirection::Horizontal:
      t = bounds.w != 0 ? (p.x - bounds.x) / bounds.w : 0;
      break;
    case GradientDirection::Radial: {
      Vec2 c{bounds.x + bounds.w * 0.5f, bounds.y + bounds.h * 0.5f};
      Vec2 d = p - c;
      float rx = bounds.w * 0.5f, ry = bounds.h * 0.5f;
      // Distance scaled by the half sizes, so it is 1 all along the ellipse that touches the box.
      // The corners of a rectangle reach about 1.41 and are clamped to the last colour below.
      t = (rx > 0 && ry > 0) ? std::sqrt((d.x / rx) * (d.x / rx) + (d.y / ry) * (d.y / ry)) : 0;
      break;
    }
  }
  return paint.gradient->evaluate(clamp01(t));
}

// Appends a rim around an outline in window pixels that fades from the edge's colour to zero
// alpha. `colors` needs an entry per point and is taken as already faded. It adds to the current
// batch without choosing a texture, so callers switch to none first.
void Canvas::fringe(std::span<const Vec2> sp, std::span<const Color> colors, bool inward) {
  size_t n = sp.size();
  if (n < 3) return;
  // The base sign makes the normals point outward for either winding. `inward` turns them round
  // for the edge of a hole, whose soft side faces the middle.
  float orient = (signedArea(sp) >= 0 ? 1.f : -1.f) * (inward ? -1.f : 1.f);
  int base = int(verts_.size());
  // Outward normal of edge i→i+1 in window pixels (y down).
  auto edgeNormal = [&](size_t i) {
    Vec2 e = (sp[(i + 1) % n] - sp[i]).normalized();
    return Vec2{e.y, -e.x} * orient;
  };
  for (size_t i = 0; i < n; ++i) {
    Vec2 n0 = edgeNormal((i + n - 1) % n), n1 = edgeNormal(i);
    Vec2 m = (n0 + n1).normalized();
    float cosHalf = dot(m, n1);
    // Lengthens the corner offset so that the rim keeps its width measured across the edges: at a
    // right angle `cosHalf` is about 0.71 and the offset 1.41 pixels. Sharp corners stop at 2 so
    // that they do not grow long spikes.
    float len = cosHalf > 0.5f ? 1.f / cosHalf : 2.f;
    Color c = colors[i];
    // Half a pixel inside the edge to a pixel outside it: the soft rim also covers the
    // rounding of the fill's own edge pixels.
    verts_.push_back(Vertex::at(sp[i] - m * (0.5f * len), c));
    Vertex out = Vertex::at(sp[i] + m * len, c);
    // Only alpha drops; the rgb stays, so the blend does not drift towards another colour on the
    // way out.
    out.a = 0;
    verts_.push_back(out);
  }
  for (size_t i = 0; i < n; ++i) {
    // Each point added two vertices, the inner one at an even offset and the outer one right after
    // it. The modulo joins the last point to the first.
    int a = base + int(2 * i), b = base + int(2 * ((i + 1) % n));
    idx_.insert(idx_.end(), {a, a + 1, b + 1, a, b + 1, b});
  }
}

// Tries the sink's direct fill first, then falls back to triangles split to suit the gradient, and
// adds the soft rim last in either case. `convex` must be true only for outlines that really are,
// because those are filled as a fan from their first point.
void Canvas::fillPath(std::span<const Vec2> local, const Paint& paint, const Rect& bounds,
                      bool convex) {
  size_t n = local.size();
  if (n < 3) return;
  useTexture(nullptr);
  const Gradient* g = paint.gradient;
  // Triangles blend only between the colours at their corners, so a middle key would be lost
  // unless the shape is cut there. With two keys the outline's own corners are used as they are.
  bool banded = convex && g && g->keys.size() > 2 && paint.direction != GradientDirection::Radial;
  bool radial = g && !g->keys.empty() && paint.direction == GradientDirection::Radial;

  auto emit = [&](std::span<const Vec2> pts, bool isConvex) {
    int base = int(verts_.size());
    for (Vec2 p : pts)
      verts_.push_back(Vertex::at(transform_.apply(p), faded(paintAt(paint, bounds, p))));
    if (isConvex) {
      for (size_t i = 1; i + 1 < pts.size(); ++i)
        idx_.insert(idx_.end(), {base, base + int(i), base + int(i + 1)});
    } else {
      std::vector<int> tri;
      triangulate(pts, tri);
      for (int t : tri) idx_.push_back(base + t);
    }
  };

  // One colour, convex: rows of pixels go faster than triangles in a software renderer.
  bool solid = !g || g->keys.empty();
  bool rows = convex && solid;
  // A vertical gradient over an upright rectangle: one colour per pixel row.
  bool upright = transform_.b == 0 && transform_.c == 0;
  // Unlike `axisAligned()`, `upright` allows negative scales, so the world's flipped y axis still
  // qualifies.
  bool gradientRows = !solid && upright && n == 4 && paint.direction == GradientDirection::Vertical;
  if (rows || gradientRows) {
    scratch_.clear();
    for (Vec2 p : local) scratch_.push_back(transform_.apply(p));
    // The sink's direct fill does not pass through the batch, so earlier triangles must be sent
    // first or they would end up on top of this shape.
    flush();
    bool done = false;
    if (rows) {
      done = sink_.fillConvex(scratch_, faded(paint.color));
    } else {
      float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
      for (Vec2 p : scratch_) {
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
        left = std::min(left, p.x), right = std::max(right, p.x);
      }
      float h = bottom - top;
      // Only a true rectangle may be filled row by row: a sloped quad (a ramp) would come out
      // as its bounding box. Anything else falls through to triangles.
      bool isRect = true;
      for (Vec2 p : scratch_) {
        bool onX = std::abs(p.x - left) < 0.01f || std::abs(p.x - right) < 0.01f;
        bool onY = std::abs(p.y - top) < 0.01f || std::abs(p.y - bottom) < 0.01f;
        isRect = isRect && onX && onY;
      }
      // From here `done` also drives the loop: the first row the sink declines ends it, and the
      // triangles below take over.
      done = h > 0 && isRect;
      // Takes the rows whose pixel centres lie inside. From top 10.3 to bottom 12.6 these are rows
      // 10, 11 and 12, and the first one is coloured at (10.5 - 10.3) / 2.3, about 0.09. A box
      // that covers no centre draws no row but still gets its rim.
      for (int y = int(std::ceil(top - 0.5f)); done && y < int(std::ceil(bottom - 0.5f)); ++y) {
        // Key 0 is at the top of the picture on screen, whichever way local y runs.
        Color c = faded(g->evaluate(clamp01((float(y) + 0.5f - top) / h)));
        Vec2 row[4] = {
            {left, float(y)}, {right, float(y)}, {right, float(y + 1)}, {left, float(y + 1)}};
        done = sink_.fillConvex(row, c);
      }
    }
    if (done) {
      if (antialias_) {
        std::vector<Color> cols;
        for (Vec2 p : local) cols.push_back(faded(paintAt(paint, bounds, p)));
        std::vector<Vec2> sp = scratch_;
        fringe(sp, cols);
      }
      return;
    }
  }

  if (banded) {
    // One convex piece per pair of neighbouring keys, so every key's colour is reached.
    bool vertical = paint.direction == GradientDirection::Vertical;
    Vec2 axis = vertical ? Vec2{0, 1} : Vec2{1, 0};
    float origin = vertical ? bounds.y : bounds.x, span = vertical ? bounds.h : bounds.w;
    bool flip = vertical && transform_.determinant() < 0;
    std::vector<Vec2> poly(local.begin(), local.end());
    std::vector<float> cuts;
    // Cut positions are measured from `origin`. When local y points up, key 0 belongs at the
    // larger y, so the positions are mirrored to agree with `paintAt`.
    for (auto& k : g->keys) cuts.push_back(flip ? (1 - k.t) * span : k.t * span);
    // These far ends make slabs for whatever lies before the first key and after the last one;
    // keys at 0.25 and 0.75 would otherwise leave both ends unfilled.
    cuts.push_back(-1e9f);
    cuts.push_back(1e9f);
    // Mirroring reverses the order, and each slab needs its lower bound first. Two keys at the
    // same position give a slab without height, which is skipped below.
    std::sort(cuts.begin(), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      if (cuts[i + 1] - cuts[i] <= 0) continue;
      auto piece = clipSlab(poly, axis, origin, cuts[i], cuts[i + 1]);
      if (!piece.empty()) emit(piece, true);
    }
  } else if (radial && convex) {
    // A fan from the centre: the centre takes key 0, the rim its distance's colour.
    Vec2 c{bounds.x + bounds.w * 0.5f, bounds.y + bounds.h * 0.5f};
    int base = int(verts_.size());
    verts_.push_back(Vertex::at(transform_.apply(c), faded(g->evaluate(0))));
    // One ring per key after the first, spaced evenly rather than at the keys' own positions; each
    // ring vertex then takes the gradient's colour where it lies. Three keys give rings at half
    // and full size.
    size_t rings = std::max<size_t>(1, g->keys.size() - 1);
    for (size_t r = 1; r <= rings; ++r) {
      float f = float(r) / float(rings);
      for (Vec2 p : local) {
        Vec2 q = c + (p - c) * f;
        verts_.push_back(Vertex::at(transform_.apply(q), faded(paintAt(paint, bounds, q))));
      }
    }
    // The vertices are the centre, then n for each ring, innermost first. The centre fans out to
    // the first ring, and pairs of neighbouring rings are joined by quads.
    int N = int(n);
    for (int i = 0; i < N; ++i)
      idx_.insert(idx_.end(), {base, base + 1 + i, base + 1 + (i + 1) % N});
    for (size_t r = 1; r < rings; ++r) {
      int in = base + 1 + int((r - 1) * n), out = base + 1 + int(r * n);
      for (int i = 0; i < N; ++i) {
        int j = (i + 1) % N;
        idx_.insert(idx_.end(), {in + i, out + i, out + j, in + i, out + j, in + j});
      }
    }
  } else {
    emit(local, convex);
  }

  // A transform that flattens everything to zero area has no edges to soften.
  if (antialias_ && pixelScale() > 0) {
    scratch_.clear();
    std::vector<Color> cols;
    cols.reserve(n);
    for (Vec2 p : local) {
      scratch_.push_back(transform_.apply(p));
      cols.push_back(faded(paintAt(paint, bounds, p)));
    }
    std::vector<Vec2> sp = scratch_;
    fringe(sp, cols);
  }
}

// Fills the band between two outlines by joining points with the same index, so both need the same
// count, the same start and the same winding. Unequal counts draw nothing.
void Canvas::ring(std::span<const Vec2> outer, std::span<const Vec2> inner, Color c) {
  size_t n = outer.size();
  if (n < 3 || inner.size() != n) return;
  useTexture(nullptr);
  Color f = faded(c);
  int base = int(verts_.size());
  for (size_t i = 0; i < n; ++i) {
    verts_.push_back(Vertex::at(transform_.apply(outer[i]), f));
    verts_.push_back(Vertex::at(transform_.apply(inner[i]), f));
  }
  for (size_t i = 0; i < n; ++i) {
    int a = base + int(2 * i), b = base + int(2 * ((i + 1) % n));
    idx_.insert(idx_.end(), {a, a + 1, b + 1, a, b + 1, b});
  }
  if (antialias_) {
    std::vector<Vec2> so, si;
    for (Vec2 p : outer) so.push_back(transform_.apply(p));
    for (Vec2 p : inner) si.push_back(transform_.apply(p));
    std::vector<Color> cols(n, f);
    fringe(so, cols);
    // The hole's rim fades towards the middle; without the flag it would fade into the band, which
    // is already solid.
    fringe(si, cols, /*inward=*/true);
  }
}

// Gives 4 points without a radius and 4 × (perCorner + 1) with one, so the count depends on the
// radius being above zero. `perCorner` must be at least 1, as it is a divisor. The winding is the
// same in both cases.
void shapeRoundedRect(const Rect& r, float radius, int perCorner, std::vector<Vec2>& out) {
  out.clear();
  // Corners may not overlap, so a radius of 30 on a 100 × 40 box becomes 20, which rounds the
  // short sides into half circles.
  float rad = std::clamp(radius, 0.f, std::min(std::fabs(r.w), std::fabs(r.h)) * 0.5f);
  if (rad <= 0) {
    out = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    return;
  }
  struct Corner {
    Vec2 c;
    float a0;
  };
  const Corner corners[4] = {{{r.x + r.w - rad, r.y + rad}, -kPi / 2},
                             {{r.x + r.w - rad, r.y + r.h - rad}, 0},
                             {{r.x + rad, r.y + r.h - rad}, kPi / 2},
                             {{r.x + rad, r.y + rad}, kPi}};
  for (const Corner& k : corners)
    for (int i = 0; i <= perCorner; ++i) {
      float a = k.a0 + (kPi / 2) * float(i) / float(perCorner);
      out.push_back(k.c + Vec2{std::cos(a), std::sin(a)} * rad);
    }
}

namespace {

// Starts at the +x side and turns towards +y without repeating the first point. Two calls with the
// same `n` therefore give matching points, which `outlineCircle` needs for `ring`.
void ellipsePoints(Vec2 c, Vec2 radii, int n, std::vector<Vec2>& out) {
  out.clear();
  for (int i = 0; i < n; ++i) {
    float a = 2 * kPi * float(i) / float(n);
    out.push_back(c + Vec2{std::cos(a) * radii.x, std::sin(a) * radii.y});
  }
}

}  // namespace

void shapeEllipse(const Rect& b, int segments, std::vector<Vec2>& out) {
  Vec2 radii{b.w * 0.5f, b.h * 0.5f};
  ellipsePoints({b.x + radii.x, b.y + radii.y}, radii, std::max(3, segments), out);
}

void shapeStar(const Rect& b, int points, float innerRatio, bool yDown, std::vector<Vec2>& out) {
  out.clear();
  points = std::max(3, points);
  Vec2 c{b.x + b.w * 0.5f, b.y + b.h * 0.5f};
  Vec2 radii{b.w * 0.5f, b.h * 0.5f};
  float up = yDown ? -kPi / 2 : kPi / 2;
  // Even steps are tips and odd ones notches, starting with the upper tip. Five points make 10
  // vertices 36 degrees apart, the notches pulled in by `innerRatio`.
  for (int i = 0; i < 2 * points; ++i) {
    float a = up + kPi * float(i) / float(points);
    float f = (i % 2) ? innerRatio : 1.f;
    out.push_back(c + Vec2{std::cos(a) * radii.x * f, std::sin(a) * radii.y * f});
  }
}

std::vector<Vec2> clipConvex(const std::vector<Vec2>& poly, Vec2 axis, float lo, float hi) {
  return clipSlab(poly, axis, 0, lo, hi);
}

// The rectangle serves both as the outline and as the box that the gradient spans.
void Canvas::fillRect(const Rect& r, const Paint& paint) {
  Vec2 pts[4] = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
  fillPath(pts, paint, r, true);
}

void Canvas::fillRoundedRect(const Rect& r, float radius, const Paint& paint) {
  std::vector<Vec2> pts;
  // A corner is a quarter of a circle: at 82 segments each gets 20 steps. Tiny radii still get 2.
  int per = std::max(2, circleSegments(radius) / 4);
  shapeRoundedRect(r, radius, per, pts);
  fillPath(pts, paint, r, true);
}

void Canvas::fillCircle(Vec2 c, float radius, const Paint& paint) {
  fillEllipse({c.x - radius, c.y - radius, 2 * radius, 2 * radius}, paint);
}

void Canvas::fillEllipse(const Rect& b, const Paint& paint) {
  std::vector<Vec2> pts;
  Vec2 radii{b.w * 0.5f, b.h * 0.5f};
  ellipsePoints({b.x + radii.x, b.y + radii.y}, radii, circleSegments(std::max(radii.x, radii.y)),
                pts);
  fillPath(pts, paint, b, true);
}

// Works out the bounding box for the gradient and whether the outline is convex, which decides
// between a plain fan and ear clipping. Straight corners have no turn and do not count against
// convexity.
void Canvas::fillPolygon(std::span<const Vec2> points, const Paint& paint) {
  if (points.size() < 3) return;
  Vec2 lo = points[0], hi = points[0];
  for (Vec2 p : points) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // Convex when every turn has the same sign.
  bool convex = true;
  float sign = 0;
  for (size_t i = 0, n = points.size(); i < n; ++i) {
    float c = cross(points[(i + 1) % n] - points[i], points[(i + 2) % n] - points[(i + 1) % n]);
    if (c == 0) continue;
    if (sign == 0)
      sign = c;
    else if ((c > 0) != (sign > 0))
      convex = false;
  }
  fillPath(points, paint, {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, convex);
}

void Canvas::fillStar(const Rect& b, const Paint& paint, int points, float innerRatio) {
  std::vector<Vec2> pts;
  // A positive determinant means that local y runs down the screen, so the tip is placed towards
  // the smaller y and points up in the world and in the UI alike.
  shapeStar(b, points, innerRatio, transform_.determinant() > 0, pts);
  // The notches make a star concave, so it always goes through ear clipping.
  fillPath(pts, paint, b, false);
}

void Canvas::outlineRect(const Rect& r, float w, Color c) { outlineRoundedRect(r, 0, w, c); }

void Canvas::outlineRoundedRect(const Rect& r, float radius, float w, Color c) {
  if (w <= 0) return;
  // Past half the shorter side the inner box would turn inside out.
  w = std::min(w, std::min(std::fabs(r.w), std::fabs(r.h)) * 0.5f);
  int per = std::max(2, circleSegments(radius) / 4);
  std::vector<Vec2> outer, inner;
  float rad = std::clamp(radius, 0.f, std::min(std::fabs(r.w), std::fabs(r.h)) * 0.5f);
  if (rad <= 0) {
    shapeRoundedRect(r, 0, per, outer);
    shapeRoundedRect({r.x + w, r.y + w, r.w - 2 * w, r.h - 2 * w}, 0, per, inner);
  } else {
    shapeRoundedRect(r, rad, per, outer);
    // Same point count: an inner rounded box whose corners share the outer centres.
    Rect in{r.x + w, r.y + w, r.w - 2 * w, r.h - 2 * w};
    // Taking the width off the radius keeps the band even around the corner: radius 10 and width 3
    // leave 7. The small minimum keeps the inner box on the rounded branch, so that its point
    // count matches the outer one.
    float innerRad = std::max(rad - w, 0.001f);
    shapeRoundedRect(in, innerRad, per, inner);
    if (inner.size() != outer.size()) return;
  }
  ring(outer, inner, c);
}

void Canvas::outlineCircle(Vec2 centre, float radius, float w, Color c) {
  if (w <= 0) return;
  int n = circleSegments(radius);
  std::vector<Vec2> outer, inner;
  ellipsePoints(centre, {radius, radius}, n, outer);
  // A width of the full radius or more shrinks the inner circle to its centre, and the ring
  // becomes a filled disc.
  float ri = std::max(0.f, radius - w);
  ellipsePoints(centre, {ri, ri}, n, inner);
  ring(outer, inner, c);
}

void Canvas::outlinePolygon(std::span<const Vec2> p, float w, Color c) {
  size_t n = p.size();
  if (n < 3 || w <= 0) return;
  std::vector<Vec2> outer(n), inner(n);
  float orient = signedArea(p) >= 0 ? 1.f : -1.f;
  for (size_t i = 0; i < n; ++i) {
    Vec2 a = p[(i + n - 1) % n], b = p[i], d = p[(i + 1) % n];
    Vec2 e0 = (b - a).normalized(), e1 = (d - b).normalized();
    Vec2 n0{e0.y * orient, -e0.x * orient}, n1{e1.y * orient, -e1.x * orient};
    Vec2 m = (n0 + n1).normalized();
    float cosHalf = dot(m, n1);
    // Moves the inner corner far enough that both edges keep the width `w`; at a right angle that
    // is about 1.41 w. The floor of 0.35 limits sharp corners to about 2.86 w.
    float len = w / std::max(cosHalf, 0.35f);
    outer[i] = b;
    inner[i] = b - m * len;
  }
  ring(outer, inner, c);
}

void Canvas::strip(std::span<const Vec2> points, float width, Color color,
                   std::span<const float> widths, std::span<const Color> colors) {
  if (points.empty()) return;
  std::vector<float> ws(widths.begin(), widths.end());
  std::vector<Color> cs(colors.begin(), colors.end());
  // `widths` and `colors` count only when they hold one entry per point; with any other length the
  // single value is used for all points.
  if (ws.size() != points.size()) ws.assign(points.size(), width);
  if (cs.size() != points.size()) cs.assign(points.size(), color);
  std::vector<Vertex> v;
  std::vector<int> idx;
  buildStrip(points, ws, cs, std::max(3, circleSegments(width * 0.5f) / 2), v, idx);
  // Points and colours were left in local units and unfaded, because `triangles` applies both the
  // transform and the alpha.
  triangles(v, idx);
}

void Canvas::line(Vec2 a, Vec2 b, float width, Color c) {
  Vec2 pts[2] = {a, b};
  strip(pts, width, c);
}

void Canvas::drawTexture(const Texture& texture, const Rect& r, Color tint) {
  Color t = faded(tint);
  // Row 0 of the picture at the top of the screen, whichever way local y runs.
  bool yDown = transform_.determinant() > 0;
  float v0 = yDown ? 0.f : 1.f, v1 = yDown ? 1.f : 0.f;
  Vertex q[4] = {Vertex::at({r.x, r.y}, t, {0, v0}), Vertex::at({r.x + r.w, r.y}, t, {1, v0}),
                 Vertex::at({r.x + r.w, r.y + r.h}, t, {1, v1}),
                 Vertex::at({r.x, r.y + r.h}, t, {0, v1})};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  // Each picture goes alone, so the backend can blit an upright one.
  flush();
  batchTexture_ = &texture;
  for (Vertex& v : q) v.pos = transform_.apply(v.pos);
  verts_.assign(q, q + 4);
  idx_.assign(idx, idx + 6);
  flush();
  batchTexture_ = nullptr;
}

void Canvas::drawText(std::string_view text, const Rect& box, const TextStyle& style) {
  if (text.empty()) return;
  // Text goes straight to the sink, so the shapes drawn before it have to be sent first to stay
  // underneath.
  flush();
  TextStyle s = style;
  s.color.a *= alpha_;
  if (s.color.a <= 0) return;
  sink_.text(text, box, s, transform_);
}

void Canvas::triangles(std::span<const Vertex> vertices, std::span<const int> indices,
                       const Texture* texture) {
  // The texture's pointer stays in the batch until the next flush, so the texture has to live at
  // least that long.
  useTexture(texture);
  int base = int(verts_.size());
  const Affine2& m = transform_;
  size_t at = verts_.size();
  verts_.resize(at + vertices.size());
  // Taken after the resize, which may move the storage.
  Vertex* out = verts_.data() + at;
  if (alpha_ >= 1) {
    for (size_t i = 0; i < vertices.size(); ++i) {
      out[i] = vertices[i];
      out[i].pos = m.apply(vertices[i].pos);
    }
  } else {
    for (size_t i = 0; i < vertices.size(); ++i) {
      out[i] = vertices[i];
      out[i].pos = m.apply(vertices[i].pos);
      // Vertex colours are bytes, so the fade is applied to the byte: an alpha of 200 at half fade
      // becomes 100. Clamping first keeps the result within the byte's range.
      out[i].a = uint8_t(std::lround(out[i].a * clamp01(alpha_)));
    }
  }
  size_t ia = idx_.size();
  idx_.resize(ia + indices.size());
  int* io = idx_.data() + ia;
  // The caller's indices count from its own first vertex; `base` shifts them past what is already
  // in the batch.
  for (size_t i = 0; i < indices.size(); ++i) io[i] = indices[i] + base;
}

// ------------------------------------------------------------------ world draw list

namespace {
// Serials follow the order of creation and are unique, which lets `sortForDrawing` settle its last
// ties.
std::atomic<uint64_t> gRendererSerial{1};
}

Renderer2D::Renderer2D() : serial_(gRendererSerial++) {}

void Renderer2D::onEnable() { scene().system<RenderList>().add(this); }
void Renderer2D::onDisable() {
  // Uses `findSystem`, so that disabling a renderer copes with a scene that has no list.
  if (auto* list = scene().findSystem<RenderList>()) list->remove(this);
}

// Adding a renderer that is already listed does nothing, so it is not drawn twice.
void RenderList::add(Renderer2D* r) {
  for (auto& h : items_)
    if (h.get() == r) return;
  items_.emplace_back(r);
}

// Clears out entries whose renderer is gone in the same sweep.
void RenderList::remove(Renderer2D* r) {
  items_.erase(
      std::remove_if(items_.begin(), items_.end(),
                     [r](const Handle<Renderer2D>& h) { return !h.alive() || h.get() == r; }),
      items_.end());
}

// Compacts the list in place while reading it: dead entries and strays are dropped, and the rest
// move down to `keep`. Renderers that are inactive or disabled stay listed but are not handed out.
void RenderList::collect(std::vector<Renderer2D*>& out) {
  size_t keep = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    Renderer2D* r = items_[i].get();
    if (!r) continue;
    Scene* home = r->gameObject().scene();
    if (home != &scene_) {
      // Moved to the surviving scene: its list takes it from now on.
      if (home) home->system<RenderList>().add(r);
      continue;
    }
    items_[keep++] = items_[i];
    if (r->isActiveAndEnabled()) out.push_back(r);
  }
  items_.resize(keep);
}

// Reads each key once up front, so the comparisons need not ask the transforms again. `std::sort`
// does not keep equal items in order; the unique serial does, so overlapping objects do not swap
// places between frames.
void sortForDrawing(std::vector<Renderer2D*>& items) {
  struct Key {
    int order;
    float z;
    uint64_t serial;
    Renderer2D* r;
  };
  std::vector<Key> keys;
  keys.reserve(items.size());
  for (Renderer2D* r : items)
    keys.push_back({r->sortingOrder, r->transform().position().z, r->serial(), r});
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.order != b.order) return a.order < b.order;
    if (a.z != b.z) return a.z > b.z;  // further back (greater z) first
    return a.serial < b.serial;
  });
  for (size_t i = 0; i < keys.size(); ++i) items[i] = keys[i].r;
}

// ------------------------------------------------------------------ frame

namespace {

void drawLoadingBadge(Canvas& canvas, Vec2 screen, double clock) {
  // Lays the badge out for a 1280 × 720 window and scales it by the tighter side. At 1920 × 1080
  // the scale is 1.5 and the centre is at (1210, 650) before scaling, so it stays 70 units from
  // the right and bottom edges.
  float s = std::min(screen.x / 1280.f, screen.y / 720.f);
  canvas.setTransform(Affine2::scaling({s, s}));
  canvas.setAlpha(1);
  Vec2 c{screen.x / s - 70, screen.y / s - 70};
  canvas.fillCircle(c, 34, Color::rgba8(255, 255, 255, 200));
  for (int i = 0; i < 8; ++i) {
    float a = float(i) * kPi / 4 + float(clock) * 4;
    // Steps the brightness round the eight dots 8 times a second; the alpha runs from 0.25 to
    // about 0.91.
    float fade = float((i + int(clock * 8)) % 8) / 8.f;
    canvas.fillCircle(c + Vec2{std::cos(a), std::sin(a)} * 20, 4.5f,
                      Color{0.45f, 0.4f, 0.55f, 0.25f + 0.75f * fade});
  }
}

}  // namespace

Affine2 worldToRectMatrix(const Camera& camera, const Rect& pixels) {
  return Affine2::translation({pixels.x, pixels.y}) *
         worldToScreenMatrix(camera, {pixels.w, pixels.h});
}

void drawWorld(Engine& engine, Canvas& canvas, const Affine2& view, const Rect& clip) {
  std::vector<Renderer2D*> items;
  // The persistent scene comes second, so a renderer that has just moved there is added to its
  // list before that list is read, and is not missing for a frame.
  for (Scene* s : {&engine.scene(), &engine.persistentScene()})
    if (auto* list = s->findSystem<RenderList>()) list->collect(items);
  sortForDrawing(items);
  canvas.flush();
  canvas.setClip(&clip);
  for (Renderer2D* r : items) {
    // The object's own map applies first and the view second, so `draw` can work in local units.
    canvas.setTransform(view * localToWorld(r->transform()));
    r->draw(canvas);
  }
  canvas.flush();
  canvas.setClip(nullptr);
  canvas.setTransform({});
}

void drawFrame(Engine& engine, Canvas& canvas, Vec2 screen, const FrameStyle& style) {
  canvas.setAlpha(1);
  canvas.setTransform({});
  canvas.clear(style.barColor);

  Camera* cam = engine.mainCamera();
  Camera fallback;
  Rect vp = cam ? cam->viewport(screen) : fallback.viewport(screen);
  // Computed from the camera's own viewport before `fillWindow` widens `vp`. Filling the window
  // therefore shows more of the world without changing its scale or centre.
  Affine2 view = cam ? worldToScreenMatrix(*cam, screen) : defaultWorldToScreen(screen);
  Color bg = cam ? cam->backgroundColor : fallback.backgroundColor;
  // A camera that fills the window draws the world up to the window's edges, not only in its
  // view: the paper (and whatever the level has past the view) goes on instead of bars.
  if (cam && cam->fillWindow) vp = {0, 0, screen.x, screen.y};
  // Soft edges would spill the background's colour a pixel beyond the view, onto the bars.
  canvas.setAntialias(false);
  canvas.fillRect(vp, bg);
  canvas.setAntialias(true);

  drawWorld(engine, canvas, view, vp);

  // Passes may leave any transform or alpha behind; the badge sets both itself.
  runOverlayPasses(engine, &canvas, screen);
  if (engine.sceneLoading()) drawLoadingBadge(canvas, screen, engine.time().realClock);
  canvas.flush();
}

namespace {
std::vector<std::pair<int, OverlayPass>>& overlayPasses() {
  // Built on first use, so passes can be added from static initialisers in other source files,
  // whose order relative to this one is not fixed.
  static std::vector<std::pair<int, OverlayPass>> passes;  // sorted by order, stable
  return passes;
}
}  // namespace

void addOverlayPass(int order, OverlayPass pass) {
  auto& passes = overlayPasses();
  // Inserts after entries of equal order, so those run in the order they were added: a second pass
  // at 100 goes behind the first but ahead of one at 200.
  auto at =
      std::upper_bound(passes.begin(), passes.end(), order,
                       [](int o, const std::pair<int, OverlayPass>& p) { return o < p.first; });
  passes.insert(at, {order, pass});
}

void runOverlayPasses(Engine& engine, Canvas* canvas, Vec2 screen) {
  for (auto& [order, pass] : overlayPasses()) pass(engine, canvas, screen);
}

// Skips the world and passes a null canvas, so each overlay pass has to check for it before
// drawing.
void NullRenderBackend::renderFrame(Engine& engine) { runOverlayPasses(engine, nullptr, size_); }

}  // namespace ink
