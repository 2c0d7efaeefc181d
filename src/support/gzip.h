// Bounded inflation of gzip data that comes from outside the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "support/expected.h"

namespace tv {

// The bytes that one gzip member holds, checked against its trailer's checksum and length. A
// failure, said in words, for data that is not gzip, is corrupt, ends early, goes on after the
// member's end, or would inflate past `limit` bytes (refused as soon as it passes the limit, so
// that a small text never costs more memory than the limit).
Expected<std::vector<std::uint8_t>> inflate_gzip(std::span<const std::uint8_t> data, std::size_t limit);

}  // namespace tv
