#pragma once

#include <cstddef>
#include <string_view>

#include "support/expected.h"

namespace tv {

// How deep arrays and objects may nest in JSON that comes into the host. The parser itself takes
// any depth, but copying and writing a value recurse once per level, so a value nested deep
// enough ends the process on the stack's limit.
inline constexpr std::size_t json_depth_limit = 512;

// Fails with "it is nested deeper than <limit> levels" when the text's arrays and objects nest
// deeper than `limit`; brackets inside strings do not count. A scan without recursion, meant to
// run before the parser, which then judges whether the text is JSON at all.
Status check_json_depth(std::string_view text, std::size_t limit = json_depth_limit);

}  // namespace tv
