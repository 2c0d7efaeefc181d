/*
 * Turns the host text of a URL into its serialised form, or refuses it. parse_url_host picks the
 * route: bracketed text goes through parse_ipv6 and serialize_ipv6, the host of a non-special
 * scheme is checked and kept as written, and other text is decoded, made ASCII and checked before
 * a numeric ending sends it to parse_ipv4. Decoding must come before the check, so that an escaped
 * "/" is refused like a plain one.
 */
#include "support/url_host.h"

#include <QString>
#include <QUrl>
#include <array>
#include <cstdint>

#include "support/url_chars.h"
#include "support/utf8.h"

namespace tv {

namespace {

using namespace url_chars;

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

// A "%" is not in this set, because opaque hosts keep their escapes; forbidden_domain_code_point
// adds it for domains, where decoding has already taken place.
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
  // "0x10" is 16, "010" is 8 and "09" fails. A bare "0x" has no digits left and counts as 0.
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
    // Checked after each digit, so the 64-bit value cannot overflow on long input.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return value;
}

// Gives at least one part, even for empty text, so callers may use back(). The parts are views
// into the text and must not outlive it.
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
  // One trailing dot is ignored, so "1.2.3.4." still ends in a number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  bool digits = !last.empty();
  for (char c : last) digits = digits && is_digit(c);
  // All digits are enough even when the number is malformed: "a.08" counts here, and parse_ipv4
  // then refuses it instead of letting it pass as a domain.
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
    // Holds the index just after the "::", whose own zero piece is counted by the increment.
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
    // Reads at most four digits; a fifth is neither a colon nor the end, so the address is refused
    // below.
    while (length < 4 && !end(pointer) && hex_value(at(pointer)) >= 0) {
      value = value * 16 + hex_value(at(pointer));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.' && !end(pointer)) {
      if (length == 0) return std::nullopt;
      // The digits were read as hexadecimal, so go back and read them again as decimal.
      pointer -= length;
      // The IPv4 tail takes two pieces, so at most six may come before it.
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
      // A single colon must be followed by something, so "1:" fails while "1::" goes on to the
      // compression branch.
      if (end(pointer)) return std::nullopt;
    } else if (!end(pointer)) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // The pieces read after "::" move to the end, last one first. For "::1" the 1 sits at index 1
    // with one swap to do, and changes places with the zero at index 7.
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
  // Starting at 1 keeps a lone zero piece from being compressed, and the strict comparison below
  // keeps the first of equally long runs.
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
      // The piece before a run has already written its colon, so one more completes the "::", as
      // in "[1::1]"; a run at the start must write both.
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

}  // namespace

std::optional<std::string> parse_url_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    // This also refuses a lone "[", so the size is at least 2 when 2 is subtracted below.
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
  // Covers an empty domain and a name that toAce could not convert.
  if (ascii.empty()) return std::nullopt;
  for (char c : ascii)
    if (forbidden_domain_code_point(c)) return std::nullopt;
  // A numeric ending commits to IPv4: "1.2.3.4.5" is refused, not kept as a domain.
  if (ends_in_a_number(ascii)) return parse_ipv4(ascii);
  return ascii;
}

}  // namespace tv
