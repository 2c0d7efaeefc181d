/*
 * Decodes with one libsodium call and answers none unless that call succeeds and stops exactly at
 * the end of the text.
 */
#include "support/base64.h"

#include <sodium.h>

namespace tv {

std::optional<std::string> decode_base64(std::string_view text) {
  // Three bytes per four characters plus three spare: 8 characters get 9 bytes of room.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

}  // namespace tv
