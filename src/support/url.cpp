#include "support/url.h"

#include <QString>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cstdint>

#include "support/utf8.h"

namespace tv {

namespace {

constexpr std::string_view special_schemes[] = {"ftp", "file", "http", "https", "ws", "wss"};

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  return bytes;
}

bool forbidden_host_code_point(char c) {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
  }
}

bool forbidden_domain_code_point(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

// Decimal, octal with a leading 0, or hexadecimal with 0x; values past 32 bits fail.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == '0') {
    radix = 8;
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = hex_value(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * radix + digit;
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return value;
}

std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

bool ends_in_a_number(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  bool digits = !last.empty();
  for (char c : last) digits = digits && is_digit(c);
  return digits || parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  std::uint64_t address = numbers.back();
  if (address >= (1ull << (8 * (5 - numbers.size())))) return std::nullopt;
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0, pointer = 0;
  std::optional<std::size_t> compress;
  const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto end = [&](std::size_t i) { return i >= input.size(); };
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    compress = ++piece;
  }
  while (!end(pointer)) {
    if (piece == 8) return std::nullopt;
    if (at(pointer) == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      compress = ++piece;
      continue;
    }
    unsigned value = 0, length = 0;
    while (length < 4 && !end(pointer) && hex_value(at(pointer)) >= 0) {
      value = value * 16 + hex_value(at(pointer));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.' && !end(pointer)) {
      if (length == 0) return std::nullopt;
      pointer -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (!end(pointer)) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4)
            ++pointer;
          else
            return std::nullopt;
        }
        if (end(pointer) || !is_digit(at(pointer))) return std::nullopt;
        while (!end(pointer) && is_digit(at(pointer))) {
          const unsigned number = at(pointer) - '0';
          if (!ipv4_piece)
            ipv4_piece = number;
          else if (*ipv4_piece == 0)
            return std::nullopt;
          else
            ipv4_piece = *ipv4_piece * 10 + number;
          if (*ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (!end(pointer) && at(pointer) == ':') {
      ++pointer;
      if (end(pointer)) return std::nullopt;
    } else if (!end(pointer)) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of at least two zero pieces is written as "::".
  std::optional<std::size_t> compress;
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t run = 0;
    while (i + run < 8 && address[i + run] == 0) ++run;
    if (run > best) {
      best = run;
      compress = i;
    }
    i += run ? run : 1;
  }
  std::string out = "[";
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    char piece[8];
    std::snprintf(piece, sizeof piece, "%x", address[i]);
    out += piece;
    if (i != 7) out += ':';
  }
  return out + "]";
}

std::optional<std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']') return std::nullopt;
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  if (!special) {
    for (char c : input)
      if (forbidden_host_code_point(c)) return std::nullopt;
    return std::string(input);
  }
  const std::string domain = utf8_lossy(percent_decode(input));
  std::string ascii;
  bool all_ascii = true;
  for (char c : domain) all_ascii = all_ascii && static_cast<unsigned char>(c) < 0x80;
  if (all_ascii) {
    for (char c : domain) ascii.push_back(lower(c));
  } else {
    ascii = QUrl::toAce(QString::fromStdString(domain)).toStdString();
  }
  if (ascii.empty()) return std::nullopt;
  for (char c : ascii)
    if (forbidden_domain_code_point(c)) return std::nullopt;
  if (ends_in_a_number(ascii)) return parse_ipv4(ascii);
  return ascii;
}

bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_single_dot(std::string_view segment) {
  return segment == "." || segment == "%2e" || segment == "%2E";
}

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
  for (std::size_t i = 0;; ++i) {
    const bool at_end = i >= input.size();
    const char c = at_end ? '\0' : input[i];
    if (at_end || ends_segment(c, special) || c == '?' || c == '#') {
      const bool slash = !at_end && ends_segment(c, special);
      if (is_double_dot(buffer)) {
        const bool keeps_drive = file && url.path.size() == 1 && url.path[0].size() == 2 && is_alpha(url.path[0][0]) &&
                                 url.path[0][1] == ':';
        if (!keeps_drive && !url.path.empty()) url.path.pop_back();
        if (!slash) url.path.emplace_back();
      } else if (is_single_dot(buffer)) {
        if (!slash) url.path.emplace_back();
      } else {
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
  const auto at_sign = authority.rfind('@');
  const bool credentials = at_sign != std::string_view::npos;
  if (credentials) authority.remove_prefix(at_sign + 1);
  if (credentials && authority.empty()) return false;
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
      if (value > 65535) return false;
    }
  }
  if (special && host_text.empty()) return false;
  auto host = parse_host(host_text, special);
  if (!host) return false;
  url.host = std::move(*host);
  parse_path_start(rest.substr(end), url, special);
  return true;
}

bool parse_file(std::string_view rest, Url& url) {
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
    auto host = parse_host(buffer, true);
    if (!host) return false;
    url.host = *host == "localhost" ? "" : std::move(*host);
  }
  parse_path_start(rest.substr(end), url, true);
  return true;
}

}  // namespace

std::optional<Url> parse_absolute_url(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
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
