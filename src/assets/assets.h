#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/context_data.h"

namespace tv {

// The interface's files, compressed at build time and found by exact request path.
class AssetProvider {
 public:
  AssetProvider(std::span<const generated::AssetEntry> table, std::vector<std::string> script_hashes);

  // The file's bytes, decompressed afresh on every call; nothing when no key matches exactly.
  std::optional<std::string> get(std::string_view path) const;
  std::vector<std::string> keys() const;
  const std::vector<std::string>& script_hashes() const { return script_hashes_; }

 private:
  std::span<const generated::AssetEntry> table_;
  std::vector<std::string> script_hashes_;
};

// The MIME type served for a path, by its extension.
std::string_view mime_type_for(std::string_view path);

}  // namespace tv
