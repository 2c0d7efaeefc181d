/*
 * Keeps the permitted names sorted so that a check is a binary search for the whole name, without
 * patterns or prefixes.
 */
#include "bridge/permissions.h"

#include <algorithm>

namespace tv {

Permissions::Permissions(std::vector<std::string> allowed) : allowed_(std::move(allowed)) {
  std::sort(allowed_.begin(), allowed_.end());
}

bool Permissions::allows(std::string_view name) const {
  return std::binary_search(allowed_.begin(), allowed_.end(), name,
                            [](std::string_view a, std::string_view b) { return a < b; });
}

}  // namespace tv
