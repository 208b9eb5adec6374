/*
 * Draws canvas calls with SDL_Renderer, either into a window or into an offscreen surface with the
 * software renderer. renderFrame runs one frame: the sink opens it, drawFrame sends its shapes,
 * clips and text to the sink through a Canvas, the pixels are read back if wanted, and after
 * presenting the sink drops stale texts. The sink caches SDL textures, pictures by id and version
 * and texts by content and layout. These belong to one SDL_Renderer, so the sink must go before
 * its renderer. Between calls the draw blend mode stays BLEND; code that switches it off for
 * opaque fills switches it back.
 */
#include "platform/render/render_sdl.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "platform/base/log.h"
#include "platform/render/render_text.h"

namespace ink {

// geometry() passes Vertex arrays to SDL through a cast, without copying, so both structs must
// keep the same layout.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex), "Vertex must match SDL_Vertex");
static_assert(offsetof(Vertex, uv) == offsetof(SDL_Vertex, tex_coord),
              "Vertex must match SDL_Vertex");

Color Pixels::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  // Rows are tightly packed, four bytes a pixel: with width 10, pixel (3, 2) starts at byte (2 *
  // 10 + 3) * 4 = 92. The size_t cast keeps the product from overflowing int.
  const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
  return Color::rgba8(p[0], p[1], p[2], p[3]);
}

// ------------------------------------------------------------------ sink

class SdlRenderer::Sink : public CanvasSink {
 public:
  explicit Sink(SDL_Renderer* r) : r_(r) { all().push_back(this); }
  ~Sink() override {
    // Leaving the list first keeps forgetTextureEverywhere() from reaching a destroyed sink.
    all().erase(std::remove(all().begin(), all().end(), this), all().end());
    for (auto& [id, t] : textures_) SDL_DestroyTexture(t.texture);
    for (auto& [k, t] : texts_) SDL_DestroyTexture(t.texture);
  }

  // Kept for the whole run: textures held in statics may go after other statics.
  static std::vector<Sink*>& all() {
    static auto* sinks = new std::vector<Sink*>;
    return *sinks;
  }
  // An id this sink never uploaded is ignored. If a forgotten picture is drawn again, upload()
  // makes a new texture.
  void forget(uint64_t id) {
    auto it = textures_.find(id);
    if (it == textures_.end()) return;
    SDL_DestroyTexture(it->second.texture);
    textures_.erase(it);
  }

  void beginFrame() {
    // The frame number is the clock for the age of cached texts.
    ++frame_;
    stats = {};
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  }
  void endFrame() {
    // Texts not drawn for a while go (scores and counters change every few frames).
    for (auto it = texts_.begin(); it != texts_.end();) {
      // A text last drawn in frame 100 survives the end of frame 340 (age 240) and goes at the end
      // of frame 341. The entry does not own its texture, so that is destroyed before the erase.
      if (frame_ - it->second.lastUsed > 240) {
        SDL_DestroyTexture(it->second.texture);
        it = texts_.erase(it);
      } else {
        ++it;
      }
    }
    stats.textTextures = int(texts_.size());
  }

  void clear(Color c) override {
    // SDL clears the whole target, whatever clip is set.
    SDL_SetRenderDrawColor(r_, c.r8(), c.g8(), c.b8(), c.a8());
    SDL_RenderClear(r_);
  }

  void setClip(const Rect* px) override {
    if (!px) {
      SDL_RenderSetClipRect(r_, nullptr);
      return;
    }
    // Rounds outwards so that partly covered edge pixels stay visible: x 10.4 with width 5.2 runs
    // from 10 to ceil(15.6) = 16, so 6 pixels wide.
    SDL_Rect r{int(std::floor(px->x)), int(std::floor(px->y)), 0, 0};
    r.w = int(std::ceil(px->x + px->w)) - r.x;
    r.h = int(std::ceil(px->y + px->h)) - r.y;
    SDL_RenderSetClipRect(r_, &r);
  }

