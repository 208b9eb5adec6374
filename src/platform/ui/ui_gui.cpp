/*
 * Gives components their onGUI calls once per overlay pass, through a Gui that lives only for that
 * pass and whose buttons both draw and report clicks in one call. A button is known by its place
 * in the call order, and the id of the pressed one is kept in an engine service because the Gui is
 * rebuilt each time. After the calls, the pass flushes the canvas, hands the button rectangles to
 * UIEvents and clears the press once the pointer is up.
 */
#include "platform/ui/ui_gui.h"

#include "platform/ui/ui.h"

namespace ink {

namespace {

// Which immediate-mode control holds the pointer, across passes.
struct GuiState : EngineService {
  // −1 means no button is held; ids start at 0.
  int active = -1;
};

GuiState& state(Engine& e) {
  if (auto* s = e.service<GuiState>()) return *s;
  return e.setService(std::make_unique<GuiState>());
}

}  // namespace

Gui::Gui(Engine& engine, Canvas* canvas, Vec2 screen)
    : engine_(engine), canvas_(canvas), screen_(screen) {}

bool Gui::button(const Rect& rect, const Texture* texture, std::string_view caption) {
  // The buttons called before this one must stay the same from press to release, or the stored id
  // points at another button.
  int id = nextId_++;
  rects_.push_back(rect);
  Input& in = engine_.input();
  GuiState& st = state(engine_);
  Vec2 p = in.pointerPosition();
  bool over = rect.contains(p);
  // Where buttons overlap, the one called first takes the press, since `active` is then no longer
  // negative.
  if (in.pointerPressed() && over && st.active < 0) st.active = id;
  bool clicked = in.pointerReleased() && st.active == id && over;
  bool held = st.active == id && in.pointerHeld();

  if (canvas_) {
    canvas_->setTransform({});
    canvas_->setAlpha(1);
    Color tint = held ? Color::rgba8(225, 225, 225) : Color{};
    if (texture) {
      canvas_->drawTexture(*texture, rect, tint);
    } else {
      float radius = std::min(rect.w, rect.h) * 0.25f;
      canvas_->fillRoundedRect(rect, radius,
                               held ? Color::rgba8(214, 206, 230) : Color::rgba8(248, 244, 252));
      canvas_->outlineRoundedRect(rect, radius, 2, Color::rgba8(120, 108, 140));
    }
    if (!caption.empty()) {
      TextStyle s;
      s.size = std::max(10.f, rect.h * 0.4f);
      s.bold = true;
      canvas_->drawText(caption, rect, s);
    }
  }
  return clicked;
}

void Gui::label(const Rect& rect, std::string_view text, const TextStyle& style) {
  if (!canvas_) return;
  canvas_->setTransform({});
  canvas_->drawText(text, rect, style);
}

void Gui::box(const Rect& rect, Color color, float cornerRadius) {
  if (!canvas_) return;
  canvas_->setTransform({});
  if (cornerRadius > 0)
    canvas_->fillRoundedRect(rect, cornerRadius, color);
  else
    canvas_->fillRect(rect, color);
}

void Gui::image(const Rect& rect, const Texture& texture) {
  if (!canvas_) return;
  canvas_->setTransform({});
  canvas_->drawTexture(texture, rect);
}

namespace {
// Last of the overlays; it also runs headless (no canvas), where buttons still take clicks.
const bool kGuiPass = (addOverlayPass(200, runGuiPass), true);
}  // namespace

void runGuiPass(Engine& engine, Canvas* canvas, Vec2 screen) {
  Gui gui(engine, canvas, screen);
  // Handles, because one onGUI may destroy or disable a component still waiting; each is looked up
  // and checked again.
  std::vector<Handle<Component>> wanting;
  for (Scene* s : {&engine.scene(), &engine.persistentScene()})
    for (Component* c : s->components())
      if (c->isActiveAndEnabled() && c->wantsGUI()) wanting.emplace_back(c);
  for (auto& h : wanting)
    if (Component* c = h.get(); c && c->isActiveAndEnabled()) c->onGUI(gui);
  if (canvas) canvas->flush();
  UIEvents::of(engine).setGuiRects(gui.controlRects());
  Input& in = engine.input();
  // Cleared only after the calls, so that a button can still match its id in the pass that sees
  // the release.
  if (in.pointerReleased() || !in.pointerHeld()) state(engine).active = -1;
}

}  // namespace ink
