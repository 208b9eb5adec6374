/*
 * Turns a stroke template into pictures and text for its pen. A template is built briefly, its
 * renderer's colours, pattern and width are copied out with the meta texts, and the result is
 * cached until the template changes. The world and UI views share one painting routine that works
 * in a unit frame, and differ just in the transform they set around it. The stroke sample works
 * differently: it keeps the built template and lets that template's renderer draw a wave.
 */
#include "drawing/pen_look.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/store/prefs.h"
#include "save/keys.h"

namespace inkfall {

using ink::Affine2;
using ink::Color;
using ink::Paint;
using ink::Rect;
using ink::Vec2;

namespace {

// The picture's parts along its length (fractions of it) and its half width.
constexpr float kNibEnd = 0.1f;
// Each value is where a part ends and the next begins: the cone runs to 0.27, the barrel from
// there to 0.86 and the cap to 0.97.
constexpr float kConeEnd = 0.27f;
constexpr float kBarrelEnd = 0.86f;
constexpr float kCapEnd = 0.97f;
constexpr float kHalfWidth = 0.11f;
// Similar triangles: 0.11 * 0.1 / 0.27 is about 0.041, the cone's half width at the nib's end, so
// the nib's sides lie exactly on the cone's.
constexpr float kNibHalfWidth = kHalfWidth * kNibEnd / kConeEnd;

const Color kWood = Color::rgba8(242, 215, 174);
const Color kRim = Color::rgba8(59, 53, 80, 210);

// Factors above 1 brighten, and nothing is clamped here; alpha is kept.
Color shade(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

std::string metaText(const ink::Template& t, const char* key) {
  const ink::json& meta = t.meta();
  // A missing key or a value that is not a string gives an empty text, not an error.
  if (meta.is_object() && meta.contains(key) && meta[key].is_string())
    return meta[key].get<std::string>();
  return {};
}

// Rotation by `degrees` then the picture's length as its unit.
Affine2 pictureFrame(float degrees, float length) {
  // The scale is the same on both axes, so turning and sizing could swap places without changing
  // the result.
  return Affine2::rotation(degrees * ink::kPi / 180.f) * Affine2::scaling({length, length});
}

}  // namespace

std::optional<PenLook> penLookOf(ink::Templates& templates, const ink::Template& line,
                                 std::string* error) {
  std::string buildError;
  // The renderer pointer below points into this temporary tree, so whatever the look needs must be
  // copied before the function returns.
  std::unique_ptr<ink::GameObject> tree = templates.build(line, &buildError);
  const ink::LineRenderer* renderer = tree ? tree->getComponent<ink::LineRenderer>() : nullptr;
  if (!renderer) {
    // Two failures meet here: without a tree the build error is reported, with one the missing
    // renderer is.
    if (error)
      *error = line.file() + ": " +
               (tree ? "the stroke template's root has no LineRenderer" : buildError);
    return std::nullopt;
  }
  PenLook look;
  look.colors = renderer->colorGradient;
  // drawPenPicture takes the first and last key without checking, so a look must never leave here
  // with an empty gradient.
  if (look.colors.keys.empty()) look.colors = ink::Gradient::solid(Color::rgba8(57, 64, 94));
  look.pattern = renderer->pattern;
  look.patternColor = renderer->patternColor;
  look.width = renderer->startWidth;
  look.name = metaText(line, "name");
  look.about = metaText(line, "about");
  return look;
}

// Shapes are painted back to front, so their order matters: each later part covers the edges of
// those before it. The gradient in `look` must hold at least one key.
void drawPenPicture(ink::Canvas& canvas, const PenLook& look) {
  const Color first = look.colors.keys.front().color;
  const Color last = look.colors.keys.back().color;
  const float hw = kHalfWidth;

  // A soft shadow keeps the pen readable over strokes of its own colour.
  const Vec2 silhouette[] = {
      {0, 0}, {kConeEnd, -hw}, {kCapEnd, -hw}, {kCapEnd, hw}, {kConeEnd, hw}};
  std::vector<Vec2> shadow;
  // The offset is in the pen's own frame, so the shadow turns and scales with the pen.
  for (Vec2 p : silhouette) shadow.push_back(p + Vec2{0.025f, -0.035f});
  canvas.fillPolygon(shadow, Paint(Color::rgba8(45, 42, 58, 46)));

  // Wooden cone and the nib, in the ink's first colour.
  const Vec2 cone[] = {{0, 0}, {kConeEnd, -hw}, {kConeEnd, hw}};
  canvas.fillPolygon(cone, Paint(kWood));
  const Vec2 nib[] = {{0, 0}, {kNibEnd, -kNibHalfWidth}, {kNibEnd, kNibHalfWidth}};
  canvas.fillPolygon(nib, Paint(first));

  // The barrel in the stroke's own colours, first to last from the cone to the cap.
  const Rect barrel{kConeEnd, -hw, kBarrelEnd - kConeEnd, 2 * hw};
  canvas.fillRect(barrel, Paint(look.colors, ink::GradientDirection::Horizontal));
  const float length = barrel.w;
  switch (look.pattern) {
    case ink::LinePattern::Striped:
      // Slanted bands, as the stroke's stripes look where it bends.
      for (int i = 0; i < 4; ++i) {
        // The bands start at 0.12, 0.34, 0.56 and 0.78 of the barrel. The last begins at x = 0.73
        // and its top corner reaches 0.82, still short of the cap at 0.86.
        float x = kConeEnd + length * (0.12f + 0.22f * float(i));
        const Vec2 band[] = {{x, -hw}, {x + 0.05f, -hw}, {x + 0.09f, hw}, {x + 0.04f, hw}};
        canvas.fillPolygon(band, Paint(look.patternColor));
      }
      break;
    case ink::LinePattern::Dashed:
      for (int i = 0; i < 2; ++i) {
        // The dashes cover 0.25 to 0.39 and 0.60 to 0.74 of the barrel.
        float x = kConeEnd + length * (0.25f + 0.35f * float(i));
        canvas.fillRect({x, -hw, length * 0.14f, 2 * hw}, Paint(look.patternColor));
      }
      break;
    case ink::LinePattern::Dotted:
      // Beads in the stroke's colours along the barrel.
      for (int i = 0; i < 3; ++i) {
        // The same t (0.2, 0.5, 0.8) places the bead and samples the gradient, so each bead is a
        // brighter version of the barrel colour beneath it.
        float t = 0.2f + 0.3f * float(i);
        canvas.fillCircle({kConeEnd + length * t, 0}, hw * 0.55f,
                          Paint(shade(look.colors.evaluate(t), 1.15f)));
        canvas.outlineCircle({kConeEnd + length * t, 0}, hw * 0.55f, 0.012f,
                             withAlpha(shade(last, 0.7f), 0.8f));
      }
      break;
    case ink::LinePattern::Outlined:
      canvas.outlineRect(barrel, hw * 0.3f, look.patternColor);
      break;
    case ink::LinePattern::Solid:
      break;
  }
  // A gleam along the top of the barrel.
  canvas.fillRect({kConeEnd + 0.03f, hw * 0.42f, length - 0.06f, hw * 0.22f},
                  Paint(Color{1, 1, 1, 0.35f}));
  // The cap: the stroke's last colour, a little darker, with a clip.
  canvas.fillRoundedRect({kBarrelEnd, -hw, kCapEnd - kBarrelEnd, 2 * hw}, 0.03f,
                         Paint(shade(last, 0.78f)));
  canvas.fillRect({kBarrelEnd + 0.02f, hw * 0.25f, 0.03f, hw * 0.9f},
                  Paint(withAlpha(shade(last, 0.55f), 1)));
  // The rim comes last so that no fill covers it.
  canvas.outlinePolygon(silhouette, 0.018f, kRim);
}

// ------------------------------------------------------------------ PenLookCache

const PenLook* PenLookCache::get(ink::Engine& engine, const ink::Prefab& line) {
  if (line != loaded_) {
    // Remembered before the load is tried, so a template that fails is not built and logged again
    // on each draw.
    loaded_ = line;
    look_.reset();
    if (line) {
      std::string error;
      look_ = penLookOf(engine.templates(), *line, &error);
      if (!look_) ink::Log::error("Pen picture: " + error);
    }
  }
  // The pointer leads into this cache and holds until a call with a different template.
  return look_ ? &*look_ : nullptr;
}

// ------------------------------------------------------------------ PenPicture

void PenPicture::draw(ink::Canvas& canvas) {
  const PenLook* look = look_.get(engine(), linePrefab);
  if (!look) return;
  const Affine2 outer = canvas.transform();
  canvas.setTransform(outer * pictureFrame(angle, length));
  drawPenPicture(canvas, *look);
  canvas.setTransform(outer);
}

// ------------------------------------------------------------------ PenIcon

void PenIcon::start() {
  // If the selected pen's template cannot be loaded, linePrefab keeps the value it already had.
  if (!selectedPen) return;
  const int pen = engine().prefs().getInt(keys::kPen, 0);
  std::string error;
  if (ink::Prefab line = engine().templates().load(levels::lineTemplate(pen), &error))
    linePrefab = line;
  else
    ink::Log::warning("PenIcon: no stroke template for the selected pen " + std::to_string(pen) +
                      " (" + error + ")");
}

void PenIcon::drawUI(ink::Canvas& canvas, const ink::UILayout& layout) {
  const PenLook* look = look_.get(engine(), linePrefab);
  const Rect r = layout.localRect();
  // An empty rectangle would give a zero or negative length below.
  if (!look || r.w <= 0 || r.h <= 0) return;
  // The turned picture's box, per unit of length, and the length that fits the rectangle.
  const float a = angle * ink::kPi / 180.f;
  const float c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
  // These are the extents of a 0.97 by 0.22 box after the turn. At 50 degrees they are about 0.79
  // and 0.88, so a 100 by 100 rectangle gives min(126, 113) = 113 for the length.
  const float boxW = c * kCapEnd + s * 2 * kHalfWidth, boxH = s * kCapEnd + c * 2 * kHalfWidth;
  const float length = std::min(r.w / boxW, r.h / boxH);
  // The picture's own frame is y up; UI units are y down. Centre the turned box.
  const Vec2 tipToCentre{std::cos(a) * kCapEnd * 0.5f, std::sin(a) * kCapEnd * 0.5f};
  // Read from right to left: turn and size the pen, bring its middle to the origin, flip y, then
  // move to the rectangle's centre. The middle is shifted after the turn, which is why tipToCentre
  // is built from the cosine and sine.
  const Affine2 place = Affine2::translation({r.w * 0.5f, r.h * 0.5f}) * Affine2::scaling({1, -1}) *
                        Affine2::translation(tipToCentre * -length) * pictureFrame(angle, length);
  const Affine2 outer = canvas.transform();
  canvas.setTransform(outer * place);
  drawPenPicture(canvas, *look);
  canvas.setTransform(outer);
}

// ------------------------------------------------------------------ PenStrokeSample

PenStrokeSample::~PenStrokeSample() = default;

ink::LineRenderer* PenStrokeSample::renderer() {
  if (linePrefab != built_) {
    // Set before building, so a bad template is tried once and later calls just return null.
    built_ = linePrefab;
    sample_.reset();
    if (linePrefab) {
      std::string error;
      sample_ = engine().templates().build(*linePrefab, &error);
      if (!sample_) ink::Log::error("PenStrokeSample: " + error);
    }
    if (ink::LineRenderer* lr = sample_ ? sample_->getComponent<ink::LineRenderer>() : nullptr) {
      constexpr int kPoints = 48;
      std::vector<ink::Vec3> points;
      for (int i = 0; i < kPoints; ++i) {
        // Dividing by 47 makes t reach exactly 1 at the last point. With the defaults x runs from
        // -2 to 2 and y swings between 0.35 and -0.35.
        float t = float(i) / float(kPoints - 1);
        points.push_back({span * (t - 0.5f), waveHeight * 0.5f * std::sin(2 * ink::kPi * t), 0});
      }
      lr->setPositions(std::move(points));
    } else if (sample_) {
      ink::Log::error("PenStrokeSample: " + linePrefab->file() +
                      ": the stroke template's root has no LineRenderer");
      // Dropping the sample makes a template without a renderer look the same to callers as one
      // that failed to build.
      sample_.reset();
    }
  }
  return sample_ ? sample_->getComponent<ink::LineRenderer>() : nullptr;
}

void PenStrokeSample::drawUI(ink::Canvas& canvas, const ink::UILayout& layout) {
  ink::LineRenderer* lr = renderer();
  const Rect r = layout.localRect();
  if (!lr || r.w <= 0 || r.h <= 0) return;
  const float w = std::max(lr->startWidth, lr->endWidth);
  // The stroke's width is added because half of it sticks out at each side. With span 4, wave 0.7
  // and width 0.1, a 410 by 100 rectangle gives min(100, 125) = 100.
  const float scale = std::min(r.w / (span + w), r.h / (waveHeight + w));
  const Affine2 outer = canvas.transform();
  // The negative y scale turns the y-up wave upright in the y-down UI.
  canvas.setTransform(outer * Affine2::translation({r.w * 0.5f, r.h * 0.5f}) *
                      Affine2::scaling({scale, -scale}));
  lr->draw(canvas);
  canvas.setTransform(outer);
}

// ------------------------------------------------------------------ PenCaption

void PenCaption::start() {
  ink::Text* label = gameObject().getComponent<ink::Text>();
  const PenLook* look = look_.get(engine(), linePrefab);
  // A missing look is not reported here: the cache has already logged a failed template, and
  // having no template is allowed.
  if (!label || !look) {
    if (!label) ink::Log::error("PenCaption on \"" + gameObject().name + "\": no Text to write");
    return;
  }
  // Any value of `show` other than "about" gives the name.
  label->setText(prefix + (show == "about" ? look->about : look->name));
}

// ------------------------------------------------------------------ registration

INK_COMPONENT(PenPicture, "PenPicture") {
  t.field("linePrefab", &PenPicture::linePrefab);
  t.field("length", &PenPicture::length);
  t.field("angle", &PenPicture::angle);
  t.field("sortingOrder", &PenPicture::sortingOrder);
}

INK_COMPONENT(PenIcon, "PenIcon") {
  t.field("linePrefab", &PenIcon::linePrefab);
  t.field("selectedPen", &PenIcon::selectedPen);
  t.field("angle", &PenIcon::angle);
}

INK_COMPONENT(PenStrokeSample, "PenStrokeSample") {
  t.field("linePrefab", &PenStrokeSample::linePrefab);
  t.field("span", &PenStrokeSample::span);
  t.field("waveHeight", &PenStrokeSample::waveHeight);
}

INK_COMPONENT(PenCaption, "PenCaption") {
  t.field("linePrefab", &PenCaption::linePrefab);
  t.field("show", &PenCaption::show);
  t.field("prefix", &PenCaption::prefix);
}

}  // namespace inkfall