  // A null texture means plain vertex colours.
  void geometry(std::span<const Vertex> v, std::span<const int> idx, const Texture* tex) override {
    if (v.empty()) return;
    SDL_Texture* t = tex ? upload(*tex) : nullptr;
    // Without its texture a picture is left out, rather than drawn as a flat coloured shape.
    if (tex && !t) return;
    ++stats.drawCalls;
    stats.triangles += int(idx.size() / 3);
    // The counts only hint at a quad; blit() checks the shape and returns false when the triangles
    // below must draw it.
    if (t && v.size() == 4 && idx.size() == 6 && blit(v, t)) return;
    // Opaque colour needs no blending, and the software rasteriser fills it much faster.
    bool opaque = !t;
    // One translucent vertex is enough to need blending, since alpha is interpolated across a
    // triangle. Textured shapes do not count as opaque, as their pixels may carry alpha.
    for (size_t i = 0; opaque && i < v.size(); ++i) opaque = v[i].a == 255;
    if (opaque) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(r_, t, reinterpret_cast<const SDL_Vertex*>(v.data()), int(v.size()),
                       idx.data(), int(idx.size()));
    if (opaque) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  }

  // Cuts the polygon into one horizontal span per pixel row, from the leftmost to the rightmost
  // edge crossing. That is right only for convex shapes, where a row cannot have a hole. Returns
  // true even when nothing is visible.
  bool fillConvex(std::span<const Vec2> p, Color c) override {
    if (p.size() < 3 || c.a <= 0) return true;
    float ymin = p[0].y, ymax = p[0].y;
    for (Vec2 q : p) ymin = std::min(ymin, q.y), ymax = std::max(ymax, q.y);
    // Whole pixels from floor(low) up to floor(high), as SDL's own triangle filler counts them,
    // so rows meet the triangles drawn next to them without a gap.
    int y0 = std::max(int(std::floor(ymin)), -1), y1 = std::min(int(std::floor(ymax)), 1 << 15);
    // The buffer is a member so its memory is reused from call to call.
    rects_.clear();
    int lastX0 = 0, lastX1 = -1;
    // Heights 2.3 to 5.7 give rows 2, 3 and 4. The limits on y0 and y1 bound the loop for shapes
    // reaching far outside the target.
    for (int y = y0; y < y1; ++y) {
      // The span of this pixel row's centre line (kept inside the polygon's height).
      float yc = std::clamp(float(y) + 0.5f, ymin, std::nextafter(ymax, ymin)), xl = 1e9f,
            xr = -1e9f;
      // If the polygon starts at 2.8, row 2 is sampled at 2.8 instead of its centre 2.5, which
      // would miss every edge. The upper limit lies just under ymax because the edge test excludes
      // an edge's upper end.
      for (size_t i = 0, n = p.size(); i < n; ++i) {
        Vec2 a = p[i], b = p[(i + 1) % n];
        // Each edge includes its low y and excludes its high y, so a horizontal edge never matches
        // and the division below cannot be by zero. An edge from (0, 0) to (10, 4) crosses y 1.5
        // at x 3.75.
        if ((a.y <= yc && yc < b.y) || (b.y <= yc && yc < a.y)) {
          float x = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
          xl = std::min(xl, x), xr = std::max(xr, x);
        }
      }
      if (xr < xl) continue;
      // The right end is exclusive: crossings at 3.75 and 7.2 fill pixels 3 to 6. Two shapes
      // sharing an edge round it alike, so they neither overlap nor leave a gap. A span within one
      // pixel column draws nothing.
      int x0 = int(std::floor(xl)), x1 = int(std::floor(xr));
      if (x1 <= x0) continue;
      // Rows with the same span merge into one rectangle.
      if (!rects_.empty() && x0 == lastX0 && x1 == lastX1 &&
          rects_.back().y + rects_.back().h == y) {
        // An upright box 100 by 50 on whole pixels ends up as a single rectangle. The test that
        // the last rectangle ends at y matters because skipped rows can separate equal spans.
        ++rects_.back().h;
      } else {
        rects_.push_back({x0, y, x1 - x0, 1});
      }
      lastX0 = x0, lastX1 = x1;
    }
    if (rects_.empty()) return true;
    ++stats.drawCalls;
    SDL_SetRenderDrawColor(r_, c.r8(), c.g8(), c.b8(), c.a8());
    bool opaque = c.a8() == 255;
    if (opaque) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRects(r_, rects_.data(), int(rects_.size()));
    if (opaque) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    return true;
  }

