#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tv {

// How log lines show a value: between double quotes, with backslash escapes for the backslash,
// quotes, tab, carriage return, line feed and NUL, and \u{hex} for characters that do not print.
// A path also escapes the single quote; a plain text does not.
enum class DebugForm { Path, Text };

std::string debug_quoted(std::string_view text, DebugForm form);

// "None", or "Some(" + the quoted value + ")".
std::string debug_option(const std::optional<std::string>& value, DebugForm form);

}  // namespace tv
