#pragma once

#include <string>

namespace tv {

inline constexpr int panic_exit_code = 101;

// Writes the message to standard error and ends the process with exit code 101.
[[noreturn]] void panic(const std::string& message);

}  // namespace tv
