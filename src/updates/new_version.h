#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/expected.h"

namespace tv {

// The start of the new version after a replacement, and the test of whether it runs.

// A program and its arguments, each kept byte for byte: passed as a list, never parsed as a
// command line nor decoded as text.
struct InstallerLaunch {
  std::string program;
  std::vector<std::string> arguments;
};

// How long a new version that takes no single-instance lock must keep running to count as started.
inline constexpr std::chrono::milliseconds new_version_grace{5000};

// Starts the program as a child of this process; answers its pid, or why it could not be executed.
Expected<pid_t> spawn_program(const InstallerLaunch& launch);

// Whether a table in the form of /proc/locks shows `pid` holding a lock (shared or exclusive, not
// waiting for one) on the file `inode` of `device`.
bool holds_lock(std::string_view locks, pid_t pid, dev_t device, ino_t inode);

// "it ended with exit code 1", "it was ended by signal 9 (Killed)": a child's end, as waitpid has it.
std::string how_it_ended(int wait_status);

// Waits until the started child runs: it holds a lock on `lock_file`, or it still runs after
// `grace`, whichever comes first. A child that ended before is reaped, and the failure says how it
// ended.
Status wait_until_running(pid_t pid, const std::filesystem::path& lock_file, std::chrono::milliseconds grace);

// The running program's file as the system names it, byte for byte, whatever its encoding.
Expected<std::filesystem::path> own_program_file();

}  // namespace tv
