// Compiled by the wall tests with the game's include path: an outside library's header must
// stop the build with the owning module's message.
#include INK_PROBE_HEADER
