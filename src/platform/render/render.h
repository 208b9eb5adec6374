// Drawing: a small 2D canvas (filled shapes, gradients, outlines, strips, textures, text) that
// the draw components use, the world draw components' base class and their per-scene list, and
// the frame pass shared by every render backend (world, then UI, then the immediate pass).
//
// Coordinates: a Canvas draws in "local units" that its transform maps to window pixels. In the
// world pass that is the object's local space (y up) composed with the camera; in the UI pass it
// is the element's rectangle in reference pixels (y down). This header includes no SDL.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace ink {

// 2D affine map: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  // (this * o)(p) = this(o(p)): o first.
  Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  float determinant() const { return a * d - b * c; }
  // Mean linear scale: how many pixels one local unit covers.
  float scale() const { return std::sqrt(std::fabs(determinant())); }
  Affine2 inverse() const;
  // No rotation or shear, positive scales: textures can be blitted.
  bool axisAligned() const { return b == 0 && c == 0 && a > 0 && d > 0; }

  static Affine2 translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine2 rotation(float radians) {
    float cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
  }
  static Affine2 scaling(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
};

// Local units of `t`'s object → world units, as Transform::transformPoint composes them.
Affine2 localToWorld(const Transform& t);
// World units → window pixels for `camera` on a window of `screen` pixels (y flips).
Affine2 worldToScreenMatrix(const Camera& camera, Vec2 screen);
// The same for a scene without a camera: a default view (half height 5) centred on the origin.
Affine2 defaultWorldToScreen(Vec2 screen);

// One corner of a triangle. Laid out like SDL_Vertex so a batch goes to SDL as it is.
struct Vertex {
  Vec2 pos;
  uint8_t r = 255, g = 255, b = 255, a = 255;
  Vec2 uv;
  static Vertex at(Vec2 p, Color c, Vec2 uv = {}) {
    return {p, c.r8(), c.g8(), c.b8(), c.a8(), uv};
  }
};

// Pixels a program made (or decoded from a file), drawn as an image. CPU copy plus a texture
// per backend that is made on first use, so textures can be made before any window exists.
// Pixels decoded from a picture file, not yet a texture: decoding may run on any thread.
struct DecodedPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width × height × 4 bytes, rows top to bottom
  std::string error;          // why there are no pixels
  bool ok() const { return error.empty(); }
};

class Texture {
 public:
  // `rgba`: width × height pixels, 4 bytes each (r, g, b, a), rows top to bottom.
  static std::shared_ptr<Texture> fromPixels(int width, int height, std::vector<uint8_t> rgba);
  // A PNG, JPEG, GIF or BMP in memory; null with `error` set when it cannot be decoded.
  static std::shared_ptr<Texture> decode(const void* data, size_t size,
                                         std::string* error = nullptr);
  static std::shared_ptr<Texture> load(const std::filesystem::path& file,
                                       std::string* error = nullptr);
  // Decodes a picture of one known format only ("PNG", "JPG", "GIF" or "BMP"): a file that
  // claims one format is never handed to another format's decoder. Safe on a worker thread.
  static DecodedPicture decodePixels(const void* data, size_t size, const std::string& format);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Replaces the pixels (same size or a new one); backends upload again on next use.
  void setPixels(int width, int height, std::vector<uint8_t> rgba);
  uint64_t id() const { return id_; }
  uint64_t version() const { return version_; }

 private:
  Texture(int w, int h, std::vector<uint8_t> rgba);
  int width_, height_;
  std::vector<uint8_t> pixels_;
  uint64_t id_;
  uint64_t version_ = 1;
};
using TexturePtr = std::shared_ptr<Texture>;

// Writes RGBA pixels (rows top to bottom) as a PNG. False with `error` on failure.
bool savePng(const std::filesystem::path& file, int width, int height,
             const std::vector<uint8_t>& rgba, std::string* error = nullptr);

enum class TextAlign {
  TopLeft,
  Top,
  TopRight,
  Left,
  Center,
  Right,
  BottomLeft,
  Bottom,
  BottomRight
};

struct TextStyle {
  float size = 32;  // font size, local units (reference pixels in the UI)
  Color color = Color::rgba8(60, 52, 66);
  bool bold = false;
  TextAlign align = TextAlign::Center;
  bool wrap = false;  // break lines at the box width (lines also break at '\n')
};

// Size of `text` in pixels at a font size of `pixelSize` pixels (multi-line aware). Zero when
// no font can be opened.
Vec2 measureText(std::string_view text, int pixelSize, bool bold, int wrapWidth = 0);

enum class GradientDirection { Vertical, Horizontal, Radial };

// What fills a shape: a colour, or a gradient across the shape's bounds. Vertical runs from the
// top edge of the local box (key 0) to its bottom (key 1), in the direction of the box's y
// axis; Horizontal from left to right; Radial from the centre out.
struct Paint {
  Color color;
  const Gradient* gradient = nullptr;  // used while the draw call runs; not kept
  GradientDirection direction = GradientDirection::Vertical;