  // The bitmap is made at its final pixel size, while alignment is worked out in the box's own
  // units. With size 14 and scale 2 the font is 28 pixels, and a bitmap 90 pixels wide takes 45
  // units.
  void text(std::string_view text, const Rect& box, const TextStyle& style,
            const Affine2& m) override {
    float scale = m.scale();
    int px = int(std::lround(style.size * scale));
    if (px < 1) return;
    // 0 stands for no wrapping, so a very narrow wrapped box is raised to 1.
    int wrapPx = style.wrap ? std::max(1, int(box.w * scale)) : 0;
    // The alignment is a 3 by 3 grid counted row by row: 5 gives hAlign 2 (right) and vAlign 1
    // (middle).
    int hAlign = int(style.align) % 3, vAlign = int(style.align) / 3;
    TextEntry* e = textTexture(text, px, style.bold, wrapPx, hAlign);
    if (!e) return;
    e->lastUsed = frame_;
    Vec2 local{float(e->w) / scale, float(e->h) / scale};
    float x = box.x + (hAlign == 0 ? 0 : hAlign == 1 ? (box.w - local.x) * 0.5f : box.w - local.x);
    // Distance from the box's top edge down to the text's top edge.
    float down = vAlign == 0 ? 0 : vAlign == 1 ? (box.h - local.y) * 0.5f : box.h - local.y;
    // A negative determinant means the y axis points up, so the box's top edge is at box.y +
    // box.h. For a box from 0 to 100, down 10 and text height 20, the text runs from 10 to 30 with
    // y down, and from 90 to 70 with y up.
    bool yDown = m.determinant() > 0;
    float top = yDown ? box.y + down : box.y + box.h - down;
    float bottom = yDown ? top + local.y : top - local.y;
    SDL_SetTextureColorMod(e->texture, style.color.r8(), style.color.g8(), style.color.b8());
    SDL_SetTextureAlphaMod(e->texture, style.color.a8());
    ++stats.drawCalls;
    if (m.axisAligned()) {
      Vec2 p = m.apply({x, top});
      // Whole-pixel positions and the bitmap's own size map its pixels one to one onto the target,
      // which keeps glyphs sharp.
      SDL_FRect dst{std::round(p.x), std::round(p.y), float(e->w), float(e->h)};
      SDL_RenderCopyF(r_, e->texture, nullptr, &dst);
      return;
    }
    Vec2 corners[4] = {{x, top}, {x + local.x, top}, {x + local.x, bottom}, {x, bottom}};
    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    SDL_Vertex q[4];
    for (int i = 0; i < 4; ++i) {
      Vec2 s = m.apply(corners[i]);
      q[i] = {{s.x, s.y}, {255, 255, 255, 255}, {uv[i].x, uv[i].y}};
    }
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r_, e->texture, q, 4, idx, 6);
  }

  SdlRenderer::Stats stats;

 private:
  struct TexEntry {
    SDL_Texture* texture = nullptr;
    uint64_t version = 0;
  };
  // Size is in bitmap pixels; lastUsed is the frame number of the latest draw.
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    uint64_t lastUsed = 0;
  };

  // Reuses the texture while the version is unchanged; a new version rebuilds it from scratch, so
  // the picture may also change size.
  SDL_Texture* upload(const Texture& tex) {
    TexEntry& e = textures_[tex.id()];
    if (e.texture && e.version == tex.version()) return e.texture;
    if (e.texture) SDL_DestroyTexture(e.texture);
    // SDL reads this hint when a texture is created, so it has to be set first; "1" asks for
    // linear filtering.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    e.texture = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, tex.width(),
                                  tex.height());
    if (!e.texture) {
      Log::error(std::string("render: cannot make a texture: ") + SDL_GetError());
      // Removes the entry that the lookup above inserted, so none stays without a texture.
      textures_.erase(tex.id());
      return nullptr;
    }
    SDL_UpdateTexture(e.texture, nullptr, tex.pixels().data(), tex.width() * 4);
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    e.version = tex.version();
    return e.texture;
  }

  // An upright picture quad goes through the blitter (faster and sharper than triangles).
  bool blit(std::span<const Vertex> v, SDL_Texture* t) {
    // Corners must run top left, top right, bottom right, bottom left on screen. Rotated, mirrored
    // or empty quads fail the test.
    bool upright = v[0].pos.y == v[1].pos.y && v[1].pos.x == v[2].pos.x &&
                   v[2].pos.y == v[3].pos.y && v[3].pos.x == v[0].pos.x &&
                   v[1].pos.x > v[0].pos.x && v[3].pos.y > v[0].pos.y;
    if (!upright) return false;
    // The copy below takes the whole texture, so cropped or repeated pictures must go through
    // triangles.
    bool plainUv = v[0].uv == Vec2{0, 0} && v[1].uv == Vec2{1, 0} && v[2].uv == Vec2{1, 1} &&
                   v[3].uv == Vec2{0, 1};
    if (!plainUv) return false;
    SDL_FRect dst{v[0].pos.x, v[0].pos.y, v[1].pos.x - v[0].pos.x, v[3].pos.y - v[0].pos.y};
    SDL_SetTextureColorMod(t, v[0].r, v[0].g, v[0].b);
    SDL_SetTextureAlphaMod(t, v[0].a);
    SDL_RenderCopyF(r_, t, nullptr, &dst);
    // Modulation stays with the texture, so it is set back to neutral.
    SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, 255);
    return true;
  }

  // Finds or makes the bitmap for a text. Whatever changes its pixels is in the key: "Hi" at 28
  // pixels, bold, unwrapped and centred ends in "28b0a1". The returned pointer holds until
  // endFrame() evicts the entry, as unordered_map keeps elements in place when it grows.
  TextEntry* textTexture(std::string_view text, int px, bool bold, int wrapPx, int hAlign) {
    std::string key(text);
    key += '\x1f';
    key += std::to_string(px) + (bold ? "b" : "r") + std::to_string(wrapPx) + "a" +
           std::to_string(hAlign);
    auto it = texts_.find(key);
    if (it != texts_.end()) return &it->second;
    TTF_Font* font = fonts::get(px, bold);
    if (!font) return nullptr;
    auto ls = fonts::lines(font, text, wrapPx);
    // Colour is not part of the key; text() sets it on the shared texture at each draw.
    const SDL_Color white{255, 255, 255, 255};
    std::vector<SDL_Surface*> rendered;
    int w = 0, skip = TTF_FontLineSkip(font);
    for (auto& l : ls) {
      // An empty line gets no surface but keeps its place in the list, so the lines after it still
      // land at the right height.
      SDL_Surface* s = l.empty() ? nullptr : TTF_RenderUTF8_Blended(font, l.c_str(), white);
      rendered.push_back(s);
      if (s) w = std::max(w, s->w);
    }
    int h = skip * int(ls.size());
    // Text with nothing to show gets no texture and no cache entry.
    if (w <= 0 || h <= 0) {
      for (auto* s : rendered)
        if (s) SDL_FreeSurface(s);
      return nullptr;
    }
    SDL_Surface* all = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(all, nullptr, 0);
    for (size_t i = 0; i < rendered.size(); ++i) {
      SDL_Surface* s = rendered[i];
      if (!s) continue;
      // Copies colour and alpha unchanged. Blending onto the transparent black bitmap would darken
      // the soft glyph edges.
      SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
      // In a bitmap 100 wide, a line of 60 starts at 20 when centred and at 40 when right aligned.
      int x = hAlign == 0 ? 0 : hAlign == 1 ? (w - s->w) / 2 : w - s->w;
      SDL_Rect dst{x, int(i) * skip, s->w, s->h};
      SDL_BlitSurface(s, nullptr, all, &dst);
      SDL_FreeSurface(s);
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(r_, all);
    SDL_FreeSurface(all);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    TextEntry& e = texts_[key];
    e = {t, w, h, frame_};
    return &e;
  }

  SDL_Renderer* r_;
  std::vector<SDL_Rect> rects_;
  uint64_t frame_ = 0;
  std::unordered_map<uint64_t, TexEntry> textures_;
  std::unordered_map<std::string, TextEntry> texts_;
};

