#pragma once

#include <stdlib.h>

#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "logging/logging.h"

namespace tv {

// A whole file's bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes `text` as the whole file, making its folders first.
inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A fresh folder that every user may enter, so a child running as another user reaches it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavelin-save-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    std::filesystem::permissions(path_, std::filesystem::perms(0755));
  }
  ~TempFolder() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
      if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The records of one log target as "LEVEL message", from a logger writing to a file.
class LogCapture {
 public:
  explicit LogCapture(std::string_view target) : target_(target) {
    install_logger(
        Logger::open({(folder_.path() / "test.log")}, false, [] { return std::chrono::system_clock::time_point{}; }));
  }
  ~LogCapture() { install_logger(nullptr); }
  std::vector<std::string> lines() const {
    static const QRegularExpression record(QStringLiteral(R"(^\[[^\]]*\]\[[^\]]*\]\[([^\]]*)\]\[([A-Z]+)\] (.*)$)"));
    std::vector<std::string> found;
    std::istringstream text(read_file(folder_.path() / "test.log"));
    for (std::string line; std::getline(text, line);) {
      const auto match = record.match(QString::fromStdString(line));
      if (match.hasMatch() && match.captured(1).toStdString() == target_)
        found.push_back(match.captured(2).toStdString() + " " + match.captured(3).toStdString());
    }
    return found;
  }

 private:
  std::string target_;
  TempFolder folder_;
};

}  // namespace tv
