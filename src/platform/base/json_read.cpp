/*
 * Parses JSON text into a library value and turns faults into a message and a false return. Both
 * readJson overloads run the same template, whose parser callback keeps a stack of the containers
 * now open. That stack gives the nesting depth, the keys already seen and the pointer for range
 * faults, while syntax faults are placed by the byte offset in the library's exception. The text
 * helpers at the end make keys and values fit for messages.
 */
#include "platform/base/json_read.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace ink {

namespace {

using Event = nlohmann::json::parse_event_t;

// The JSON pointer of the value being read, kept from the parser's events.
struct PathTracker {
  // One open container. An array uses index, the position of the element being read; an object
  // uses key, the last key met.
  struct Frame {
    bool array = false;
    size_t index = 0;
    std::string key;
    std::vector<std::string> keys;  // seen so far (objects, when duplicates are refused)
  };
  std::vector<Frame> frames;

  // Joins the frames from the outermost in: key "objects", index 2, key "x/y" read as
  // "/objects/2/x~1y". With nothing open the result is "/".
  std::string pointer() const {
    std::string out;
    for (auto& f : frames) out += "/" + (f.array ? std::to_string(f.index) : jsonPointerToken(f.key));
    return out.empty() ? "/" : out;
  }
  // Called after a whole value has been read. Only an array moves on; in an object the next key
  // event overwrites the key.
  void elementDone() {
    if (!frames.empty() && frames.back().array) ++frames.back().index;
  }
};

// Thrown from the parser's callback to stop at once.
struct Stop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string describeParseError(const nlohmann::json::parse_error& e, std::string_view text,
                               bool quote) {
  size_t line = 1, column = 1;
  size_t end = std::min<size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  std::string what = e.what();
  size_t colon = what.find("column ");
  if (colon != std::string::npos) colon = what.find(": ", colon);
  std::string detail = colon == std::string::npos ? what : what.substr(colon + 2);
  // Everything from the quoted input to the end goes, including any "expected" part after it.
  if (!quote)
    if (size_t read = detail.find("; last read: "); read != std::string::npos) detail.resize(read);
  // A value followed by anything but "," or the closing bracket is nearly always a comma
  // forgotten at the end of the previous line.
  if (detail.find("; expected '}'") != std::string::npos ||
      detail.find("; expected ']'") != std::string::npos)
    detail += " (a missing comma?)";
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + detail;
}

// `out` is assigned only after a complete parse, so a failed read leaves its old value. The
// handlers run from particular to general: std::exception is a base of the others and would
// swallow them if it came first.
template <class Json>
bool readAny(std::string_view text, Json& out, std::string* error, const JsonReadOptions& o) {
  PathTracker path;
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return false;
  };
  try {
    out = Json::parse(
        text.begin(), text.end(),
        [&](int, Event event, Json& parsed) -> bool {
          switch (event) {
            case Event::object_start:
            case Event::array_start:
              // Tested before the push, so the pointer names the container that is refused. With
              // maxDepth 2, the third bracket of "[[[]]]" finds two frames open and stops at
              // "/0/0".
              if (int(path.frames.size()) >= o.maxDepth)
                throw Stop(path.pointer() + ": nested deeper than " + std::to_string(o.maxDepth) +
                           " levels");
              path.frames.push_back({event == Event::array_start, 0, "", {}});
              break;
            case Event::key: {
              auto& top = path.frames.back();
              top.key = parsed.template get<std::string>();
              if (o.refuseDuplicateKeys) {
                if (std::find(top.keys.begin(), top.keys.end(), top.key) != top.keys.end())
                  throw Stop(path.pointer() + ": \"" + top.key +
                             "\" is given twice in one object (only the last would count)");
                top.keys.push_back(top.key);
              }
              break;
            }
            case Event::object_end:
            case Event::array_end:
              // Popped first, so that the index moved on is the parent's: after the inner bracket
              // of "[[1], 2]" closes, the outer index goes from 0 to 1.
              path.frames.pop_back();
              path.elementDone();
              break;
            case Event::value:
              path.elementDone();
              break;
          }
          // False would make the library drop the value from the result.
          return true;
        },
        true, o.comments);
    return true;
  } catch (const Stop& e) {
    return fail(e.what());
  } catch (const nlohmann::json::parse_error& e) {
    return fail(describeParseError(e, text, o.quoteInput));
  } catch (const nlohmann::json::out_of_range&) {
    // The only range fault of parsing: a number too large for a double (1e400).
    return fail(path.pointer() + ": number out of range");
  } catch (const std::exception& e) {
    return fail(std::string("cannot read: ") + e.what());
  }
}

}  // namespace

bool readJson(std::string_view text, nlohmann::json& out, std::string* error,
              const JsonReadOptions& options) {
  return readAny(text, out, error, options);
}

bool readJson(std::string_view text, nlohmann::ordered_json& out, std::string* error,
              const JsonReadOptions& options) {
  return readAny(text, out, error, options);
}

// One pass over the input, so the "~" of an escape just written is not escaped again: "~1" becomes
// "~01", distinct from "/", which becomes "~1".
std::string jsonPointerToken(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return oneLine(out);
}

std::string oneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Plain char may be signed, and UTF-8 bytes from 0x80 up would then compare as negative and be
    // taken for control characters. As unsigned they pass through unchanged.
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7f) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    }
  }
  return out;
}

namespace {
template <class Json>
std::string brief(const Json& value, size_t limit) {
  // No indent, so one line; the replace handler substitutes invalid UTF-8, where the default
  // handler would throw while a message is being built.
  std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  // The dots come on top of the limit: with 40, a text of 50 bytes is returned as 43.
  if (s.size() > limit) s = s.substr(0, limit) + "...";
  return s;
}
}  // namespace

std::string jsonBrief(const nlohmann::json& value, size_t limit) { return brief(value, limit); }
std::string jsonBrief(const nlohmann::ordered_json& value, size_t limit) {
  return brief(value, limit);
}

}  // namespace ink
