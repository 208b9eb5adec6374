#include "platform/io/opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/base/log.h"

extern char** environ;

namespace ink {

namespace {

// For log lines: at most 200 characters, control characters shown as '?'.
std::string printable(const std::string& s) {
  std::string out = s.substr(0, 200);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  if (s.size() > 200) out += "...";
  return out;
}

}  // namespace

std::string uriScheme(const std::string& uri) {
  size_t colon = uri.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  if (!std::isalpha(static_cast<unsigned char>(uri[0]))) return {};
  std::string scheme = uri.substr(0, colon);
  for (char& c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  return scheme;
}

bool uriAllowed(const std::string& uri, const std::vector<std::string>& schemes) {
  std::string scheme = uriScheme(uri);
  if (scheme.empty()) return false;
  if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return false;
  // A URI never holds raw spaces or control characters; refusing them keeps a crafted link
  // from smuggling a second argument or a terminal escape into the opener.
  for (char c : uri)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  // Web links need a host: "https:" alone or "https:/x" is not a page.
  if ((scheme == "http" || scheme == "https") && uri.compare(scheme.size(), 3, "://") != 0)
    return false;
  return uri.size() > scheme.size() + 3;
}

bool openUri(const std::string& uri, const UriOpenerOptions& options) {
  if (!uriAllowed(uri, options.schemes)) {
    std::string scheme = uriScheme(uri);
    Log::warning("opener: refused to open \"" + printable(uri) + "\" (" +
                 (scheme.empty() ? std::string("no scheme") : "scheme \"" + scheme + "\"") +
                 " is not an allowed link)");
    return false;
  }
  std::string program = options.program;
  std::string arg = uri;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::warning("opener: cannot start " + printable(program) + ": " + std::strerror(rc));
    return false;
  }
  // Reap the child when it ends so it does not linger as a zombie; the opener usually hands
  // the link to a browser and exits within a moment.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  Log::info("opener: opened " + uriScheme(uri) + " link");
  return true;
}

std::function<bool(const std::string&)> desktopUriOpener(UriOpenerOptions options) {
  return [options = std::move(options)](const std::string& uri) { return openUri(uri, options); };
}

}  // namespace ink
