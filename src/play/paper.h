// The ruled paper everything is drawn on, as far as the window reaches whatever its shape:
// evenly spaced rules across and two margin lines down the left side.
//
// PaperRules: in a level's world, behind everything (world units, y up). The rules lie at
//   y = phase + k × spacing for every whole k; the margins run the whole visible height.
// RuledPaper: a UI element (reference pixels, y down) that fills its rectangle with the paper
//   colour; its rules lie at phase + k × spacing from the rectangle's vertical centre and its
//   margins at their distance from its left edge.
#pragma once

#include <vector>

#include "platform/base/math.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace inkfall {

struct PaperMargin {
  float x = 0;      // world units (PaperRules) or reference pixels from the left (RuledPaper)
  float width = 0;  // same units
  ink::Color color;
};

class PaperRules : public ink::Renderer2D {
 public:
  float spacing = 0.8f;  // world units between rules
  float phase = 0.4f;    // a rule lies at this height
  float lineWidth = 0.03f;
  ink::Color lineColor = ink::Color::rgba8(205, 219, 234, 204);
  std::vector<PaperMargin> margins;

  void draw(ink::Canvas& canvas) override;
};

class RuledPaper : public ink::UIElement {
 public:
  RuledPaper() { raycastTarget = false; }
  ink::Color color = ink::Color::rgba8(246, 241, 230);
  float spacing = 57.6f;  // reference pixels between rules
  float phase = 28.8f;    // a rule lies this far below the vertical centre
  float lineWidth = 2;
  ink::Color lineColor = ink::Color::rgba8(205, 219, 234, 204);
  std::vector<PaperMargin> margins;

  void drawUI(ink::Canvas& canvas, const ink::UILayout& layout) override;
};

}  // namespace inkfall