  Paint(Color c = Color{}) : color(c) {}
  Paint(const Gradient& g, GradientDirection dir) : gradient(&g), direction(dir) {}
};

// Outlines of shapes, in the units of the box they are given (for fills clipped to a meter's
// value and for hit tests).
void shapeRoundedRect(const Rect& r, float radius, int perCorner, std::vector<Vec2>& out);
void shapeEllipse(const Rect& bounds, int segments, std::vector<Vec2>& out);
// `yDown`: the box's y axis points down the screen (the star's top point goes to smaller y).
void shapeStar(const Rect& bounds, int points, float innerRatio, bool yDown,
               std::vector<Vec2>& out);
// The part of a convex polygon where lo <= dot(p, axis) <= hi.
std::vector<Vec2> clipConvex(const std::vector<Vec2>& poly, Vec2 axis, float lo, float hi);

// Where a Canvas's triangles go: the SDL backend, or a recorder in tests, or nothing.
class CanvasSink {
 public:
  virtual ~CanvasSink() = default;
  virtual void clear(Color c) = 0;
  // Triangles in window pixels; `texture` null for plain colour.
  virtual void geometry(std::span<const Vertex> vertices, std::span<const int> indices,
                        const Texture* texture) = 0;
  // Text laid into `box` (local units) through `transform`.
  virtual void text(std::string_view text, const Rect& box, const TextStyle& style,
                    const Affine2& transform) = 0;
  virtual void setClip(const Rect* pixels) = 0;  // null: no clip
  // Optional fast paths (false: not offered; the canvas sends triangles instead). A convex
  // polygon in window pixels, one colour; pixels whose centres are inside are filled.
  virtual bool fillConvex(std::span<const Vec2> pixels, Color c) { return false; }
};

class Canvas {
 public:
  explicit Canvas(CanvasSink& sink) : sink_(sink) {}
  ~Canvas() { flush(); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void setTransform(const Affine2& m) { transform_ = m; }
  const Affine2& transform() const { return transform_; }
  // Multiplies the alpha of everything drawn (UI fades).
  void setAlpha(float a) { alpha_ = a; }
  float alpha() const { return alpha_; }
  // Soft one-pixel edges on filled shapes (on by default).
  void setAntialias(bool on) { antialias_ = on; }
  bool antialias() const { return antialias_; }
  float pixelScale() const { return transform_.scale(); }

  void clear(Color c);
  void setClip(const Rect* pixels);

  // --- Filled shapes, in local units ---
  void fillRect(const Rect& r, const Paint& paint);
  void fillRoundedRect(const Rect& r, float radius, const Paint& paint);
  void fillCircle(Vec2 centre, float radius, const Paint& paint);
  void fillEllipse(const Rect& bounds, const Paint& paint);
  // Any simple polygon (convex or not, either winding).
  void fillPolygon(std::span<const Vec2> points, const Paint& paint);
  // A five-pointed (or n-pointed) star inside `bounds`, point up in the box's y direction.
  void fillStar(const Rect& bounds, const Paint& paint, int points = 5, float innerRatio = 0.45f);

  // --- Outlines, `width` local units, drawn inside the shape's edge ---
  void outlineRect(const Rect& r, float width, Color c);
  void outlineRoundedRect(const Rect& r, float radius, float width, Color c);
  void outlineCircle(Vec2 centre, float radius, float width, Color c);
  // Closed outline of a polygon (either winding), inside its edge.
  void outlinePolygon(std::span<const Vec2> points, float width, Color c);

  // --- Lines ---
  // A mitered strip through `points` with round caps; width and colour may vary per point
  // (`widths`/`colors` empty: use `width`/`color`).
  void strip(std::span<const Vec2> points, float width, Color color,
             std::span<const float> widths = {}, std::span<const Color> colors = {});
  void line(Vec2 a, Vec2 b, float width, Color c);

  // --- Images and text ---
  void drawTexture(const Texture& texture, const Rect& dst, Color tint = Color{});
  void drawText(std::string_view text, const Rect& box, const TextStyle& style);

  // --- Raw triangles: vertices in local units (transformed here) ---
  void triangles(std::span<const Vertex> vertices, std::span<const int> indices,
                 const Texture* texture = nullptr);
  // Sends what is batched.
  void flush();

  // Segments for a circle of `radius` local units at the current scale.
  int circleSegments(float radius) const;

 private:
  // Appends a polygon given in local units (convex unless `concave`), filled with `paint`.
  void fillPath(std::span<const Vec2> local, const Paint& paint, const Rect& bounds, bool convex);
  void ring(std::span<const Vec2> outer, std::span<const Vec2> inner, Color c);
  void fringe(std::span<const Vec2> screenPts, std::span<const Color> colors, bool inward = false);
  Color paintAt(const Paint& paint, const Rect& bounds, Vec2 local) const;
  void useTexture(const Texture* t);
  Color faded(Color c) const { return {c.r, c.g, c.b, c.a * alpha_}; }

  CanvasSink& sink_;
  Affine2 transform_;
  float alpha_ = 1;
  bool antialias_ = true;
  const Texture* batchTexture_ = nullptr;
  std::vector<Vertex> verts_;
  std::vector<int> idx_;
  std::vector<Vec2> scratch_;
};

// Base of the world's draw components (lines, shapes, pictures). Subclasses that override
// onEnable/onDisable must call these.
class Renderer2D : public Component {
 public:
  Renderer2D();
  int sortingOrder = 0;  // lower draws first; then greater z first; then creation order

