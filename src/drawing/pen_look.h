// The look of a pen, taken from its stroke template ("Line/<pen>"), and the pictures drawn with
// it: the pen cursor's picture in a level (PenPicture, in the world), the same picture in a menu
// (PenIcon, in the UI), a sample stroke drawn by the template's own line renderer
// (PenStrokeSample) and the pen's name or description in a label (PenCaption). Every picture reads
// the template itself, so a pen's file is the only place that says what the pen looks like.
//
// The picture is drawn in code: a barrel in the stroke's colours and pattern, a wooden cone
// and the nib in the stroke's first colour. Its tip is the drawing point.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/core/templates.h"
#include "platform/render/line_renderer.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"

namespace inkfall {

struct PenLook {
  ink::Gradient colors = ink::Gradient::solid(ink::Color::rgba8(57, 64, 94));
  ink::LinePattern pattern = ink::LinePattern::Solid;
  ink::Color patternColor;
  float width = 0.1f;  // the stroke's width, world units
  std::string name;    // the template's meta "name" ("Ink"); empty when it has none
  std::string about;   // the template's meta "about"
};

// The look of a stroke template: its root's LineRenderer and its meta. Nullopt (with `error`
// naming the file) when the root carries no LineRenderer.
std::optional<PenLook> penLookOf(ink::Templates& templates, const ink::Template& line,
                                 std::string* error = nullptr);

// Draws the pen picture in the canvas's current units, y up: the tip at the origin, the pen
// lying along +x, 1 unit long and 0.22 wide. The caller's transform places, turns and sizes it.
void drawPenPicture(ink::Canvas& canvas, const PenLook& look);

// The picture's turn in both views: the tip down and to the left of the barrel, as a pen is
// held by a right hand (degrees, counter-clockwise from +x).
inline constexpr float kPenPictureAngle = 50;

// Loads the look of a template once, again only when the template changes.
class PenLookCache {
 public:
  // Null when there is no template or it has no LineRenderer (logged once per template).
  const PenLook* get(ink::Engine& engine, const ink::Prefab& line);

 private:
  ink::Prefab loaded_;
  std::optional<PenLook> look_;
};

// The pen picture in a level: drawn at its object's origin (the tip) in world units.
class PenPicture : public ink::Renderer2D {
 public:
  ink::Prefab linePrefab;  // "Line/<pen>"
  float length = 1.3f;     // world units from the tip to the end of the barrel
  float angle = kPenPictureAngle;

  void draw(ink::Canvas& canvas) override;

 private:
  PenLookCache look_;
};

// The pen picture fitted into a UI rectangle, centred: of `linePrefab`, or of the selected pen
// ("Line/" + "Pen", read at start) with `selectedPen`.
class PenIcon : public ink::UIElement {
 public:
  ink::Prefab linePrefab;
  bool selectedPen = false;
  float angle = kPenPictureAngle;

  PenIcon() { raycastTarget = false; }
  void start() override;
  void drawUI(ink::Canvas& canvas, const ink::UILayout& layout) override;

 private:
  PenLookCache look_;
};

// A sample stroke drawn by the template's own LineRenderer (its width, colours and pattern)
// across a UI rectangle: a gentle wave `span` world units long, scaled so that one world unit
// covers the rectangle's width / (span + the stroke's width) reference pixels.
class PenStrokeSample : public ink::UIElement {
 public:
  ink::Prefab linePrefab;
  float span = 4;           // world units from the first point to the last
  float waveHeight = 0.7f;  // world units from crest to trough

  PenStrokeSample() { raycastTarget = false; }
  ~PenStrokeSample() override;
  void drawUI(ink::Canvas& canvas, const ink::UILayout& layout) override;

  // The template's own renderer, laid along the wave (null without a usable template).
  ink::LineRenderer* renderer();

 private:
  ink::Prefab built_;
  std::unique_ptr<ink::GameObject> sample_;  // the template, built and never woken
};

// Writes a pen's name or description into the Text on its object at start.
class PenCaption : public ink::Component {
 public:
  ink::Prefab linePrefab;
  std::string show = "name";  // "name" or "about"
  std::string prefix;         // put before it ("New pen: ")

  void start() override;

 private:
  PenLookCache look_;
};

}  // namespace inkfall
