/*
 * Draws evenly spaced rules and margin lines, across the window for PaperRules and inside a UI
 * rectangle for RuledPaper. Both drawing methods ask rulesWithin for the whole k inside their
 * visible span, cap that range and fill one thin rectangle per rule. Margins go on last, over the
 * rules.
 */
#include "play/paper.h"

#include <algorithm>
#include <cmath>

#include "platform/core/registry.h"

namespace inkfall {

namespace {

// The first and last whole k with phase + k × spacing inside [lo, hi].
std::pair<long, long> rulesWithin(float lo, float hi, float phase, float spacing) {
  // With lo -1, hi 2.2, phase 0.4 and spacing 0.8 this gives -1 to 2: rules at -0.4, 0.4, 1.2 and
  // 2. If no rule fits, first exceeds last and the callers' loops do nothing. Spacing must be
  // above 0.
  return {long(std::ceil((lo - phase) / spacing)), long(std::floor((hi - phase) / spacing))};
}

constexpr long kMostRules = 400;  // a guard against a spacing far too small for the window

}  // namespace

void PaperRules::draw(ink::Canvas& canvas) {
  if (spacing <= 0) return;
  // The window's corners in this object's units: the paper reaches past the level's view.
  ink::Vec2 screen = engine().screenSize();
  ink::Affine2 toLocal = canvas.transform().inverse();
  // World y runs up, so either corner can hold the smaller value; sorting them keeps the widths
  // and heights below positive.
  ink::Vec2 a = toLocal.apply({0, 0}), b = toLocal.apply(screen);
  float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  auto [first, last] = rulesWithin(y0, y1, phase, spacing);
  last = std::min(last, first + kMostRules);
  for (long k = first; k <= last; ++k) {
    float y = phase + float(k) * spacing;
    canvas.fillRect({x0, y - lineWidth * 0.5f, x1 - x0, lineWidth}, lineColor);
  }
  for (const PaperMargin& m : margins)
    canvas.fillRect({m.x - m.width * 0.5f, y0, m.width, y1 - y0}, m.color);
}

void RuledPaper::drawUI(ink::Canvas& canvas, const ink::UILayout& layout) {
  ink::Rect r = layout.localRect();
  canvas.fillRect(r, color);
  if (spacing > 0) {
    float mid = r.h * 0.5f;
    // k counts from the centre: in a rectangle 200 high, mid is 100 and the default spacing and
    // phase give k from -2 to 1, rules at y 13.6 to 186.4.
    auto [first, last] = rulesWithin(-mid, mid, phase, spacing);
    last = std::min(last, first + kMostRules);
    for (long k = first; k <= last; ++k) {
      float y = mid + phase + float(k) * spacing;
      canvas.fillRect({0, y - lineWidth * 0.5f, r.w, lineWidth}, lineColor);
    }
  }
  for (const PaperMargin& m : margins)
    canvas.fillRect({m.x - m.width * 0.5f, 0, m.width, r.h}, m.color);
}

}  // namespace inkfall

namespace ink {
template <>
struct FieldTraits<inkfall::PaperMargin> {
  static const char* name() { return "a margin {\"x\": number, \"width\": number, \"color\": colour}"; }
  static void read(const json& j, inkfall::PaperMargin& out, FieldContext& ctx) {
    // All three keys are checked before any is read, so an incomplete margin throws with out still
    // unchanged.
    if (!j.is_object() || !j.contains("x") || !j.contains("width") || !j.contains("color"))
      throw FieldError(std::string("expected ") + name());
    readField(j["x"], out.x, ctx);
    readField(j["width"], out.width, ctx);
    readField(j["color"], out.color, ctx);
  }
};
}  // namespace ink

namespace inkfall {

INK_COMPONENT(PaperRules, "PaperRules") {
  t.field("sortingOrder", &PaperRules::sortingOrder);
  t.field("spacing", &PaperRules::spacing);
  t.field("phase", &PaperRules::phase);
  t.field("lineWidth", &PaperRules::lineWidth);
  t.field("lineColor", &PaperRules::lineColor);
  t.field("margins", &PaperRules::margins);
}

INK_COMPONENT(RuledPaper, "RuledPaper") {
  t.field("color", &RuledPaper::color);
  t.field("spacing", &RuledPaper::spacing);
  t.field("phase", &RuledPaper::phase);
  t.field("lineWidth", &RuledPaper::lineWidth);
  t.field("lineColor", &RuledPaper::lineColor);
  t.field("margins", &RuledPaper::margins);
}

}  // namespace inkfall
