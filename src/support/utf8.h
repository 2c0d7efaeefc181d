#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tv {

// One step of UTF-8 decoding at `at`: a code point, or an invalid sequence of `length` bytes
// (the longest start of a well-formed sequence, at least one byte).
struct Utf8Step {
  char32_t code_point;
  std::size_t length;
  bool valid;
};
Utf8Step decode_utf8(std::string_view bytes, std::size_t at);

void append_utf8(std::string& out, char32_t code_point);

bool is_utf8(std::string_view bytes);

// Text from bytes meant as UTF-8: every invalid sequence becomes one U+FFFD, so a sequence cut off
// at its end gives a single replacement character rather than one per byte.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tv
