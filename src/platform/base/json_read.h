// Reading JSON that comes from outside the program (data files, settings, downloads, replays):
// any fault is one line naming where it is, never an exception and never a crash.
//
//   - syntax: "line 3, column 9: syntax error ... (a missing comma?)";
//   - nesting: "/objects/0/children/0/...: nested deeper than 64 levels" (arrays and objects
//     inside each other; the library's copies and dumps recurse, so a 100,000-deep file would
//     overflow the stack);
//   - numbers no double can hold (1e400): "/objects/0/position/0: number out of range";
//   - optionally a key given twice in one object (the parser keeps the last without a word).
//
// The message names no file: callers put their own label in front ("data/Level/012.json: ").
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace ink {

struct JsonReadOptions {
  int maxDepth = 64;               // containers inside each other; the document itself is 1
  bool comments = false;           // allow // and /* */ comments
  bool refuseDuplicateKeys = false;
  // Syntax errors quote what the parser last read; a file that may hold a secret (the build
  // settings' SDK key) gives the position and the kind of fault only.
  bool quoteInput = true;
};

bool readJson(std::string_view text, nlohmann::json& out, std::string* error,
              const JsonReadOptions& options = {});
bool readJson(std::string_view text, nlohmann::ordered_json& out, std::string* error,
              const JsonReadOptions& options = {});

// Escapes one JSON pointer token ("a/b" → "a~1b"); control characters are written as \n, \t or
// \u001b, so a pointer always reads on one line.
std::string jsonPointerToken(std::string_view key);

// `text` with its control characters written as \n, \t or \u001b: a message that quotes a
// file's strings (a name with a line break in it) stays one line.
std::string oneLine(std::string_view text);

// A value as it reads in a message, cut to about `limit` characters ("[1, 2, ...").
std::string jsonBrief(const nlohmann::json& value, size_t limit = 40);
std::string jsonBrief(const nlohmann::ordered_json& value, size_t limit = 40);

}  // namespace ink
