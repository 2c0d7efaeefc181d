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

// The Windows path a URL names: without a host (or with "localhost", whatever the scheme) the first
// segment must be a drive ("C:" or "C%3A"); a "file" URL with another host gives a UNC path
// "\\host\…". Every further segment follows one backslash, percent-decoded. Fails for an opaque
// path, another host with another scheme, or a segment that does not decode to UTF-8.
std::optional<std::string> url_to_windows_path(const Url& url);

}  // namespace tv
