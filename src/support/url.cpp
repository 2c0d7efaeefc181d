/*
 * Splits an absolute URL into scheme, host and path segments, and separately turns a file URL into
 * a POSIX path. parse_absolute_url cleans the text, reads the scheme and picks a route by it; the
 * routes fill the same Url, the host before the path. Credentials, query and fragment are passed
 * over, and a port is checked but not stored. file_url_to_posix_path does its own parsing, since
 * it decodes escapes and leaves dot segments alone.
 */
#include "support/url.h"

#include <algorithm>

#include "support/url_chars.h"
#include "support/url_host.h"

namespace tv {

namespace {

using namespace url_chars;

constexpr std::string_view special_schemes[] = {"ftp", "file", "http", "https", "ws", "wss"};

// Accepts "C|" as well as "C:"; parse_path rewrites the first form to the second.
bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_single_dot(std::string_view segment) {
  return segment == "." || segment == "%2e" || segment == "%2E";
}

// An escaped dot counts as a dot, so "%2E." goes up one level just as ".." does.
bool is_double_dot(std::string_view segment) {
  if (segment.size() == 2) return segment == "..";
  std::string folded;
  for (char c : segment) folded.push_back(lower(c));
  return folded == ".%2e" || folded == "%2e." || folded == "%2e%2e";
}

bool ends_segment(char c, bool special) {
  return c == '/' || (special && c == '\\');
}

// The path state: segments up to the query or the fragment.
void parse_path(std::string_view input, Url& url, bool special) {
  const bool file = url.scheme == "file";
  std::string buffer;
  // The loop runs one step past the last character, so the final segment is handled by the same
  // branch as those that end in a separator.
  for (std::size_t i = 0;; ++i) {
    const bool at_end = i >= input.size();
    const char c = at_end ? '\0' : input[i];
    if (at_end || ends_segment(c, special) || c == '?' || c == '#') {
      const bool slash = !at_end && ends_segment(c, special);
      if (is_double_dot(buffer)) {
        const bool keeps_drive = file && url.path.size() == 1 && url.path[0].size() == 2 && is_alpha(url.path[0][0]) &&
                                 url.path[0][1] == ':';
        if (!keeps_drive && !url.path.empty()) url.path.pop_back();
        // A dot segment at the end leaves an empty segment, which stands for the trailing slash:
        // "/a/b/.." becomes "a" and "".
        if (!slash) url.path.emplace_back();
      } else if (is_single_dot(buffer)) {
        if (!slash) url.path.emplace_back();
      } else {
        // Only the first segment can be a drive; a later "C|" stays as written.
        if (file && url.path.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
        url.path.push_back(buffer);
      }
      buffer.clear();
      if (!slash) return;
    } else {
      buffer.push_back(c);
    }
  }
}

// After the authority: special URLs always have a path; others may end with none.
void parse_path_start(std::string_view rest, Url& url, bool special) {
  if (special) {
    if (!rest.empty() && ends_segment(rest[0], true)) rest.remove_prefix(1);
    parse_path(rest, url, true);
    return;
  }
  if (rest.empty() || rest[0] == '?' || rest[0] == '#') return;
  if (rest[0] == '/') rest.remove_prefix(1);
  parse_path(rest, url, false);
}

std::size_t authority_end(std::string_view rest, bool special) {
  for (std::size_t i = 0; i < rest.size(); ++i)
    if (rest[i] == '/' || rest[i] == '?' || rest[i] == '#' || (special && rest[i] == '\\')) return i;
  return rest.size();
}

bool parse_authority(std::string_view rest, Url& url, bool special) {
  const std::size_t end = authority_end(rest, special);
  std::string_view authority = rest.substr(0, end);
  // The last "@" ends the credentials, so "a@b@host" has the host "host".
  const auto at_sign = authority.rfind('@');
  const bool credentials = at_sign != std::string_view::npos;
  if (credentials) authority.remove_prefix(at_sign + 1);
  if (credentials && authority.empty()) return false;
  // Colons inside brackets belong to an IPv6 address: in "[::1]:80" only the one after "]" starts
  // the port.
  bool in_brackets = false;
  std::size_t colon = std::string_view::npos;
  for (std::size_t i = 0; i < authority.size() && colon == std::string_view::npos; ++i) {
    if (authority[i] == '[') in_brackets = true;
    if (authority[i] == ']') in_brackets = false;
    if (authority[i] == ':' && !in_brackets) colon = i;
  }
  const std::string_view host_text = authority.substr(0, colon);
  if (colon != std::string_view::npos) {
    if (host_text.empty()) return false;
    const std::string_view port = authority.substr(colon + 1);
    std::uint32_t value = 0;
    for (char c : port) {
      if (!is_digit(c)) return false;
      value = value * 10 + (c - '0');
      // Checking after each digit keeps the value far from overflow however long the port text is.
      // An empty port, as in "h:", passes.
      if (value > 65535) return false;
    }
  }
  if (special && host_text.empty()) return false;
  auto host = parse_url_host(host_text, special);
  if (!host) return false;
  url.host = std::move(*host);
  parse_path_start(rest.substr(end), url, special);
  return true;
}

bool parse_file(std::string_view rest, Url& url) {
  // Set before any return, so that a file URL has an empty host rather than an absent one.
  url.host = "";
  if (rest.empty() || !ends_segment(rest[0], true)) {
    parse_path(rest, url, true);
    return true;
  }
  rest.remove_prefix(1);
  if (rest.empty() || !ends_segment(rest[0], true)) {
    parse_path(rest, url, true);
    return true;
  }
  rest.remove_prefix(1);
  const std::size_t end = authority_end(rest, true);
  const std::string_view buffer = rest.substr(0, end);
  // "file://C:/x" names a drive, not a host.
  if (is_windows_drive_letter(buffer)) {
    parse_path(rest, url, true);
    return true;
  }
  if (!buffer.empty()) {
    auto host = parse_url_host(buffer, true);
    if (!host) return false;
    // The comparison comes after host parsing, which has decoded and lowercased the text, so
    // "LOCALHOST" is dropped too.
    url.host = *host == "localhost" ? "" : std::move(*host);
  }
  parse_path_start(rest.substr(end), url, true);
  return true;
}

}  // namespace

std::optional<Url> parse_absolute_url(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  // Tabs and line breaks are dropped anywhere in the text, and before the scheme is read, so one
  // in the middle of "http" does no harm.
  std::string input;
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') input.push_back(c);

  if (input.empty() || !is_alpha(input[0])) return std::nullopt;
  std::size_t colon = 1;
  while (colon < input.size() && (is_alpha(input[colon]) || is_digit(input[colon]) || input[colon] == '+' ||
                                  input[colon] == '-' || input[colon] == '.'))
    ++colon;
  if (colon >= input.size() || input[colon] != ':') return std::nullopt;

  Url url;
  for (std::size_t i = 0; i < colon; ++i) url.scheme.push_back(lower(input[i]));
  std::string_view rest = std::string_view(input).substr(colon + 1);
  bool special = false;
  // Special schemes treat a backslash as a slash and need a host, except for "file", which has its
  // own route.
  for (auto name : special_schemes) special = special || url.scheme == name;

  if (url.scheme == "file") {
    if (!parse_file(rest, url)) return std::nullopt;
  } else if (special) {
    while (!rest.empty() && ends_segment(rest[0], true)) rest.remove_prefix(1);
    if (!parse_authority(rest, url, true)) return std::nullopt;
  } else if (rest.starts_with("//")) {
    if (!parse_authority(rest.substr(2), url, false)) return std::nullopt;
  } else if (rest.starts_with("/")) {
    parse_path(rest.substr(1), url, false);
  } else {
    // What follows the scheme is not kept: for "mailto:x" the host is absent and the path list
    // empty.
    url.opaque_path = true;
  }
  return url;
}

std::optional<std::string> file_url_to_posix_path(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  constexpr std::string_view scheme = "file:";
  if (text.size() < scheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (lower(text[i]) != scheme[i]) return std::nullopt;
  std::string_view rest = text.substr(scheme.size());
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = std::min(rest.find('/'), rest.size());
    std::string host;
    for (char c : rest.substr(0, slash)) host.push_back(lower(c));
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A "%" without two hex digits after it is kept as an ordinary character.
    if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 && hex_value(rest[i + 2]) >= 0) {
      const char byte = static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
      if (byte == '/' || byte == '\0') return std::nullopt;
      path.push_back(byte);
      i += 2;
    } else {
      path.push_back(rest[i]);
    }
  }
  return path;
}

}  // namespace tv
