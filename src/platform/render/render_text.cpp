/*
 * Turns a pixel size and a weight into an opened SDL_ttf font, breaks text into lines and measures
 * the result. A request goes from measureText to get, which looks in one process-wide cache and,
 * on a miss, tries the paths from fontFiles in order. Failures are cached as null, so a font that
 * cannot be opened costs one attempt per size and weight. The cache has no lock, so calls must not
 * overlap between threads.
 */
#include "platform/render/render_text.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/base/log.h"
#include "platform/render/render.h"

namespace ink::fonts {

namespace {

// Debian's fonts-dejavu-core, the game's declared default: used when fontconfig is not there
// or finds nothing.
constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The outline font fontconfig picks for DejaVu Sans (Book or Bold): DejaVu itself when it is
// installed, else the system's nearest sans. Empty when fontconfig finds none.
std::string fontconfigMatch(bool bold) {
  // A configuration of our own, not fontconfig's shared current one, so it must be destroyed
  // before returning.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::string path;
  FcPattern* pattern =
      FcNameParse(reinterpret_cast<const FcChar8*>(bold ? "DejaVu Sans:bold" : "DejaVu Sans"));
  if (pattern) {
    // Bitmap fonts cannot be drawn at every size.
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // Both substitutions must come before FcFontMatch: they apply the configured rules and fill in
    // the defaults that matching relies on.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* file = nullptr;
      FcBool outline = FcFalse;
      // The outline flag in the pattern is only a preference, so the match is checked again.
      // `file` points into `match`, so the path is copied out before the match is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
          FcPatternGetBool(match, FC_OUTLINE, 0, &outline) == FcResultMatch && outline)
        path = reinterpret_cast<const char*>(file);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return path;
}

}  // namespace

std::vector<std::string> fontFiles(bool bold) {
  std::vector<std::string> out;
  const char* regularEnv = std::getenv("INKFALL_FONT");
  if (bold) {
    // An override is returned alone, without the fontconfig match or the Debian path behind it. A
    // variable set to an empty string counts as unset.
    if (const char* b = std::getenv("INKFALL_FONT_BOLD"); b && *b) return {b};
    if (regularEnv && *regularEnv) {
      // A bold file beside an overridden regular one ("X.ttf" → "X-Bold.ttf"), else the regular.
      std::filesystem::path p(regularEnv);
      std::filesystem::path boldPath =
          p.parent_path() / (p.stem().string() + "-Bold" + p.extension().string());
      // With an error code, exists() does not throw: a path that cannot be checked counts as
      // absent and the regular file is used.
      std::error_code ec;
      return {std::filesystem::exists(boldPath, ec) ? boldPath.string() : p.string()};
    }
  } else if (regularEnv && *regularEnv) {
    return {regularEnv};
  }
  std::string found = fontconfigMatch(bold);
  if (!found.empty()) out.push_back(found);
  const char* fallback = bold ? kBold : kRegular;
  // Leaves out the fallback when fontconfig found that very file. An empty `found` differs from
  // it, so the list always has at least one path.
  if (found != fallback) out.push_back(fallback);
  return out;
}

namespace {

struct Cache {
  std::map<std::pair<int, bool>, TTF_Font*> fonts;
  // The arrays are indexed by weight: 0 is regular, 1 is bold.
  bool warned[2] = {false, false};
  bool resolved[2] = {false, false};
  bool announced[2] = {false, false};
  std::vector<std::string> files[2];
  ~Cache() {
    // Fonts have to be closed while SDL_ttf is still running, so this comes before TTF_Quit.
    for (auto& [k, f] : fonts)
      if (f) TTF_CloseFont(f);
    fonts.clear();
    if (TTF_WasInit()) TTF_Quit();
  }
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

TTF_Font* get(int pixelSize, bool bold) {
  // Clamped before the key is made, so requests for 600 and 512 pixels share one entry.
  pixelSize = std::clamp(pixelSize, 1, 512);
  Cache& c = cache();
  auto key = std::make_pair(pixelSize, bold);
  auto it = c.fonts.find(key);
  if (it != c.fonts.end()) return it->second;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    if (!c.warned[0]) Log::error(std::string("text: cannot start SDL_ttf: ") + TTF_GetError());
    // The library serves both weights, so one message covers them both.
    c.warned[0] = c.warned[1] = true;
    c.fonts[key] = nullptr;
    return nullptr;
  }
  // The files to try, found once per weight; a bold face that cannot be had falls back to
  // the regular one.
  if (!c.resolved[bold]) {
    c.files[bold] = fontFiles(bold);
    if (bold)
      for (const std::string& f : fontFiles(false)) c.files[bold].push_back(f);
    c.resolved[bold] = true;
  }
  TTF_Font* f = nullptr;
  for (const std::string& path : c.files[bold]) {
    f = TTF_OpenFont(path.c_str(), pixelSize);
    if (f) {
      if (!c.announced[bold])
        Log::debug("text: " + std::string(bold ? "bold" : "regular") + " font " + path);
      c.announced[bold] = true;
      break;
    }
  }
  if (!f && !c.warned[bold]) {
    c.warned[bold] = true;
    std::string tried;
    for (const std::string& path : c.files[bold]) tried += (tried.empty() ? "" : ", ") + path;
    Log::error("text: cannot open a font (tried " + tried + "; " + TTF_GetError() +
               "); install fonts-dejavu-core or set INKFALL_FONT to a .ttf file. Text is not "
               "drawn.");
  }
  if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  c.fonts[key] = f;
  return f;
}

// Blank lines are kept: "a\n" gives "a" and "", and empty text gives one empty line.
std::vector<std::string> lines(TTF_Font* font, std::string_view text, int wrapWidth) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string para(
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (wrapWidth <= 0 || !font) {
      out.push_back(para);
    } else {
      // Greedy word wrap.
      std::string line;
      size_t i = 0;
      while (i <= para.size()) {
        size_t sp = para.find(' ', i);
        std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        std::string trial = line.empty() ? word : line + " " + word;
        int w = 0, h = 0;
        TTF_SizeUTF8(font, trial.c_str(), &w, &h);
        // A line breaks only if it already holds something, so a word wider than the wrap width
        // gets its own line, uncut. At width 50, words 30, 30 and 80 pixels wide give three lines.
        if (w > wrapWidth && !line.empty()) {
          out.push_back(line);
          line = word;
        } else {
          line = trial;
        }
        if (sp == std::string::npos) break;
        i = sp + 1;
      }
      out.push_back(line);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

}  // namespace ink::fonts

namespace ink {

// The width is that of the widest line, which can exceed wrapWidth when a single word does. The
// height is the font's line skip times the line count, blank lines included.
Vec2 measureText(std::string_view text, int pixelSize, bool bold, int wrapWidth) {
  TTF_Font* f = fonts::get(pixelSize, bold);
  if (!f || text.empty()) return {};
  int maxW = 0;
  auto ls = fonts::lines(f, text, wrapWidth);
  for (auto& l : ls) {
    int w = 0, h = 0;
    if (!l.empty()) TTF_SizeUTF8(f, l.c_str(), &w, &h);
    maxW = std::max(maxW, w);
  }
  return {float(maxW), float(TTF_FontLineSkip(f) * int(ls.size()))};
}

}  // namespace ink
