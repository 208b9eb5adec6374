// Command line of the inkfall executable. Options are a table (name, value, help, how it is
// applied), so new ones are one row; a first word that is not an option names a command.
// The --help text and the manual page (manpage.h) are both made from these tables and the
// ones for the environment, the files and the exit status below, so they always agree.
#pragma once

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace inkapp {

struct Options {
  bool headless = false;
  std::string scene;                 // --scene NAME
  std::optional<int> level;          // --level N
  std::filesystem::path saveDir;     // --save-dir: saves and the log; empty: the XDG folders
  int frames = 0;                    // stop after this many frames; 0 runs until closed
  std::filesystem::path screenshot;  // PNG of the last frame (needs --frames)
  bool fullscreen = false;
  bool fixedTime = false;          // frames of 1/60 s even in a window (repeatable runs)
  std::filesystem::path record;    // --record FILE: the pointer input, written at exit
  std::filesystem::path replay;    // --replay FILE: pointer input to play back
  int width = 1280, height = 720;  // window size, points
  bool help = false, version = false;
  std::string command;                 // "" plays the game
  std::vector<std::string> arguments;  // words after the command
};

struct OptionSpec {
  std::string name;       // "--frames"
  std::string valueName;  // "N"; empty for a flag
  std::string help;
  // Stores the value; returns an error text ("" when fine).
  std::function<std::string(Options&, const std::string&)> apply;
  // Other spellings: a short form ("-h") is shown before the name, an older long one after
  // the help ("also --data-dir").
  std::vector<std::string> aliases = {};
};

struct CommandSpec {
  std::string name;
  std::string help;
};

inline std::string parseInt(const std::string& text, int lo, int hi, int& out) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size())
    return "expects a whole number, got \"" + text + "\"";
  if (v < lo || v > hi)
    return "expects a number from " + std::to_string(lo) + " to " + std::to_string(hi);
  out = v;
  return "";
}

inline const std::vector<OptionSpec>& optionSpecs() {
  static const std::vector<OptionSpec> specs = {
      {"--headless", "", "run without a window (no display needed)",
       [](Options& o, const std::string&) {
         o.headless = true;
         return std::string();
       }},
      {"--scene", "NAME", "open the scene NAME (\"Demo\": the physics demo)",
       [](Options& o, const std::string& v) {
         o.scene = v;
         return v.empty() ? std::string("expects a scene name") : std::string();
       }},
      {"--level", "N", "play level N (1-150): stores it and opens the play scene",
       [](Options& o, const std::string& v) {
         int n = 0;
         std::string e = parseInt(v, 1, 150, n);
         if (e.empty()) o.level = n;
         return e;
       }},
      {"--save-dir",
       "DIR",
       "keep saves and the log in DIR",
       [](Options& o, const std::string& v) {
         o.saveDir = v;
         return v.empty() ? std::string("expects a directory") : std::string();
       },
       {"--data-dir"}},
      {"--frames", "N", "stop after N frames",
       [](Options& o, const std::string& v) { return parseInt(v, 1, 100000000, o.frames); }},
      {"--screenshot", "FILE", "with --frames N: write frame N as a PNG to FILE",
       [](Options& o, const std::string& v) {
         o.screenshot = v;
         return v.empty() ? std::string("expects a file name") : std::string();
       }},
      {"--fullscreen", "", "start in full screen (F11 or Alt+Enter toggles; the choice is remembered)",
       [](Options& o, const std::string&) {
         o.fullscreen = true;
         return std::string();
       }},
      {"--fixed-time", "", "every frame lasts 1/60 s of game time, even in a window",
       [](Options& o, const std::string&) {
         o.fixedTime = true;
         return std::string();
       }},
      {"--record", "FILE", "with --level N: write the pointer input to FILE when the game exits",
       [](Options& o, const std::string& v) {
         o.record = v;
         return v.empty() ? std::string("expects a file name") : std::string();
       }},
      {"--replay", "FILE", "with --level N: play back pointer input recorded with --record",
       [](Options& o, const std::string& v) {
         o.replay = v;
         return v.empty() ? std::string("expects a file name") : std::string();
       }},
      {"--size", "WxH", "window size in points (default 1280x720)",
       [](Options& o, const std::string& v) {
         size_t x = v.find('x');
         if (x == std::string::npos) return std::string("expects WIDTHxHEIGHT, like 1280x720");
         std::string e = parseInt(v.substr(0, x), 160, 16384, o.width);
         if (e.empty()) e = parseInt(v.substr(x + 1), 90, 16384, o.height);
         return e;
       }},
      {"--help",
       "",
       "show this help",
       [](Options& o, const std::string&) {
         o.help = true;
         return std::string();
       },
       {"-h"}},
      {"--version",
       "",
       "show the version",
       [](Options& o, const std::string&) {
         o.version = true;
         return std::string();
       },
       {"-V"}},
  };
  return specs;
}

