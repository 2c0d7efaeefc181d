/*
 * Decodes, encodes and checks UTF-8. decode_utf8 takes one step at a given offset, and the
 * functions that walk a whole text advance by the length it returns; that length is at least 1
 * even for invalid bytes, so they always reach the end or stop early.
 */
#include "support/utf8.h"

#include <cstdint>
#include <cstring>

namespace tv {

namespace {

bool in(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

// The offset must be inside the text, as the lead byte is read without a check.
Utf8Step decode_utf8(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t needed = 0;
  char32_t code_point = 0;
  // The allowed range of the second byte excludes overlong forms, surrogates and values past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (in(lead, 0xC2, 0xDF)) {
    needed = 1;
    code_point = lead & 0x1F;
  } else if (in(lead, 0xE0, 0xEF)) {
    needed = 2;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (in(lead, 0xF0, 0xF4)) {
    needed = 3;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0xFFFD, 1, false};
  }
  std::size_t length = 1;
  for (std::size_t i = 0; i < needed; ++i) {
    // The byte that breaks the sequence is not counted, so the next step starts on it: E2 82 41
    // gives an invalid step of length 2, then "A".
    if (at + length >= bytes.size() || !in(byte(at + length), low, high)) return {0xFFFD, length, false};
    // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
    code_point = (code_point << 6) | (byte(at + length) & 0x3F);
    ++length;
    // The narrowed range applies to the second byte only.
    low = 0x80;
    high = 0xBF;
  }
  return {code_point, length, true};
}

// The value is written as given, so callers must pass a valid code point.
void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

bool is_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    // Documents are mostly ASCII: eight bytes at a time while none has its high bit set.
    while (at + 8 <= bytes.size()) {
      std::uint64_t word;
      // Copying avoids an unaligned read, and byte order does not matter because the mask is the
      // same for each byte.
      std::memcpy(&word, bytes.data() + at, sizeof word);
      if (word & 0x8080808080808080u) break;
      at += 8;
    }
    if (at == bytes.size()) break;
    const Utf8Step step = decode_utf8(bytes, at);
    if (!step.valid) return false;
    at += step.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  // Only a first estimate: a replacement character takes three bytes, so the result can be longer
  // than the input.
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Step step = decode_utf8(bytes, at);
    if (step.valid)
      text.append(bytes.substr(at, step.length));
    else
      append_utf8(text, 0xFFFD);
    at += step.length;
  }
  return text;
}

}  // namespace tv
