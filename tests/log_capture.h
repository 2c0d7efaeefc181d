/*
 * Lets a test read back what was logged: while the object lives, the installed logger writes to a
 * temporary file, and the records of one target are picked out of it.
 */
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "logging/logging.h"
#include "test_files.h"

namespace tv {

// The records of one target as "LEVEL message", from a logger writing to a file of its own.
class LogCapture {
 public:
  explicit LogCapture(std::string_view target) : target_(target) {
    // mkdtemp replaces the six X in place, so it needs a buffer that can be written to.
    std::string pattern = (std::filesystem::temp_directory_path() / "tavelin-log-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    install_logger(Logger::open({folder_ / "test.log"}, false, [] { return std::chrono::system_clock::time_point{}; }));
  }
  ~LogCapture() {
    // The logger goes before its folder does, so no record is written to a removed file.
    install_logger(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    // A line without the four-part head, such as the second line of a message with a break, does
    // not match and is skipped.
    static const std::regex record(R"(^\[[^\]]*\]\[[^\]]*\]\[([^\]]*)\]\[([A-Z]+)\] (.*)$)");
    std::vector<std::string> found;
    std::istringstream text(read_file(folder_ / "test.log"));
    for (std::string line; std::getline(text, line);) {
      std::smatch match;
      if (std::regex_match(line, match, record) && match[1].str() == target_)
        found.push_back(match[2].str() + " " + match[3].str());
    }
    return found;
  }

 private:
  std::string target_;
  std::filesystem::path folder_;
};

}  // namespace tv
