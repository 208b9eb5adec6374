/*
 * Copies the pen's position to this object every frame, with the pen looked up at start if the
 * scene gave none.
 */
#include "mechanisms/mini_camera.h"

#include "platform/base/log.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "play/ui_control.h"

namespace inkfall {

void MiniCamera::start() {
  ink::GameObject* hub = scene().find("MainUI");
  uiControl = hub ? hub->getComponent<UIControl>() : nullptr;
  // Without a pen of its own it follows the drawing pen.
  if (!pen) pen = scene().findWithTagFirst("Pen");
  if (!pen) ink::Log::warning("MiniCamera on \"" + gameObject().name + "\": no pen to follow");
}

void MiniCamera::update() {
  // The handle is checked each frame; with no pen the camera is left where it is.
  if (ink::GameObject* p = pen.get()) transform().setPosition(p->transform().position());
}

INK_COMPONENT(MiniCamera, "MiniCamera") {
  t.field("pen", &MiniCamera::pen);
  t.field("offset", &MiniCamera::offset);
}

}  // namespace inkfall
