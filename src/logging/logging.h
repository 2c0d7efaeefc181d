#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

enum class Level { Error, Warn, Info, Debug, Trace };

std::string_view level_name(Level level);

using LogClock = std::function<std::chrono::system_clock::time_point()>;

// "[YYYY-MM-DD][HH:MM:SS][target][LEVEL] message" and a line feed, in UTC.
std::string format_line(std::chrono::system_clock::time_point time, std::string_view target, Level level,
                        std::string_view message);

// One output of the logger: a file descriptor with its own lock. With a size limit, once this run
// has added more than the limit to the file, it is emptied before the next line, so that a file
// kept at the start (at most the limit) never grows past twice the limit.
class LogOutput {
 public:
  LogOutput(int fd, std::string name, bool owned, std::uintmax_t size_limit = 0);
  ~LogOutput();
  LogOutput(const LogOutput&) = delete;
  LogOutput& operator=(const LogOutput&) = delete;
  void write(std::string_view line);

 private:
  int fd_;
  std::string name_;
  bool owned_;
  std::uintmax_t size_limit_;
  // Bytes written since the start or since the file was last emptied.
  std::uintmax_t written_ = 0;
  std::mutex mutex_;
};

class Logger {
 public:
  // Every file in `files` is created (with its folder) or opened for appending; one over
  // `size_limit` bytes is deleted first, and during the run it is begun afresh whenever the run has
  // added more than that to it. Throws std::runtime_error when a file cannot be prepared.
  static std::unique_ptr<Logger> open(const std::vector<std::filesystem::path>& files, bool to_stdout,
                                      LogClock clock = std::chrono::system_clock::now,
                                      std::uintmax_t size_limit = 40000);

  void write(Level level, std::string_view target, std::string_view message);

 private:
  explicit Logger(LogClock clock) : clock_(std::move(clock)) {}
  LogClock clock_;
  std::vector<std::unique_ptr<LogOutput>> outputs_;
};

// The process-wide logger. Records issued while none is installed are discarded.
void install_logger(std::unique_ptr<Logger> logger);
void log(Level level, std::string_view target, std::string_view message);

namespace target {
inline constexpr std::string_view app = "tavelin_lib::app";
inline constexpr std::string_view application = "tavelin_lib::commands::application";
inline constexpr std::string_view file_handler = "tavelin_lib::file_handler";
inline constexpr std::string_view sentry = "tavelin_lib::sentry";
inline constexpr std::string_view file_operations = "tavelin_lib::commands::file_operations";
inline constexpr std::string_view printing = "tavelin_lib::commands::printing";
inline constexpr std::string_view updater = "tavelin_lib::commands::updater";
inline constexpr std::string_view settings_store = "tavelin_lib::settings_store";
}  // namespace target

inline void log_error(std::string_view target, std::string_view message) {
  log(Level::Error, target, message);
}
inline void log_warn(std::string_view target, std::string_view message) {
  log(Level::Warn, target, message);
}
inline void log_info(std::string_view target, std::string_view message) {
  log(Level::Info, target, message);
}
inline void log_debug(std::string_view target, std::string_view message) {
  log(Level::Debug, target, message);
}

}  // namespace tv
