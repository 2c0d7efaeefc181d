#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/expected.h"

namespace tv {

// A Semantic Versioning 2.0.0 version.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::vector<std::string> build;
};

// Reads "1.2.3", "1.2.3-rc.1+build.5" after dropping any number of leading "v"s.
Expected<Version> parse_version(std::string_view text);

// The canonical form: major.minor.patch, then "-" pre-release and "+" build when present.
std::string version_text(const Version& version);

// Negative, zero or positive: SemVer precedence, in which the build metadata does not count, so
// that 0.1.39+build.5 is no newer than 0.1.39.
int compare_versions(const Version& a, const Version& b);

}  // namespace tv