  // Draws in the object's local units; the canvas transform is set by the frame pass.
  virtual void draw(Canvas& canvas) = 0;

  void onEnable() override;
  void onDisable() override;
  uint64_t serial() const { return serial_; }

 private:
  uint64_t serial_;
};

// The world draw components of one scene that are enabled on active objects.
class RenderList : public SceneSystem {
 public:
  explicit RenderList(Scene& scene) : scene_(scene) {}
  void add(Renderer2D* r);
  void remove(Renderer2D* r);
  size_t size() const { return items_.size(); }
  // Appends the live ones in this scene to `out` (moving strays to their new scene's list).
  void collect(std::vector<Renderer2D*>& out);

 private:
  Scene& scene_;
  std::vector<Handle<Renderer2D>> items_;
};

// Sort key order of the world pass.
void sortForDrawing(std::vector<Renderer2D*>& items);

struct FrameStyle {
  Color barColor = Color::rgba8(28, 26, 34);  // outside the camera's 16:9 view
};

// Draws one frame of the engine's scenes onto `canvas` for a window of `screen` pixels: the
// world through the main camera, the UI canvases, then the immediate-mode pass.
void drawFrame(Engine& engine, Canvas& canvas, Vec2 screen, const FrameStyle& style = {});

// World units → window pixels for `camera` showing its view inside `pixels` (a part of the
// window: an inset), letterboxed to the camera's aspect like the whole window is.
Affine2 worldToRectMatrix(const Camera& camera, const Rect& pixels);
// The world's draw components of the active and surviving scenes, in drawing order, through
// `view`, clipped to `clip` (window pixels); the canvas transform and clip are reset after.
void drawWorld(Engine& engine, Canvas& canvas, const Affine2& view, const Rect& clip);

// Screen-space passes drawn after the world, lowest order first: the UI module adds its
// controls (order 100) and the immediate-mode pass (order 200) from static initialisers, so the
// renderer draws them without knowing the UI. Headless backends run them with no canvas; a
// pass that only draws does nothing then.
using OverlayPass = void (*)(Engine& engine, Canvas* canvas, Vec2 screen);
void addOverlayPass(int order, OverlayPass pass);
// Runs every overlay pass in order (drawFrame does this after the world).
void runOverlayPasses(Engine& engine, Canvas* canvas, Vec2 screen);

// A backend that draws nothing but still runs the UI's immediate pass, for headless runs.
class NullRenderBackend : public RenderBackend {
 public:
  explicit NullRenderBackend(Vec2 size = {1280, 720}) : size_(size) {}
  Vec2 screenSize() const override { return size_; }
  void setScreenSize(Vec2 s) { size_ = s; }
  void renderFrame(Engine& engine) override;

 private:
  Vec2 size_;
};

// Enum fields in data files, written by name.
template <class E, size_t N>
void readEnumField(const json& j, E& out, const std::pair<const char*, E> (&names)[N],
                   const char* expected) {
  if (j.is_string())
    for (auto& [n, v] : names)
      if (j.get<std::string>() == n) {
        out = v;
        return;
      }
  throw FieldError(std::string("expected ") + expected);
}

template <>
struct FieldTraits<GradientDirection> {
  static const char* name() { return "\"vertical\", \"horizontal\" or \"radial\""; }
  static void read(const json& j, GradientDirection& out, FieldContext&) {
    static const std::pair<const char*, GradientDirection> names[] = {
        {"vertical", GradientDirection::Vertical},
        {"horizontal", GradientDirection::Horizontal},
        {"radial", GradientDirection::Radial}};
    readEnumField(j, out, names, name());
  }
};

template <>
struct FieldTraits<TextAlign> {
  static const char* name() {
    return "\"topLeft\", \"top\", \"topRight\", \"left\", \"center\", \"right\", "
           "\"bottomLeft\", \"bottom\" or \"bottomRight\"";
  }
  static void read(const json& j, TextAlign& out, FieldContext&) {
    static const std::pair<const char*, TextAlign> names[] = {
        {"topLeft", TextAlign::TopLeft},        {"top", TextAlign::Top},
        {"topRight", TextAlign::TopRight},      {"left", TextAlign::Left},
        {"center", TextAlign::Center},          {"right", TextAlign::Right},
        {"bottomLeft", TextAlign::BottomLeft},  {"bottom", TextAlign::Bottom},
        {"bottomRight", TextAlign::BottomRight}};
    readEnumField(j, out, names, name());
  }
};

}  // namespace ink
