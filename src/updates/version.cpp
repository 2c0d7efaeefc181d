/*
 * Parses, prints and orders semantic versions. Parsing cuts the text from its end, first the build
 * metadata, then the pre-release, and last the three numbers, and validates each piece as it goes.
 * The ordering relies on that validation, above all on the ban on leading zeros, so versions built
 * by hand must keep to it too.
 */
#include "updates/version.h"

#include <algorithm>
#include <charconv>

namespace tv {

namespace {

// Empty text is not a number, which is how "1..3" is refused.
bool is_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// The digit test comes first because it also keeps out signs and blanks. "0" passes and "01" does
// not.
Expected<std::uint64_t> read_number(std::string_view text, const char* part) {
  if (!is_digits(text)) return Expected<std::uint64_t>::failure(std::string("invalid ") + part + " version number");
  if (text.size() > 1 && text[0] == '0')
    return Expected<std::uint64_t>::failure(std::string("invalid leading zero in ") + part + " version number");
  std::uint64_t value = 0;
  // With only digits left, the remaining failure is a value above 18446744073709551615.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    return Expected<std::uint64_t>::failure(std::string("value of ") + part + " version number exceeds u64::MAX");
  return value;
}

// The parts are views into the text, which must outlive them. Empty parts are kept, so "a..b"
// gives three and empty text gives one; the callers rely on this to refuse stray separators.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

Expected<std::vector<std::string>> read_identifiers(std::string_view text, bool pre_release) {
  std::vector<std::string> identifiers;
  for (const auto part : split(text, '.')) {
    const char* what = pre_release ? "pre-release" : "build metadata";
    if (!is_identifier(part))
      return Expected<std::vector<std::string>>::failure(std::string("invalid ") + what + " identifier");
    // Applies to pre-releases alone: "-rc.01" is refused, "+001" is accepted.
    if (pre_release && is_digits(part) && part.size() > 1 && part[0] == '0')
      return Expected<std::vector<std::string>>::failure("invalid leading zero in pre-release identifier");
    identifiers.emplace_back(part);
  }
  return identifiers;
}

// Numeric identifiers compare as numbers and rank below alphanumeric ones, which compare as
// ASCII text; of two lists that agree, the longer ranks higher.
int compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool a_numeric = is_digits(a[i]);
    const bool b_numeric = is_digits(b[i]);
    if (a_numeric != b_numeric) return a_numeric ? -1 : 1;
    // Without leading zeros the longer number is the larger, so "9" ranks below "10" with no
    // conversion, and numbers too long for 64 bits still compare correctly. Equal lengths fall
    // through to the text comparison.
    if (a_numeric && a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
    if (const int order = a[i].compare(b[i]); order != 0) return order < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Compares instead of subtracting, since an unsigned difference would wrap around.
int compare_numbers(std::uint64_t a, std::uint64_t b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

Expected<Version> parse_version(std::string_view text) {
  while (text.starts_with('v')) text.remove_prefix(1);
  if (text.empty()) return Expected<Version>::failure("empty string, expected a semver version");
  Version version;
  std::string_view core = text;
  // The build goes first because it may contain a dash: in "1.2.3+a-b" the dash belongs to the
  // build and starts no pre-release.
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    auto build = read_identifiers(core.substr(plus + 1), false);
    if (!build) return Expected<Version>::failure(build.error());
    version.build = std::move(build.value());
    core = core.substr(0, plus);
  }
  // Cuts at the first dash, so later ones stay in the identifier: "1.2.3-rc-1" has the pre-release
  // "rc-1".
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    auto pre = read_identifiers(core.substr(dash + 1), true);
    if (!pre) return Expected<Version>::failure(pre.error());
    version.pre_release = std::move(pre.value());
    core = core.substr(0, dash);
  }
  const auto numbers = split(core, '.');
  if (numbers.size() != 3)
    return Expected<Version>::failure("unexpected end of input while parsing major.minor.patch version");
  const char* names[] = {"major", "minor", "patch"};
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    auto number = read_number(numbers[i], names[i]);
    if (!number) return Expected<Version>::failure(number.error());
    *fields[i] = number.value();
  }
  return version;
}

std::string version_text(const Version& version) {
  std::string text =
      std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
  // The lead character goes before the first identifier and a dot before the others; an empty list
  // adds nothing, not even the lead.
  const auto append = [&text](char lead, const std::vector<std::string>& identifiers) {
    for (std::size_t i = 0; i < identifiers.size(); ++i) text += (i == 0 ? lead : '.') + identifiers[i];
  };
  append('-', version.pre_release);
  append('+', version.build);
  return text;
}

int compare_versions(const Version& a, const Version& b) {
  if (const int order = compare_numbers(a.major, b.major)) return order;
  if (const int order = compare_numbers(a.minor, b.minor)) return order;
  if (const int order = compare_numbers(a.patch, b.patch)) return order;
  // A version without a pre-release ranks above the same version with one.
  if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() ? 1 : -1;
  // Reached with both lists empty, which gives zero, or both filled: "rc" ranks below "rc.1".
  return compare_identifiers(a.pre_release, b.pre_release);
}

}  // namespace tv
