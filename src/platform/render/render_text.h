// Fonts for the renderer: DejaVu Sans (regular and bold) from the system, opened once per
// pixel size. Engine-internal: the game measures and draws text through render.h.
#pragma once

#include <SDL_ttf.h>

#include <string>
#include <string_view>
#include <vector>

namespace ink::fonts {

// The font at `pixelSize` pixels, or null (logged once) when no font file can be opened.
// Regular: $INKFALL_FONT, else /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf.
// Bold: $INKFALL_FONT_BOLD, else DejaVuSans-Bold.ttf beside it, else the regular font.
TTF_Font* get(int pixelSize, bool bold);

// Splits text into the lines drawn for a wrap width in pixels (0: break only at '\n').
std::vector<std::string> lines(TTF_Font* font, std::string_view text, int wrapWidth);

}  // namespace ink::fonts
