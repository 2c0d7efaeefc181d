/*
 * Checks how a newly started program is judged to be running: it holds a lock on a given file, or
 * it is still alive when a grace time ends. Ending before that is a failure, told with the exit
 * code or signal. The lock lookup is tested on written tables in the form of Linux's /proc/locks,
 * and the waiting on real shell and Python children.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include "test_files.h"
#include "updates/new_version.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(HoldsLock, FindsTheChildAmongTheHoldersOfTheFileButNotAmongItsWaiters) {
  // The table shows the device as major and minor number in hexadecimal, here 103:2a, but the
  // inode in decimal.
  const dev_t device = makedev(0x103, 0x2a);
  const ino_t inode = 5678;
  // Several rows are near misses: 420 begins with 42 and 56789 with 5678, so fields must be
  // compared whole. The "->" marks a process that still waits for the lock.
  const struct {
    const char* name;
    std::string table;
    bool held;
  } rows[] = {
      {"exclusive", "1: FLOCK  ADVISORY  WRITE 42 103:2a:5678 0 EOF\n", true},
      {"shared, among others",
       "1: POSIX  ADVISORY  WRITE 7 08:01:99 0 EOF\n2: FLOCK  ADVISORY  READ  42 103:2a:5678 0 EOF", true},
      {"waiting", "1: FLOCK  ADVISORY  WRITE 7 103:2a:5678 0 EOF\n1: -> FLOCK  ADVISORY  WRITE 42 103:2a:5678 0 EOF\n",
       false},
      {"another process", "1: FLOCK  ADVISORY  WRITE 420 103:2a:5678 0 EOF\n", false},
      {"another file", "1: FLOCK  ADVISORY  WRITE 42 103:2a:56789 0 EOF\n", false},
      {"another device", "1: FLOCK  ADVISORY  WRITE 42 103:2b:5678 0 EOF\n", false},
      {"cut short", "1: FLOCK  ADVISORY  WRITE 42", false},
      {"empty", "", false},
  };
  for (const auto& row : rows) EXPECT_EQ(holds_lock(row.table, 42, device, inode), row.held) << row.name;
}

// A child that runs `script` in the shell, with `arguments` as $1…
pid_t shell(const std::string& script, std::vector<std::string> arguments = {}) {
  // With -c the shell takes the word after the script as $0, so "sh" fills that place and the
  // first argument becomes $1.
  arguments.insert(arguments.begin(), {"-c", script, "sh"});
  auto started = spawn_program({"/bin/sh", arguments});
  EXPECT_TRUE(started) << started.error();
  return started ? started.value() : -1;
}

// Ends a child with the scope, also when an ASSERT leaves the test early. The kill comes first, as
// waiting alone would last until the child's sleep is over; the wait then removes its zombie.
struct Child {
  pid_t pid;
  ~Child() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

TEST(NewVersionStart, OneThatEndsBeforeItRunsFailsWithHowItEnded) {
  TempFolder folder;
  const struct {
    const char* script;
    const char* ended;
  } rows[] = {
      {"exit 1", "it ended with exit code 1"},
      {"exit 0", "it ended with exit code 0"},
      {"kill -9 $$", "it was ended by signal 9 (Killed)"},
      {"kill -SEGV $$", "it was ended by signal 11 (Segmentation fault)"},
  };
  // The grace of 60 s is far longer than these scripts take, so the answer comes from their end.
  // Exit code 0 is a failure too. `$$` is the shell's own process id, so the signal hits the
  // watched child.
  for (const auto& row : rows) {
    const Status running = wait_until_running(shell(row.script), folder.path() / "lock", 60s);
    EXPECT_EQ(running ? std::string("runs") : running.error(), row.ended) << row.script;
  }
}

// Holds a shared lock on the file $1 in this very process, as the program does, and runs on.
const std::string take_lock =
    "exec python3 -c 'import fcntl, sys, time; f = open(sys.argv[1]); fcntl.flock(f, fcntl.LOCK_SH); "
    "time.sleep(120)' \"$1\"";

TEST(NewVersionStart, RunsOnceItHoldsTheLockOrOutlivesTheGrace) {
  TempFolder folder;
  const fs::path lock = folder.path() / "lock";
  // The script opens the file for reading, which fails if it does not exist.
  write_file(lock, "");
  // Holding the lock counts at once, long before the grace ends.
  const auto started_at = std::chrono::steady_clock::now();
  // The script's `exec` lets Python take over the shell's process, so the lock belongs to the very
  // process id being watched.
  Child locker{shell(take_lock, {lock.string()})};
  EXPECT_TRUE(wait_until_running(locker.pid, lock, 30s));
  // The grace is 30 s, so an answer within 15 s can only have come from the lock.
  EXPECT_LT(std::chrono::steady_clock::now() - started_at, 15s);
  // waitpid returns 0 here only for a child that has not ended.
  EXPECT_EQ(::waitpid(locker.pid, nullptr, WNOHANG), 0) << "the child still runs";
  // A lock held by another process does not count for this one.
  Child other{shell("exec sleep 120")};
  EXPECT_TRUE(wait_until_running(other.pid, lock, 300ms));
  EXPECT_EQ(::waitpid(other.pid, nullptr, WNOHANG), 0);
}

TEST(NewVersionStart, ASecondChildHoldingNoLockCountsOnlyByTheGrace) {
  TempFolder folder;
  const fs::path lock = folder.path() / "lock";
  write_file(lock, "");
  Child locker{shell(take_lock, {lock.string()})};
  // The first child must hold the lock before the second starts, or there would be no foreign lock
  // to mistake for its own.
  ASSERT_TRUE(wait_until_running(locker.pid, lock, 30s));
  // Were another's lock taken for its own, this would answer before its end.
  const Status running = wait_until_running(shell("sleep 0.3; exit 3"), lock, 120s);
  EXPECT_EQ(running ? std::string("runs") : running.error(), "it ended with exit code 3");
}

TEST(NewVersionStart, ArgumentsReachTheProgramByteForByte) {
  TempFolder folder;
  const fs::path out = folder.path() / "out";
  // Holds a byte that is not valid UTF-8, quotes, a variable, backquotes, a percent sign and a
  // line break: text that a shell or printf would change if it were read as script or format.
  const std::string odd = "caf\xe9.tvl \"$HOME\" `x` %f\n";
  const pid_t child = shell("printf '%s|%s' \"$1\" \"$2\" > \"$3\"", {odd, "", out.string()});
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Nothing after the bar shows that the empty second argument arrived as an empty one.
  EXPECT_EQ(read_file(out), odd + "|");
}

TEST(NewVersionStart, AFileThatCannotBeExecutedIsRefusedAtTheStart) {
  TempFolder folder;
  write_file(folder.path() / "text", "not a program");
  // With execute permission set, the refusal is due to the file's content.
  fs::permissions(folder.path() / "text", fs::perms(0755));
  const struct {
    fs::path program;
    const char* error;
  } rows[] = {
      {folder.path() / "text", "posix_spawn: Exec format error"},
      {folder.path() / "missing", "posix_spawn: No such file or directory"},
  };
  for (const auto& row : rows) {
    const auto started = spawn_program({row.program.string(), {}});
    EXPECT_EQ(started ? std::string("started") : started.error(), row.error) << row.program;
  }
}

}  // namespace
}  // namespace tv
