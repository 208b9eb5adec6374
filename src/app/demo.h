// The physics demo scene (--scene Demo): bodies fall on a ground, a zone lights up while a body
// is inside, and strokes drawn with the mouse or a finger become bodies too.
#pragma once

#include "platform/core/engine.h"

namespace inkapp {

// Replaces the active scene with the demo.
void openDemo(ink::Engine& engine);

}  // namespace inkapp