// Several renderers may each hold their own copy of a picture, so every live sink is asked to drop
// it.
void forgetTextureEverywhere(uint64_t id) {
  for (auto* s : SdlRenderer::Sink::all()) s->forget(id);
}

// ------------------------------------------------------------------ renderer

static bool gpuRenderNode() {
  // With an error code, a missing directory gives an empty loop and the answer false instead of an
  // exception.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
    if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

std::unique_ptr<SdlRenderer> SdlRenderer::forWindow(SDL_Window* window, std::string* error) {
  std::unique_ptr<SdlRenderer> r(new SdlRenderer());
  r->window_ = window;
  // SDL_RENDER_DRIVER chooses when set. Otherwise a machine without a GPU gets the software
  // renderer: its OpenGL would be Mesa's software rasteriser, which takes most of a start to
  // load (LLVM) and draws these frames more slowly. The software renderer's pixels then go to
  // the window directly rather than through an OpenGL texture (SDL_FRAMEBUFFER_ACCELERATION,
  // which also chooses when set): measured, a cold start to the home screen in half the time
  // and a quarter of the memory.
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  bool named = chosen && *chosen;
  bool software = named ? SDL_strcasecmp(chosen, "software") == 0 : !gpuRenderNode();
  if (software) SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // For a named driver the flags stay 0, leaving the choice to SDL's own reading of the hint.
  r->renderer_ = SDL_CreateRenderer(window, -1, software && !named ? SDL_RENDERER_SOFTWARE : 0);
  if (!r->renderer_) {
    // No accelerated driver: the software one always works.
    r->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!r->renderer_) {
    if (error) *error = std::string("cannot create a renderer: ") + SDL_GetError();
    return nullptr;
  }
  if (!r->init(error)) return nullptr;
  return r;
}

std::unique_ptr<SdlRenderer> SdlRenderer::offscreen(Vec2 size, std::string* error) {
  std::unique_ptr<SdlRenderer> r(new SdlRenderer());
  // Fractions are cut off, and at least one pixel remains: 300.7 becomes 300 and 0 becomes 1.
  int w = std::max(1, int(size.x)), h = std::max(1, int(size.y));
  // XRGB like an X11 window's surface, so blending gives the same pixels as on screen.
  r->surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
  if (!r->surface_) {
    if (error) *error = std::string("cannot create an offscreen surface: ") + SDL_GetError();
    return nullptr;
  }
  // The renderer draws into surface_ without owning it, so the surface has to outlive it.
  r->renderer_ = SDL_CreateSoftwareRenderer(r->surface_);
  if (!r->renderer_) {
    if (error) *error = std::string("cannot create the software renderer: ") + SDL_GetError();
    return nullptr;
  }
  if (!r->init(error)) return nullptr;
  return r;
}

// Needs renderer_ to be set, since the sink keeps that pointer.
bool SdlRenderer::init(std::string* error) {
  sink_ = std::make_unique<Sink>(renderer_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  return true;
}

SdlRenderer::~SdlRenderer() {
  // The order matters: the sink destroys textures that belong to the renderer, and the renderer
  // still points at the surface.
  sink_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

std::string SdlRenderer::driverName() const {
  SDL_RendererInfo info;
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) return info.name;
  return "none";
}

// The size is in output pixels. If it cannot be read or is empty, 1280 by 720 stands in, so layout
// does not get a zero size.
Vec2 SdlRenderer::screenSize() const {
  if (surface_) return {float(surface_->w), float(surface_->h)};
  int w = 0, h = 0;
  if (renderer_ && SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && w > 0 && h > 0)
    return {float(w), float(h)};
  return {1280, 720};
}

// Does nothing for a window or an unchanged size. Otherwise the cached textures go with the old
// renderer and are made again as they are drawn. References obtained from sink() and pointers from
// sdl() are invalid afterwards.
void SdlRenderer::resizeOffscreen(Vec2 size) {
  if (!surface_) return;
  int w = std::max(1, int(size.x)), h = std::max(1, int(size.y));
  if (w == surface_->w && h == surface_->h) return;
  sink_.reset();
  SDL_DestroyRenderer(renderer_);
  SDL_FreeSurface(surface_);
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  init(nullptr);
}

// On failure the result is an empty Pixels, which callers can test with empty().
Pixels SdlRenderer::readPixels() const {
  Pixels img;
  Vec2 s = screenSize();
  img.width = int(s.x);
  img.height = int(s.y);
  img.rgba.resize(size_t(img.width) * img.height * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(),
                           img.width * 4) != 0) {
    Log::error(std::string("render: cannot read the frame back: ") + SDL_GetError());
    return {};
  }
  // The target has no alpha of its own: what is on screen is opaque.
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

void SdlRenderer::renderFrame(Engine& engine) {
  sink_->beginFrame();
  {
    // The inner scope ends the canvas before the counters are copied.
    Canvas canvas(*sink_);
    drawFrame(engine, canvas, screenSize(), style);
  }
  stats_ = sink_->stats;
  if (capture_) lastFrame_ = readPixels();  // before presenting: the back buffer is gone after
  SDL_RenderPresent(renderer_);
  sink_->endFrame();
  // Counted again because endFrame() has just evicted old texts; the other counters were final
  // before presenting.
  stats_.textTextures = sink_->stats.textTextures;
}

}  // namespace ink
