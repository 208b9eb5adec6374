/*
 * Switches one optional panel on and off and passes the quit request to the engine.
 */
#include "menus/quit_prompt.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace inkfall {

void QuitPrompt::start() {
  // Hides the panel even when the scene was saved with it showing.
  if (panel) panel->setActive(false);
}

void QuitPrompt::Ask() {
  if (panel) panel->setActive(true);
}

void QuitPrompt::Stay() {
  if (panel) panel->setActive(false);
}

void QuitPrompt::Quit() { engine().quit(); }

INK_COMPONENT(QuitPrompt, "QuitPrompt") {
  t.field("panel", &QuitPrompt::panel);
  t.op("Ask", &QuitPrompt::Ask);
  t.op("Stay", &QuitPrompt::Stay);
  t.op("Quit", &QuitPrompt::Quit);
}

}  // namespace inkfall
