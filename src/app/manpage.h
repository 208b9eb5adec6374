// The manual page, inkfall(6), in roff: made from the same tables as --help (options.h), so
// the two never disagree. The build writes it with the inkfall-manpage tool (man/).
#pragma once

#include <string>

#include "app/options.h"

namespace inkapp {

// Text made safe for roff: backslashes and dashes escaped (a plain '-' prints as a hyphen,
// which breaks options copied from the page), and a leading '.' or '\'' kept from reading
// as a request.
inline std::string roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

inline std::string manPage(const std::string& version) {
  std::string out;
  out += ".TH INKFALL 6 \"\" \"inkfall " + roff(version) + "\" \"Games\"\n";
  out += ".SH NAME\ninkfall \\- draw strokes that become bodies: a physics puzzle game\n";
  out += ".SH SYNOPSIS\n.B inkfall\n[\\fIoptions\\fR] [\\fIcommand\\fR ...]\n";
  out +=
      ".SH DESCRIPTION\n"
      "Draw a stroke with the mouse or a finger; when you lift it, the stroke becomes a rigid "
      "body that falls and collides. Bring the box into the goal, fill the truck with wood, "
      "build a road for the car \\(em with as few strokes as you can: fewer strokes earn more "
      "stars.\n"
      ".PP\n"
      "Without a command the game opens its window. Without a display, use "
      "\\fB\\-\\-headless\\fR (and \\fB\\-\\-frames\\fR \\fIN\\fR) to run it with no window.\n"
      ".PP\n"
      "Keys: F11 toggles full screen; in a level, S hides the interface and R brings it back; "
      "the arrow keys drive vehicles.\n";
  out += ".SH OPTIONS\n";
  for (const OptionSpec& s : optionSpecs()) {
    out += ".TP\n";
    std::string title;
    for (const std::string& a : s.aliases)
      if (a.rfind("--", 0) != 0) title += "\\fB" + roff(a) + "\\fR, ";
    title += "\\fB" + roff(s.name) + "\\fR";
    if (!s.valueName.empty()) title += " \\fI" + roff(s.valueName) + "\\fR";
    out += title + "\n" + roff(optionHelp(s)) + "\n";
  }
  out += ".SH COMMANDS\n";
  for (const CommandSpec& c : commandSpecs())
    out += ".TP\n\\fB" + roff(c.name) + "\\fR\n" + roff(c.help) + "\n";
  auto section = [&](const char* title, const std::vector<HelpEntry>& entries, const char* font) {
    out += std::string(".SH ") + title + "\n";
    for (const HelpEntry& e : entries)
      out += ".TP\n\\f" + std::string(font) + roff(e.name) + "\\fR\n" + roff(e.help) + "\n";
  };
  section("ENVIRONMENT", environmentHelp(), "B");
  section("FILES", filesHelp(), "I");
  section("EXIT STATUS", exitStatusHelp(), "B");
  out +=
      ".SH EXAMPLES\n"
      ".TP\n\\fBinkfall \\-\\-level 3\\fR\nplay level 3 in a window\n"
      ".TP\n\\fBinkfall \\-\\-level 3 \\-\\-record mine.json\\fR\nrecord your strokes\n"
      ".TP\n\\fBinkfall \\-\\-headless \\-\\-level 3 \\-\\-replay mine.json \\-\\-frames 900 "
      "\\-\\-screenshot end.png\\fR\nreplay them without a window and keep the last frame\n"
      ".TP\n\\fBinkfall verify\\-levels 1 15\\fR\nprove the first fifteen levels\n";
  return out;
}

}  // namespace inkapp
