// Strict base64 decoding, shared by the update signatures and the print jobs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tv {

// The bytes of a strict base64 text (the standard alphabet, padded, no blanks and nothing after
// the padding); none for any other text.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace tv
