/*
 * Splits a switch string into words at whitespace, then searches or edits those words. Quotes have
 * no special meaning, and an edited string is joined again with single blanks.
 */
#include "support/engine_flags.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace tv {

namespace {

std::vector<std::string> switches_of(std::string_view flags) {
  std::vector<std::string> switches;
  std::istringstream words{std::string(flags)};
  for (std::string word; words >> word;) switches.push_back(word);
  return switches;
}

}  // namespace

std::string with_disabled_feature(std::string_view flags, std::string_view feature) {
  constexpr std::string_view prefix = "--disable-features=";
  std::vector<std::string> switches = switches_of(flags);
  bool added = false;
  for (auto& word : switches) {
    if (word.rfind(prefix, 0) != 0) continue;
    std::string_view listed = std::string_view(word).substr(prefix.size());
    bool present = false;
    // The inclusive bound also visits an empty piece at the end. For "a,b" the pieces start at 0
    // and 2, then `at` becomes 4, past the size of 3.
    for (std::size_t at = 0; at <= listed.size();) {
      const std::size_t end = std::min(listed.find(',', at), listed.size());
      present = present || listed.substr(at, end - at) == feature;
      at = end + 1;
    }
    if (!present) word += (listed.empty() ? "" : ",") + std::string(feature);
    added = true;
  }
  if (!added) switches.push_back(std::string(prefix) + std::string(feature));
  std::string joined;
  for (const auto& word : switches) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

bool has_switch(std::string_view flags, std::string_view name) {
  // The "=" keeps a longer switch that merely begins with `name` from matching.
  const std::string with_value = std::string(name) + "=";
  return std::ranges::any_of(switches_of(flags),
                             [&](const std::string& word) { return word == name || word.starts_with(with_value); });
}

}  // namespace tv
