/*
 * Serves the interface's files from a compressed table linked into the program, and names the MIME
 * type for a path. A request is found by binary search and decompressed into a new string, so
 * nothing is cached and the table is only read.
 */
#include "assets/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tv {

AssetProvider::AssetProvider(std::span<const generated::AssetEntry> table, std::vector<std::string> script_hashes)
    : table_(table), script_hashes_(std::move(script_hashes)) {}

std::optional<std::string> AssetProvider::get(std::string_view path) const {
  // The search relies on the table being sorted by bytes. It yields the first key not below the
  // path, so with keys "a" and "c" a request for "b" lands on "c"; hence the equality test after
  // it.
  const auto found = std::lower_bound(
      table_.begin(), table_.end(), path,
      [](const generated::AssetEntry& entry, std::string_view key) { return std::string_view(entry.key) < key; });
  if (found == table_.end() || std::string_view(found->key) != path) return std::nullopt;
  std::string bytes(found->decoded_size, '\0');
  // Holds the room available going in and the bytes written coming out. A size other than the
  // recorded one counts as not found.
  size_t size = bytes.size();
  if (BrotliDecoderDecompress(found->size, found->data, &size, reinterpret_cast<uint8_t*>(bytes.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != found->decoded_size)
    return std::nullopt;
  return bytes;
}

std::vector<std::string> AssetProvider::keys() const {
  std::vector<std::string> keys;
  for (const auto& entry : table_) keys.emplace_back(entry.key);
  return keys;
}

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> types{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".json", "application/json"},
      {".ico", "image/x-icon"},
  }};
  // Only the end of the path counts, in lower case: "a.js" is a script, while "a.js.map" and
  // "a.JS" fall through to the general type.
  for (const auto& [extension, type] : types)
    if (path.ends_with(extension)) return type;
  return "application/octet-stream";
}

}  // namespace tv
