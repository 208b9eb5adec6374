// Which levels exist: a level is offered (its button opens, Next leads to it, its mode's card
// opens) only when its file Level/NNN is in the game's data. As level files are added, the
// buttons open by themselves.
#pragma once

namespace ink {
class Engine;
}

namespace inkfall {

// Level/NNN of global level number `level` is a file of the engine's data.
bool levelFileExists(ink::Engine& engine, int level);
// How many of a mode's levels (1 basic ... 4 space) have a file; 0 for an unknown mode.
int levelFilesInMode(ink::Engine& engine, int mode);

}  // namespace inkfall
