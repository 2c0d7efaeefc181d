#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// The parts of an absolute URL that the start-up arguments need, parsed by the WHATWG URL rules.
struct Url {
  std::string scheme;
  // Absent when the URL has no authority; empty for "file:///…" and "file://localhost/…".
  std::optional<std::string> host;
  // A path that is not a list of segments ("mailto:x", "c:\docs\x").
  bool opaque_path = false;
  // The path segments after "." and ".." are resolved, as written (not percent-decoded).
  std::vector<std::string> path;
};

// Fails for text that is not an absolute URL (no scheme, a bad host or port).
std::optional<Url> parse_absolute_url(std::string_view text);

// The path a "file" URL names on this machine, by the rules of a POSIX system: only without a host
// or with "localhost", its path percent-decoded to bytes as they are (UTF-8 or not), with "." and
// ".." left to the file system and a backslash an ordinary character of a name; what follows a
// "?" or "#" is no part of it. Fails for another scheme or host, a path that is not absolute, or an
// escape that decodes to a "/" or a NUL (which would name another file than the URL's segments).
std::optional<std::string> file_url_to_posix_path(std::string_view text);

}  // namespace tv
