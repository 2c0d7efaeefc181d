#pragma once

#include <cstddef>

// Static data that the build step generates from one interface build. Each executable links one
// table: the program and the host's unit tests the release interface's, the test build its own.
namespace tv::generated {

struct AssetEntry {
  const char* key;
  const unsigned char* data;
  std::size_t size;
  std::size_t decoded_size;
};

// Sorted by key, byte for byte.
extern const AssetEntry asset_table[];
extern const std::size_t asset_count;
extern const char* const script_hashes[];
extern const std::size_t script_hash_count;
extern const unsigned char window_icon_rgba[4096];
// "plugin:{service}|{command}" names the main window may call, sorted.
extern const char* const permission_names[];
extern const std::size_t permission_count;

}  // namespace tv::generated
