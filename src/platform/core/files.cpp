/*
 * Serves data files from one root folder. Reading and the existence test put the path through the
 * same check before touching the disk, so absolute paths and `..` parts are refused there. Labels
 * are built from the path text alone and skip that check.
 */
#include "platform/core/files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ink {

namespace fs = std::filesystem;

bool validDataPath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos)
    return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // This also catches doubled slashes: `a//b` yields an empty part between them.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::optional<std::string> FolderFiles::read(std::string_view path, std::string* error) const {
  auto fail = [&](std::string why) -> std::optional<std::string> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (!validDataPath(path)) return fail("not a data path: \"" + std::string(path) + "\"");
  fs::path file = root_ / std::string(path);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return fail("no such file");
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(std::string("cannot open: ") + std::strerror(errno));
  std::ostringstream text;
  // An empty file inserts no characters, which sets the fail bit on `text` and not on `in`, so it
  // still reads as an empty string.
  text << in.rdbuf();
  if (in.bad()) return fail("cannot read");
  return std::move(text).str();
}

bool FolderFiles::exists(std::string_view path) const {
  std::error_code ec;
  return validDataPath(path) && fs::is_regular_file(root_ / std::string(path), ec);
}

std::string FolderFiles::label(std::string_view path) const {
  fs::path base = root_.lexically_normal();
  // A root such as `/srv/data/` has no file name after its last slash; stepping to the parent
  // makes `data` the name.
  if (!base.empty() && !base.has_filename()) base = base.parent_path();
  return (base.filename() / std::string(path)).generic_string();
}

}  // namespace ink
