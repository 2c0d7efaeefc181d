#pragma once

#include <string>

namespace tv {

inline constexpr int panic_exit_code = 101;

// Reports a panic before the process ends; runs on the panicking thread.
using PanicReporter = void (*)(const std::string& message);

// From now on every panic is handed to `reporter` first.
void set_panic_reporter(PanicReporter reporter);

// Writes the message to standard error, has it reported, and ends the process with exit code 101.
// Only the first panic is reported: a later one on another thread waits for that report to end the
// process, and one raised while reporting ends it at once.
[[noreturn]] void panic(const std::string& message);

}  // namespace tv
