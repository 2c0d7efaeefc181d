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

// The POSIX path a "file" URL names: only without a host or with "localhost"; the segments follow
// "/", percent-decoded. Fails for another scheme or host, an opaque path, or a segment that does
// not decode to UTF-8 or decodes to a "/" or a NUL (which would name another file).
std::optional<std::string> url_to_posix_path(const Url& url);

}  // namespace tv