// Commands other than playing.
inline const std::vector<CommandSpec>& commandSpecs() {
  static const std::vector<CommandSpec> commands = {
      {"verify-levels", "[FIRST [LAST]] [--threads N]: prove levels headless with their reference solutions"},
      {"probe-levels",
       "[FIRST [LAST]] [--seed N] [--candidates N] [--threads N] [--csv FILE] [--json FILE]: "
       "measure levels with a seeded family of candidate strokes"},
  };
  return commands;
}

struct HelpEntry {
  std::string name;  // "INKFALL_DATA", a file, an exit status
  std::string help;
};

// Environment variables the game reads.
inline const std::vector<HelpEntry>& environmentHelp() {
  static const std::vector<HelpEntry> entries = {
      {"INKFALL_DATA", "the game's data folder (default: share/inkfall beside the program's bin/)"},
      {"INKFALL_FONT", "a .ttf font for all text (default: DejaVu Sans through fontconfig)"},
      {"INKFALL_FONT_BOLD", "a .ttf font for bold text (default: X-Bold.ttf beside INKFALL_FONT)"},
      {"INKFALL_LOG", "debug, warning or error: the log's level (default: info)"},
      {"INKFALL_STORE_URI, INKFALL_REMOTE_CONFIG_URL, ...",
       "override the build settings in the data folder's settings.json (see the README)"},
      {"XDG_DATA_HOME", "saves go to $XDG_DATA_HOME/inkfall (default: ~/.local/share/inkfall)"},
      {"XDG_STATE_HOME",
       "the log goes to $XDG_STATE_HOME/inkfall (default: ~/.local/state/inkfall)"},
      {"DISPLAY, WAYLAND_DISPLAY", "the display the window opens on (without one, use --headless)"},
      {"SDL_VIDEODRIVER, SDL_AUDIODRIVER, SDL_RENDER_DRIVER",
       "SDL's choice of video, sound and drawing backends (\"dummy\": none)"},
  };
  return entries;
}

// Files the game reads and writes.
inline const std::vector<HelpEntry>& filesHelp() {
  static const std::vector<HelpEntry> entries = {
      {"~/.local/share/inkfall/prefs.db",
       "progress, coins, pens and settings (SQLite; with --save-dir, DIR/prefs.db)"},
      {"~/.local/share/inkfall/analytics.jsonl", "play events, one JSON object a line"},
      {"~/.local/state/inkfall/inkfall.log",
       "the log, timestamped; past 2 MB it moves to inkfall.log.1 (with --save-dir, in DIR)"},
      {"PREFIX/share/inkfall/", "the game's data: scenes, levels, templates, settings"},
  };
  return entries;
}

// What the exit status means.
inline const std::vector<HelpEntry>& exitStatusHelp() {
  static const std::vector<HelpEntry> entries = {
      {"0", "the game or the command finished"},
      {"1",
       "it could not start or run (no display, no data, a file it could not write), or a "
       "command found a fault (verify-levels: a level that fails)"},
      {"2", "the command line was wrong"},
  };
  return entries;
}

// "-h, --help": the short spellings, then the name and its value.
inline std::string optionTitle(const OptionSpec& s) {
  std::string out;
  for (const std::string& a : s.aliases)
    if (a.rfind("--", 0) != 0) out += a + ", ";
  out += s.name + (s.valueName.empty() ? "" : " " + s.valueName);
  return out;
}

// The help text with its longer spellings named ("... (also --data-dir)").
inline std::string optionHelp(const OptionSpec& s) {
  std::string also;
  for (const std::string& a : s.aliases)
    if (a.rfind("--", 0) == 0) also += (also.empty() ? "" : ", ") + a;
  return also.empty() ? s.help : s.help + " (also " + also + ")";
}

