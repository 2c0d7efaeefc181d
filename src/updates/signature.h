#pragma once

#include <string_view>

#include "support/expected.h"

namespace tv {

// Checks a minisign signature of `data`. `signature` and `public_key` are each the base64 of a
// minisign signature file and public key file. Both the legacy "Ed" form (over the bytes) and the
// prehashed "ED" form (over their BLAKE2b-512 hash) are accepted; the trusted comment is checked too.
Status verify_update_signature(std::string_view data, std::string_view signature, std::string_view public_key);

}  // namespace tv
