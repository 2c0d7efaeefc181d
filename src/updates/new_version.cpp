/*
 * Starts a program as a child process and finds out whether it really came up. spawn_program gives
 * the pid that wait_until_running then polls, looking for an exit first and for a held lock
 * second, until the grace period is over. The lock test matches the text of /proc/locks against
 * the pid and the lock file's device and inode. own_program_file stands apart and asks the system
 * for the path of the running executable.
 */
#include "updates/new_version.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

// Passed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace tv {

namespace {

// How often the child's state and the lock table are looked at while waiting.
constexpr std::chrono::milliseconds poll_interval{20};

std::string failed_call(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// Files under /proc report a size of zero, so this reads to the end of the stream instead of
// asking for the size. A file that cannot be opened gives an empty text.
std::string read_text_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class Number>
bool parse_number(std::string_view text, Number& value, int base = 10) {
  // The whole text must be the number: "12a", " 12" and an empty text fail, as does a value too
  // large for the type.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

// The whitespace-separated fields of one line.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while ((start = line.find_first_not_of(" \t", start)) != std::string_view::npos) {
    // The last field has no blank after it; the search then gives npos, which is brought back to
    // the line's length.
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    fields.push_back(line.substr(start, end - start));
    start = end;
  }
  return fields;
}

// "major:minor:inode" (the numbers of the device in hexadecimal) names this file.
bool names_file(std::string_view text, dev_t device, ino_t inode) {
  // For "00:1d:5678" the device is major 0 and minor 29, from hexadecimal 1d, while the inode 5678
  // is decimal.
  const std::size_t first = text.find(':');
  const std::size_t second = text.find(':', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return false;
  unsigned int major_number = 0;
  unsigned int minor_number = 0;
  ino_t file = 0;
  return parse_number(text.substr(0, first), major_number, 16) &&
         parse_number(text.substr(first + 1, second - first - 1), minor_number, 16) &&
         parse_number(text.substr(second + 1), file) && major_number == major(device) &&
         minor_number == minor(device) && file == inode;
}

}  // namespace

Expected<pid_t> spawn_program(const InstallerLaunch& launch) {
  // The pointers lead into the strings of launch, so no copies are made and launch must outlive
  // the call. The list has to end with a null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(launch.program.c_str()));
  for (const auto& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // glibc reports a failed exec here, from the child, rather than as an exit code.
  const int error = ::posix_spawn(&pid, launch.program.c_str(), nullptr, nullptr, argv.data(), environ);
  // posix_spawn returns its error number and does not report it through errno. On success the
  // child must be waited for later, or it stays a zombie after it ends.
  if (error != 0) return Expected<pid_t>::failure(failed_call("posix_spawn", error));
  return pid;
}

bool holds_lock(std::string_view locks, pid_t pid, dev_t device, ino_t inode) {
  while (!locks.empty()) {
    const std::size_t end = std::min(locks.find('\n'), locks.size());
    const auto fields = fields_of(locks.substr(0, end));
    // Advanced before the line is judged, so that continue cannot repeat it. The minimum covers a
    // last line without a newline.
    locks.remove_prefix(std::min(end + 1, locks.size()));
    // "1: FLOCK ADVISORY WRITE 1234 00:1d:5678 0 EOF"; a waiter's line has "->" after the number.
    if (fields.size() < 6 || fields[1] == "->") continue;
    // The pid type is signed, so the -1 shown for locks that belong to an open file description
    // parses and simply does not match.
    pid_t holder = 0;
    if (parse_number(fields[4], holder) && holder == pid && names_file(fields[5], device, inode)) return true;
  }
  return false;
}

std::string how_it_ended(int wait_status) {
  if (WIFEXITED(wait_status)) return "it ended with exit code " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) {
    const int signal = WTERMSIG(wait_status);
    // strsignal may answer null for an unknown number; the text then carries the number alone.
    const char* name = ::strsignal(signal);
    return "it was ended by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
  }
  return "it ended";
}

Status wait_until_running(pid_t pid, const std::filesystem::path& lock_file, std::chrono::milliseconds grace) {
  const auto end = std::chrono::steady_clock::now() + grace;
  for (;;) {
    int wait_status = 0;
    // WNOHANG answers 0 while the child runs. The pid must be an unreaped child of this process,
    // else waitpid fails. Once it answers the pid, the child is reaped and must not be waited for
    // again.
    const pid_t waited = ::waitpid(pid, &wait_status, WNOHANG);
    if (waited == pid) return Status::failure(how_it_ended(wait_status));
    if (waited < 0 && errno != EINTR) return Status::failure(failed_call("waitpid", errno));
    struct stat lock {};
    // Looked up afresh each round, since the child may create the lock file only after some time.
    // A missing file just means not yet.
    if (::stat(lock_file.c_str(), &lock) == 0 &&
        holds_lock(read_text_file("/proc/locks"), pid, lock.st_dev, lock.st_ino))
      return success();
    // Tested after both looks, so even a grace of zero checks once whether the child has ended.
    if (std::chrono::steady_clock::now() >= end) return success();
    std::this_thread::sleep_for(poll_interval);
  }
}

Expected<std::filesystem::path> own_program_file() {
  std::string buffer(4096, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return Expected<std::filesystem::path>::failure(failed_call("/proc/self/exe", errno));
    // readlink cuts a long path silently and adds no terminator. A completely filled buffer may
    // therefore hold a cut path, and the call is repeated with twice the size, 8192 after 4096.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace tv
