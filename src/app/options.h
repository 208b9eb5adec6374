// Command line of the inkfall executable. Options are a table (name, value, help, how it is
// applied), so new ones are one row; a first word that is not an option names a command.
#pragma once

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
  std::filesystem::path dataDir;     // empty: the default data directory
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
      {"--data-dir", "DIR", "keep saves and the log in DIR",
       [](Options& o, const std::string& v) {
         o.dataDir = v;
         return v.empty() ? std::string("expects a directory") : std::string();
       }},
      {"--frames", "N", "stop after N frames",
       [](Options& o, const std::string& v) { return parseInt(v, 1, 100000000, o.frames); }},
      {"--screenshot", "FILE", "with --frames N: write frame N as a PNG to FILE",
       [](Options& o, const std::string& v) {
         o.screenshot = v;
         return v.empty() ? std::string("expects a file name") : std::string();
       }},
      {"--fullscreen", "", "start in full screen (F11 toggles)",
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
      {"--help", "", "show this help",
       [](Options& o, const std::string&) {
         o.help = true;
         return std::string();
       }},
      {"--version", "", "show the version",
       [](Options& o, const std::string&) {
         o.version = true;
         return std::string();
       }},
  };
  return specs;
}

// Commands other than playing.
inline const std::vector<CommandSpec>& commandSpecs() {
  static const std::vector<CommandSpec> commands = {
      {"verify-levels", "[FIRST [LAST]]: prove levels headless with their reference solutions"},
      {"probe-levels",
       "[FIRST [LAST]] [--seed N] [--candidates N] [--threads N] [--csv FILE] [--json FILE]: "
       "measure levels with a seeded family of candidate strokes"},
  };
  return commands;
}

inline std::string usage() {
  std::string out = "usage: inkfall [options]";
  if (!commandSpecs().empty()) out += " [command ...]";
  out += "\n\nInkfall: draw strokes that become bodies.\n\noptions:\n";
  for (const OptionSpec& s : optionSpecs()) {
    std::string left = "  " + s.name + (s.valueName.empty() ? "" : " " + s.valueName);
    if (left.size() < 22)
      left.resize(22, ' ');
    else
      left += "  ";
    out += left + s.help + "\n";
  }
  if (!commandSpecs().empty()) {
    out += "\ncommands:\n";
    for (const CommandSpec& c : commandSpecs()) {
      std::string left = "  " + c.name;
      if (left.size() < 22) left.resize(22, ' ');
      out += left + c.help + "\n";
    }
  }
  return out;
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
    if (a.rfind("--", 0) != 0) {
      bool known = false;
      for (const CommandSpec& c : commandSpecs()) known = known || c.name == a;
      if (!known) {
        r.error = "unknown command \"" + a + "\" (see --help)";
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
    for (const OptionSpec& s : optionSpecs())
      if (s.name == name) spec = &s;
    if (!spec) {
      r.error = "unknown option " + name + " (see --help)";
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
