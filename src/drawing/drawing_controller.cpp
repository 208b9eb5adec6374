/*
 * Finds a scene's drawing controller on the object named "Draw Line".
 */
#include "drawing/drawing_controller.h"

#include "platform/core/scene.h"

namespace inkfall {

DrawingController* DrawingController::of(ink::Scene& scene) {
  return scene.findComponent<DrawingController>("Draw Line");
}

}  // namespace inkfall
