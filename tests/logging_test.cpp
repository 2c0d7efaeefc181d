/*
 * Checks the text of a log line, the rule that bounds a file's size, and writing from several
 * threads at once. Where exact text matters, the logger gets a fixed clock, so whole files can be
 * compared. The fixture supplies a folder and two file paths for one logger, which has to write
 * the same lines to both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "logging/logging.h"
#include "test_files.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

// sys_days counts days in UTC, so the machine's time zone plays no part in the result.
std::chrono::system_clock::time_point utc(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  return sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} + seconds{second};
}

class LogFolder : public testing::Test {
 protected:
  // The process id and the test's name keep test runs that go on at the same time out of each
  // other's folder.
  fs::path folder = fs::temp_directory_path() / ("tavelin-log-test-" + std::to_string(::getpid()) + "-" +
                                                 testing::UnitTest::GetInstance()->current_test_info()->name());
  // The folder is removed and not made again: a test that needs files before the logger opens has
  // to create it.
  void SetUp() override { fs::remove_all(folder); }
  void TearDown() override { fs::remove_all(folder); }
  std::vector<fs::path> files() const { return {folder / "logs" / "Tavelin.log", folder / "logs" / "logs.log"}; }
};

TEST(LogLine, GoldenFormatInUtc) {
  EXPECT_EQ(format_line(utc(2025, 3, 14, 9, 5, 3), target::app, Level::Info, "🏁 APP - Setup completed successfully"),
            "[2025-03-14][09:05:03][tavelin_lib::app][INFO] 🏁 APP - Setup completed successfully\n");
}

TEST(LogLine, LevelNamesAndEmbeddedLineBreaks) {
  const std::pair<Level, const char*> levels[] = {{Level::Error, "ERROR"},
                                                  {Level::Warn, "WARN"},
                                                  {Level::Info, "INFO"},
                                                  {Level::Debug, "DEBUG"},
                                                  {Level::Trace, "TRACE"}};
  // A break inside the message is kept, so "a\nb" takes two lines in the file and only the first
  // has the head.
  for (const auto& [level, name] : levels)
    EXPECT_EQ(format_line(utc(2024, 1, 2, 3, 4, 5), "t", level, "a\nb"),
              std::string("[2024-01-02][03:04:05][t][") + name + "] a\nb\n");
}

TEST(LogLine, UsesUtcWhateverTheLocalZone) {
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  // 00:30 on the 15th in Tokyo is 15:30 on the 14th in UTC.
  EXPECT_EQ(format_line(utc(2025, 3, 14, 15, 30, 0), "t", Level::Info, "m"), "[2025-03-14][15:30:00][t][INFO] m\n");
  // Puts the process back to having no TZ, so that tests run later do not work in Tokyo time.
  unsetenv("TZ");
  tzset();
}

TEST_F(LogFolder, SizeRuleAtStartJudgesEachFile) {
  // With no limit given, the logger's own applies, and it is inclusive: 40000 bytes are kept, one
  // more empties the file.
  const std::pair<std::size_t, bool> cases[] = {{0, true}, {40000, true}, {40001, false}};
  for (const auto& [size, kept] : cases) {
    fs::remove_all(folder);
    fs::create_directories(folder / "logs");
    for (const auto& file : files()) std::ofstream(file, std::ios::binary) << std::string(size, 'x');
    {
      // The enclosing block ends the logger before the files are read.
      auto logger = Logger::open(files(), false, [] { return utc(2025, 1, 1, 0, 0, 0); });
      logger->write(Level::Info, "t", "new");
    }
    const std::string line = "[2025-01-01][00:00:00][t][INFO] new\n";
    for (const auto& file : files())
      EXPECT_EQ(read_file(file), (kept ? std::string(size, 'x') : std::string()) + line) << size << " " << file;
  }
}

// The file stays bounded during a run too: once the run has added more than the limit, the file is
// begun afresh before the next line. What the start kept stays until then; the newest line is
// always there, each line whole.
TEST_F(LogFolder, SizeRuleHoldsDuringTheRun) {
  fs::create_directories(folder / "logs");
  // 950 bytes are below the limit of 1000, so the start keeps them. They do not count towards what
  // the run adds.
  for (const auto& file : files()) std::ofstream(file, std::ios::binary) << std::string(950, 'x');
  constexpr std::uintmax_t limit = 1000;
  auto logger = Logger::open(
      files(), false, [] { return utc(2025, 1, 1, 0, 0, 0); }, limit);
  // A line is 93 bytes: 32 of head, 60 letters and the break. Ten lines make 930 bytes and eleven
  // make 1023, the first total above 1000.
  const auto line = [](int n) { return "[2025-01-01][00:00:00][t][INFO] " + std::string(60, 'a' + n % 26) + "\n"; };
  for (int n = 0; n < 100; ++n) {
    logger->write(Level::Info, "t", std::string(60, 'a' + n % 26));
    for (const auto& file : files()) {
      const std::string text = read_file(file);
      // The logger is still open here, so a line must have reached the file by the time write
      // returns.
      ASSERT_TRUE(text.ends_with(line(n))) << "after line " << n << " in " << file;
      // 11 lines are more than the limit: the 12th begins the file afresh.
      if (n < 11) {
        ASSERT_EQ(
            text, std::string(950, 'x') +
                      [&] {
                        std::string lines;
                        for (int k = 0; k <= n; ++k) lines += line(k);
                        return lines;
                      }())
            << "after line " << n << " in " << file;
      } else {
        // The size is judged before a line is written, so the last line may reach past the limit:
        // a fresh file grows to 11 lines, 1023 bytes, before it is begun again.
        ASSERT_LE(text.size(), limit + line(n).size()) << "after line " << n << " in " << file;
        ASSERT_EQ(text.size() % line(n).size(), 0u) << "a cut line after line " << n << " in " << file;
      }
    }
  }
}

TEST_F(LogFolder, CreatesTheFolderAndFailsWhenItCannotBeMade) {
  auto logger = Logger::open(files(), false);
  // No line has been written yet: opening alone makes the folder and the files.
  EXPECT_TRUE(fs::exists(folder / "logs" / "logs.log"));
  // A plain file in the place of a parent folder makes the path impossible whatever rights the
  // user has, so this fails for root as well.
  std::ofstream(folder / "blocker") << "a file, not a folder";
  EXPECT_THROW(Logger::open({folder / "blocker" / "logs" / "x.log"}, false), std::runtime_error);
}

std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Each output has its own lock, so two files may order concurrent lines differently, but they hold the
// same lines, each whole.
TEST_F(LogFolder, ConcurrentWritersNeverInterleaveAndBothFilesAgree) {
  // Large enough that no file is begun afresh during the run.
  auto logger = Logger::open(files(), false, std::chrono::system_clock::now, 1 << 30);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i)
        logger->write(Level::Debug, "t", "thread " + std::to_string(t) + " " + std::string(200, 'a' + t));
    });
  // The files are read only after every writer has ended.
  for (auto& thread : threads) thread.join();
  const std::string first = read_file(files()[0]);
  // Comparing inside EXPECT_TRUE keeps a failure short; each text is 4000 lines of 243 bytes.
  EXPECT_TRUE(sorted_lines(first) == sorted_lines(read_file(files()[1])));
  std::istringstream lines(first);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    const auto at = line.find("thread ");
    ASSERT_NE(at, std::string::npos);
    // Thread 3 writes "thread 3 " and then 200 times 'd'. The digit stands 7 characters after the
    // start of "thread " and the letters begin at 9, which holds only for thread numbers of one
    // digit.
    const char letter = static_cast<char>('a' + (line[at + 7] - '0'));
    ASSERT_TRUE(line.substr(at + 9) == std::string(200, letter)) << "line " << count << " is not whole";
  }
  EXPECT_EQ(count, 8 * 500);
}

TEST(ProcessLogger, DiscardsRecordsUntilInstalled) {
  // With no logger installed a record must vanish, not fall back to standard output.
  testing::internal::CaptureStdout();
  log_info("t", "before");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace tv
