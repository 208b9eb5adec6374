// Opening a URI (the store page, the promotion banner's link) with the desktop's opener.
//
// The opener program is started directly with an argument vector (posix_spawnp), never through
// a shell, so nothing in the URI is ever interpreted. Only URIs whose scheme is on the allowed
// list are passed on; anything else is refused with one log line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ink {

struct UriOpenerOptions {
  std::string program = "xdg-open";  // looked up on PATH unless it holds a '/'
  std::vector<std::string> schemes = {"http", "https"};
};

// The scheme of `uri` in lower case ("https"), or "" when it has none or a malformed one.
std::string uriScheme(const std::string& uri);
// True when `uri` has one of `schemes` and no control characters or spaces.
bool uriAllowed(const std::string& uri, const std::vector<std::string>& schemes);

// Starts the opener for `uri` and returns at once (the child is reaped in the background).
// False, with a log line, when the URI is refused or the program cannot be started.
bool openUri(const std::string& uri, const UriOpenerOptions& options = {});

// What the executable assigns to Engine::uriOpener.
std::function<bool(const std::string&)> desktopUriOpener(UriOpenerOptions options = {});

}  // namespace ink