inline std::string usage() {
  // Two columns: the name padded to 24 characters (on its own line when longer), the help
  // wrapped at word breaks to fit 80 columns.
  auto row = [](const std::string& left, const std::string& right) {
    constexpr size_t kIndent = 24, kWidth = 80;
    std::string out = "  " + left;
    if (out.size() + 1 > kIndent)
      out += "\n" + std::string(kIndent, ' ');
    else
      out += std::string(kIndent - out.size(), ' ');
    size_t column = kIndent, start = 0;
    bool first = true;
    while (start < right.size()) {
      size_t end = right.find(' ', start);
      if (end == std::string::npos) end = right.size();
      std::string word = right.substr(start, end - start);
      if (!first && column + 1 + word.size() > kWidth) {
        out += "\n" + std::string(kIndent, ' ');
        column = kIndent;
        first = true;
      }
      if (!first) {
        out += ' ';
        ++column;
      }
      out += word;
      column += word.size();
      first = false;
      start = end + 1;
    }
    return out + "\n";
  };
  std::string out = "usage: inkfall [options]";
  if (!commandSpecs().empty()) out += " [command ...]";
  out += "\n\nInkfall: draw strokes that become bodies.\n\noptions:\n";
  for (const OptionSpec& s : optionSpecs()) out += row(optionTitle(s), optionHelp(s));
  if (!commandSpecs().empty()) {
    out += "\ncommands:\n";
    for (const CommandSpec& c : commandSpecs()) out += row(c.name, c.help);
  }
  out += "\nenvironment:\n";
  for (const HelpEntry& e : environmentHelp()) out += row(e.name, e.help);
  out += "\nfiles:\n";
  for (const HelpEntry& e : filesHelp()) out += row(e.name, e.help);
  out += "\nexit status:\n";
  for (const HelpEntry& e : exitStatusHelp()) out += row(e.name, e.help);
  return out;
}

// Levenshtein distance, for "did you mean" hints.
inline size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1 : 0)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// The known word nearest to `word` (a typo or the start of one), or "" when none is close.
// `known` pairs each spelling with the word to suggest for it (an old spelling suggests the
// current one). Words of three characters or fewer ("-v") match only by letter case.
inline std::string nearestWord(const std::string& word,
                               const std::vector<std::pair<std::string, std::string>>& known) {
  auto lower = [](std::string t) {
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  std::string best;
  size_t bestDistance = word.size() <= 3 ? 1 : 3;  // more edits: another word, not a typo
  for (const auto& [spelling, suggestion] : known) {
    size_t d = editDistance(lower(word), lower(spelling));
    if (word.size() >= 4 && spelling.rfind(word, 0) == 0) d = std::min<size_t>(d, 1);
    if (d < bestDistance) {
      bestDistance = d;
      best = suggestion;
    }
  }
  return best;
}

struct ParseResult {
  Options options;
  std::string error;  // one line; empty on success
  bool ok() const { return error.empty(); }
};

// `args` without the program name. Accepts "--name value" and "--name=value".
inline ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  Options& o = r.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!o.command.empty()) {
      o.arguments.push_back(a);
      continue;
    }
    if (a.empty() || a[0] != '-') {
      bool known = false;
      std::vector<std::pair<std::string, std::string>> names;
      for (const CommandSpec& c : commandSpecs()) {
        known = known || c.name == a;
        names.emplace_back(c.name, c.name);
      }
      if (!known) {
        std::string near = nearestWord(a, names);
        r.error = "unknown command \"" + a + "\"" +
                  (near.empty() ? "" : " (did you mean " + near + "?)") +
                  "; type \"inkfall --help\" to see the commands";
        return r;
      }
      o.command = a;
      continue;
    }
    std::string name = a, value;
    bool inlineValue = false;
    if (size_t eq = a.find('='); eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    }
    const OptionSpec* spec = nullptr;
    std::vector<std::pair<std::string, std::string>> names;
    for (const OptionSpec& s : optionSpecs()) {
      if (s.name == name || std::find(s.aliases.begin(), s.aliases.end(), name) != s.aliases.end())
        spec = &s;
      names.emplace_back(s.name, s.name);
      for (const std::string& a : s.aliases)
        names.emplace_back(a, a.rfind("--", 0) == 0 ? s.name : a);
    }
    if (!spec) {
      std::string near = nearestWord(name, names);
      r.error = "unknown option " + name + (near.empty() ? "" : " (did you mean " + near + "?)") +
                "; type \"inkfall --help\" to see the options";
      return r;
    }
    if (spec->valueName.empty()) {
      if (inlineValue) {
        r.error = name + " takes no value";
        return r;
      }
    } else if (!inlineValue) {
      if (i + 1 >= args.size()) {
        r.error = name + " expects " + spec->valueName;
        return r;
      }
      value = args[++i];
    }
    if (std::string e = spec->apply(o, value); !e.empty()) {
      r.error = name + " " + e;
      return r;
    }
  }
  if (o.help || o.version) return r;
  if (!o.screenshot.empty() && o.frames <= 0)
    r.error = "--screenshot needs --frames N (the frame to write)";
  else if (o.level && !o.scene.empty())
    r.error = "--level and --scene both choose the scene: give one";
  else if (!o.record.empty() && !o.replay.empty())
    r.error = "--record and --replay: give one";
  else if ((!o.record.empty() || !o.replay.empty()) && !o.level)
    r.error = std::string(o.record.empty() ? "--replay" : "--record") + " needs --level N";
  return r;
}

}  // namespace inkapp
