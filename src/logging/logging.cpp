/*
 * Each log record becomes one line of UTC text that goes to standard output, to files, or to both.
 * The free function log() loads the installed logger from an atomic pointer and drops the record
 * when there is none; the logger formats the line once and passes it to its outputs in turn. Each
 * output writes under its own lock, so lines from several threads do not mix within it.
 * Logger::open prepares the files first, and install_logger then publishes the result.
 */
#include "logging/logging.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace tv {

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  // Reached only by a value that is no enumerator, as the switch names all five.
  return "TRACE";
}

std::string format_line(std::chrono::system_clock::time_point time, std::string_view target, Level level,
                        std::string_view message) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  // gmtime_r fills the caller's own struct, so threads formatting at once share no buffer.
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "[%Y-%m-%d][%H:%M:%S]", &utc);
  std::string line;
  // The 40 covers the stamp (22), the brackets and space (5), the longest level (5) and the line
  // feed (1).
  line.reserve(message.size() + target.size() + 40);
  line.append(stamp).append("[").append(target).append("][").append(level_name(level)).append("] ");
  line.append(message).push_back('\n');
  return line;
}

LogOutput::LogOutput(int fd, std::string name, bool owned, std::uintmax_t size_limit)
    : fd_(fd), name_(std::move(name)), owned_(owned), size_limit_(size_limit) {}

LogOutput::~LogOutput() {
  if (owned_) ::close(fd_);
}

void LogOutput::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (size_limit_ > 0 && written_ > size_limit_) {
    // Appending, the next line goes to the start of the emptied file.
    if (::ftruncate(fd_, 0) == 0) written_ = 0;
  }
  // Counted after the check: with a limit of 40000, a line may take the count from 39990 to 40090,
  // and the next one empties the file.
  written_ += line.size();
  const char* data = line.data();
  size_t left = line.size();
  // write may take only part of the line, so the loop goes on with the rest.
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // Reported straight to standard error, since log() could come back here and lock mutex_
      // again.
      const std::string report = "log output " + name_ + ": write failed: " + std::strerror(errno) + "\n";
      [[maybe_unused]] auto ignored = ::write(STDERR_FILENO, report.data(), report.size());
      return;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
}

std::unique_ptr<Logger> Logger::open(const std::vector<std::filesystem::path>& files, bool to_stdout, LogClock clock,
                                     std::uintmax_t size_limit) {
  std::unique_ptr<Logger> logger(new Logger(std::move(clock)));
  if (to_stdout) logger->outputs_.push_back(std::make_unique<LogOutput>(STDOUT_FILENO, "stdout", false));
  for (const auto& file : files) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
      throw std::runtime_error("cannot create log folder " + file.parent_path().string() + ": " + error.message());
    // An error here, as for a file not yet there, skips the deletion. A file of exactly size_limit
    // bytes is kept.
    const auto size = std::filesystem::file_size(file, error);
    if (!error && size > size_limit && !std::filesystem::remove(file, error))
      throw std::runtime_error("cannot delete log file " + file.string() + ": " + error.message());
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot open log file " + file.string() + ": " + std::strerror(errno));
    logger->outputs_.push_back(std::make_unique<LogOutput>(fd, file.string(), true, size_limit));
  }
  return logger;
}

void Logger::write(Level level, std::string_view target, std::string_view message) {
  const std::string line = format_line(clock_(), target, level, message);
  for (auto& output : outputs_) output->write(line);
}

namespace {
// Installed once and kept for the whole process, so a reader never sees it freed.
std::atomic<Logger*> installed{nullptr};
}  // namespace

void install_logger(std::unique_ptr<Logger> logger) {
  // On the first call the former pointer is null, and deleting null does nothing.
  delete installed.exchange(logger.release());
}

void log(Level level, std::string_view target, std::string_view message) {
  // The acquire pairs with the exchange, so a thread that sees the pointer sees the finished
  // logger.
  if (Logger* logger = installed.load(std::memory_order_acquire)) logger->write(level, target, message);
}

}  // namespace tv
