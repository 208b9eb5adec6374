// Fonts for the renderer: DejaVu Sans (regular and bold) found through fontconfig, opened
// once per pixel size. Engine-internal: the game measures and draws text through render.h.
#pragma once

#include <SDL_ttf.h>

#include <string>
#include <string_view>
#include <vector>

namespace ink::fonts {

// The font files to try, best first. Regular: $INKFALL_FONT; else the file fontconfig
// matches to "DejaVu Sans", then Debian's /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
// (fonts-dejavu-core). Bold: $INKFALL_FONT_BOLD, else "X-Bold.ttf" beside $INKFALL_FONT (or
// that file itself), else fontconfig's "DejaVu Sans:bold", then DejaVuSans-Bold.ttf.
std::vector<std::string> fontFiles(bool bold);

// The font at `pixelSize` pixels, from the first of fontFiles() that opens (bold falls back
// to the regular files), or null (logged once) when none does.
TTF_Font* get(int pixelSize, bool bold);

// Splits text into the lines drawn for a wrap width in pixels (0: break only at '\n').
std::vector<std::string> lines(TTF_Font* font, std::string_view text, int wrapWidth);

}  // namespace ink::fonts
