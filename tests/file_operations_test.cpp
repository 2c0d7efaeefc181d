/*
 * Saves documents with atomic_write into real temporary folders and checks three things: the
 * returned status, the folder's entries and, in many tests, the exact log lines. Tables drive the
 * ordinary outcomes and the injected faults, and small builders assemble the expected log from the
 * stages a save went through. Cases that need a resource limit, another user or a mount run in a
 * forked child, which sends its result back through a pipe as text. The crash tests use numbered
 * documents whose content can be recomputed, so a torn file is recognised by comparison. The last
 * test sends saves through the command router and needs a running Qt event loop to collect the
 * answers.
 */
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/context.h"
#include "bridge/command_router.h"
#include "bridge/program_commands.h"
#include "documents/file_operations.h"
#include "logging/logging.h"
#include "test_files.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

// Every entry of a folder: a file by its content, a folder as "<folder>".
using Listing = std::map<std::string, std::string>;
// Looks at one level only. The map sorts by name, so comparisons do not depend on the order in
// which the folder is read, and one extra entry, such as a leftover temporary file, makes a
// listing unequal.
Listing list(const fs::path& folder) {
  Listing entries;
  for (const auto& entry : fs::directory_iterator(folder))
    entries[entry.path().filename().string()] = entry.is_directory() ? "<folder>" : read_file(entry.path());
  return entries;
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, because an empty text is found at every position.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

using Lines = std::vector<std::string>;

// `first` is a copy, so shared constants such as `written` stay unchanged when they are chained.
Lines operator+(Lines first, const Lines& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// No line of a save names the document, but those of a failure.
Lines opening(size_t size) {
  // Logged before any check of the path, so even a save with an empty target starts with these two
  // lines. `size` counts bytes, not characters.
  return {"INFO 💾 ATOMIC_WRITE - Starting atomic write",
          "DEBUG 📏 ATOMIC_WRITE - Content size: " + std::to_string(size) + " bytes"};
}

// The second line requires that the temporary file could be opened. A case whose temporary file
// cannot be created therefore lists the first line by itself, followed by the error.
Lines creating() {
  return {"DEBUG 📝 ATOMIC_WRITE - Step 1/3: Creating temporary file",
          "DEBUG ✅ ATOMIC_WRITE - Temporary file created successfully",
          "DEBUG 📝 ATOMIC_WRITE - Step 2/3: Writing content"};
}

// Expected only after write, fsync and close have all succeeded; the injected faults in any of
// them end without these lines. The second line comes before the rename, so a failed rename still
// shows it.
const Lines written = {"INFO ✅ ATOMIC_WRITE - Content written and synchronized successfully",
                       "DEBUG 🔄 ATOMIC_WRITE - Step 3/3: Atomic rename"};

// Ends a successful save. No clean-up line follows, since the rename has turned the temporary file
// into the document.
Lines completed(size_t size) {
  return {"INFO ✅ ATOMIC_WRITE - Atomic rename successful", "INFO 🎉 ATOMIC_WRITE - Atomic write completed successfully",
          "DEBUG 📊 ATOMIC_WRITE - Final statistics:", "DEBUG    📏 Final size: " + std::to_string(size) + " bytes",
          "DEBUG    ✅ Integrity: Size matches written content"};
}

// The last line of a save that fails once its temporary file exists. The suffix is added to the
// whole name: list.tvl gives list.tvl.tmp.
Lines cleaned(const std::string& target) {
  return {"DEBUG 🧹 ATOMIC_WRITE - Temporary file cleaned up: " + target + ".tmp"};
}

// "{dir}" in a case stands for the case's folder.
struct WriteCase {
  // Also the test's name in googletest, which must be unique and free of spaces and punctuation.
  std::string name;
  // Entries made before the save; the content "<folder>" makes a directory. Names and contents are
  // used as written, because {dir} is replaced only in the target, the answer and the log.
  Listing before;
  std::string target;
  std::string content;
  std::string answer;  // empty: success
  // Compared with the whole folder, so an entry that is not listed here fails the case.
  Listing after;
  // The complete log in order, not a selection of lines.
  Lines log;
};

// googletest finds this through the type's namespace and shows the name of a failed case instead
// of a dump of its bytes.
void PrintTo(const WriteCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string doc = "{dir}/list.tvl";
// 22 characters but 28 bytes in UTF-8, so a size counted in characters would show up in the log.
const std::string non_ascii = "[{\"text\":\"Tâche ✓ 📋\"}]";

// The cases go roughly by how far a save gets: refused for its parent, stopped at creating the
// temporary file, stopped at the rename, then completed. A bare file name has an empty parent
// path, which is why its message ends right after the colon. The stale temporary file holds 5000
// bytes against 2 new ones, so a save that did not truncate it would leave a long tail in the
// document.
std::vector<WriteCase> write_cases() {
  return {
      {"EmptyPath",
       {},
       "",
       "x",
       "Unable to determine parent directory of target file",
       {},
       opening(1) + Lines{"ERROR ❌ ATOMIC_WRITE - Unable to determine parent directory of target file"}},
      {"BareFileName",
       {},
       "list.tvl",
       "x",
       "Parent directory does not exist: ",
       {},
       opening(1) + Lines{"ERROR ❌ ATOMIC_WRITE - Parent directory does not exist: "}},
      {"MissingParentFolder",
       {},
       "{dir}/missing/list.tvl",
       "x",
       "Parent directory does not exist: {dir}/missing",
       {},
       opening(1) + Lines{"ERROR ❌ ATOMIC_WRITE - Parent directory does not exist: {dir}/missing"}},
      {"ParentIsAFile",
       {{"plain", "not a folder"}},
       "{dir}/plain/list.tvl",
       "x",
       "Unable to create temporary file {dir}/plain/list.tvl.tmp: Not a directory (os error 20)",
       {{"plain", "not a folder"}},
       opening(1) +
           Lines{"DEBUG 📝 ATOMIC_WRITE - Step 1/3: Creating temporary file",
                 "ERROR ❌ ATOMIC_WRITE - Unable to create temporary file {dir}/plain/list.tvl.tmp: Not a directory "
                 "(os error 20)"}},
      {"TargetIsAFolder",
       {{"list.tvl", "<folder>"}},
       doc,
       "[]",
       "Atomic rename failed from {dir}/list.tvl.tmp to {dir}/list.tvl: Is a directory (os error 21)",
       {{"list.tvl", "<folder>"}},
       opening(2) + creating() + written +
           Lines{"ERROR ❌ ATOMIC_WRITE - Atomic rename failed from {dir}/list.tvl.tmp to {dir}/list.tvl: Is a "
                 "directory (os error 21)",
                 "ERROR ❌ ATOMIC_WRITE - Target file remained unchanged"} +
           cleaned(doc)},
      {"NewTarget", {}, doc, "[]", "", {{"list.tvl", "[]"}}, opening(2) + creating() + written + completed(2)},
      {"ReplacesTheDocument",
       {{"list.tvl", "[\"old\"]"}},
       doc,
       "[]",
       "",
       {{"list.tvl", "[]"}},
       opening(2) + creating() + written + completed(2)},
      {"StaleTemporaryFileIsOverwritten",
       {{"list.tvl", "[\"old\"]"}, {"list.tvl.tmp", std::string(5000, 's')}},
       doc,
       "[]",
       "",
       {{"list.tvl", "[]"}},
       opening(2) + creating() + written + completed(2)},
      {"EmptyContent",
       {{"list.tvl", "[\"old\"]"}},
       doc,
       "",
       "",
       {{"list.tvl", ""}},
       opening(0) + creating() + written + completed(0)},
      {"NonAsciiContentCountsBytes",
       {},
       doc,
       non_ascii,
       "",
       {{"list.tvl", non_ascii}},
       opening(non_ascii.size()) + creating() + written + completed(non_ascii.size())},
  };
}

class AtomicWriteCase : public testing::TestWithParam<WriteCase> {};

// Builds the folder first and captures the log afterwards, then performs one save and compares
// status, entries and log.
TEST_P(AtomicWriteCase, AnswersLeavesAndLogs) {
  const WriteCase& c = GetParam();
  TempFolder folder;
  const auto in_folder = [&](const std::string& text) { return replace_all(text, "{dir}", folder.path().string()); };
  for (const auto& [name, content] : c.before) {
    if (content == "<folder>")
      fs::create_directory(folder.path() / name);
    else
      write_file(folder.path() / name, content);
  }
  LogCapture log{target::file_operations};
  const Status answer = atomic_write(in_folder(c.target), c.content);
  // The streamed error is evaluated only when the expectation fails, so a success is not asked for
  // its error.
  if (c.answer.empty())
    EXPECT_TRUE(answer.ok()) << answer.error();
  else
    EXPECT_EQ(answer.ok() ? std::string("success") : answer.error(), in_folder(c.answer));
  EXPECT_EQ(list(folder.path()), c.after);
  // The folder's path differs from run to run, so the expected lines get it filled in here.
  Lines expected;
  for (const auto& line : c.log) expected.push_back(in_folder(line));
  EXPECT_EQ(log.lines(), expected);
}

INSTANTIATE_TEST_SUITE_P(AtomicWrite, AtomicWriteCase, testing::ValuesIn(write_cases()),
                         [](const auto& info) { return info.param.name; });

// Faults that a disk gives rarely, injected into the calls after the temporary file exists.
struct FaultCase {
  std::string name;
  // A factory rather than a ready value: a replacement may keep state, as the short write does,
  // and each run has to start with that state fresh. Calls that are not replaced keep their
  // defaults.
  std::function<SaveCalls()> calls;
  // Only the cause; the test puts the common "Unable to write to temporary file: " in front of it.
  std::string error;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.name;
}

// Fails the way a POSIX call does, with the cause in errno and -1 as the result. The type fits
// write; replacements for fsync and close cast it to int.
ssize_t fail_with(int code) {
  errno = code;
  return -1;
}

std::vector<FaultCase> fault_cases() {
  return {
      {"WriteTakesNothing",
       [] {
         SaveCalls calls;
         // Zero is not an error and sets no errno, so the expected message has no error number. A
         // save that simply tried again would loop forever here.
         calls.write = [](int, const void*, size_t) -> ssize_t { return 0; };
         return calls;
       },
       "failed to write whole buffer"},
      {"ShortWriteThenDiskFull",
       [] {
         SaveCalls calls;
         // `mutable` lets the lambda remember that its first call is over. That call really writes
         // half, 7 of 15 bytes, so the failure meets a temporary file that already has content.
         calls.write = [first = true](int fd, const void* data, size_t size) mutable -> ssize_t {
           if (!first) return fail_with(ENOSPC);
           first = false;
           return ::write(fd, data, size / 2);
         };
         return calls;
       },
       "No space left on device (os error 28)"},
      {"FlushFails",
       [] {
         SaveCalls calls;
         // The write has succeeded by now, but without a completed flush the content may not be on
         // the disk, so the rename must not happen.
         calls.fsync = [](int) { return static_cast<int>(fail_with(EIO)); };
         return calls;
       },
       "Input/output error (os error 5)"},
      {"CloseFails",
       [] {
         SaveCalls calls;
         // Closes the descriptor for real before reporting the error, so that the test process
         // does not leak it.
         calls.close = [](int fd) {
           ::close(fd);
           return static_cast<int>(fail_with(EIO));
         };
         return calls;
       },
       "Input/output error (os error 5)"},
  };
}

class AtomicWriteFault : public testing::TestWithParam<FaultCase> {};

TEST_P(AtomicWriteFault, RejectsAndLeavesTheDocumentAsItWas) {
  TempFolder folder;
  const std::string target = folder / "list.tvl";
  write_file(target, "[\"old\"]");
  LogCapture log{target::file_operations};
  // The new content is 15 bytes long, the number that opening() gets below.
  const Status answer = atomic_write(target, "[\"new content\"]", GetParam().calls());
  ASSERT_FALSE(answer.ok());
  const std::string error = "Unable to write to temporary file: " + GetParam().error;
  EXPECT_EQ(answer.error(), error);
  EXPECT_EQ(list(folder.path()), (Listing{{"list.tvl", "[\"old\"]"}}));
  // The log goes from the writing step straight to the error and the clean-up: no rename was
  // tried.
  EXPECT_EQ(log.lines(), opening(15) + creating() + Lines{"ERROR ❌ ATOMIC_WRITE - " + error} + cleaned(target));
}

INSTANTIATE_TEST_SUITE_P(AtomicWrite, AtomicWriteFault, testing::ValuesIn(fault_cases()),
                         [](const auto& info) { return info.param.name; });

// A document opened through a link is saved into the file the link names, beside that file; the
// link stays as it was.
TEST(AtomicWrite, ALinkIsFollowedAndStays) {
  // A relative link is resolved from the folder that holds the link, which is why links/list.tvl
  // needs "../real". In the chain, list.tvl leads to second.tvl and that one to real/list.tvl, and
  // both links have to survive.
  const struct {
    const char* name;
    // Links in order, each {link, what it points to}, in the case's folder; the last is opened.
    std::vector<std::pair<std::string, std::string>> links;
    std::string file;  // the file that ends with the content, relative to the folder
  } cases[] = {
      {"absolute", {{"list.tvl", "{dir}/real/list.tvl"}}, "real/list.tvl"},
      {"relative", {{"list.tvl", "real/list.tvl"}}, "real/list.tvl"},
      {"relative in the link's folder", {{"links/list.tvl", "../real/list.tvl"}}, "real/list.tvl"},
      {"chain", {{"second.tvl", "real/list.tvl"}, {"list.tvl", "second.tvl"}}, "real/list.tvl"},
      {"target not there yet", {{"list.tvl", "real/new.tvl"}}, "real/new.tvl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const auto in_folder = [&](const std::string& text) { return replace_all(text, "{dir}", folder.path().string()); };
    fs::create_directories(folder.path() / "real");
    fs::create_directories(folder.path() / "links");
    // Left out in one case, so that the link dangles and the save has to create the file it names.
    if (std::string(c.name) != "target not there yet") write_file(folder.path() / c.file, "[\"old\"]");
    // A link can be made before its target exists; only the text of the path is stored.
    for (const auto& [link, points_to] : c.links) fs::create_symlink(in_folder(points_to), folder.path() / link);
    const std::string opened = folder / c.links.back().first;
    const Status saved = atomic_write(opened, "[\"new\"]");
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(read_file(folder.path() / c.file), "[\"new\"]");
    // A rename onto the opened path would have replaced the link with a plain file. The stored
    // path is compared as well, so a link that was made anew with another path fails too.
    for (const auto& [link, points_to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(folder.path() / link)) << link;
      EXPECT_EQ(fs::read_symlink(folder.path() / link).string(), in_folder(points_to)) << link;
    }
    // Recursive, because the temporary file belongs beside the real file, in a subfolder, and not
    // beside the link.
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
      EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
  }
}

// The two links name each other, so following them reaches no file. The save has to give up with
// ELOOP before it creates anything.
TEST(AtomicWrite, ALinkLoopIsRefusedAndChangesNothing) {
  TempFolder folder;
  fs::create_symlink("b.tvl", folder.path() / "a.tvl");
  fs::create_symlink("a.tvl", folder.path() / "b.tvl");
  const Status saved = atomic_write(folder / "a.tvl", "[]");
  EXPECT_EQ(saved.ok() ? std::string("success") : saved.error(),
            "Unable to follow the link " + (folder / "a.tvl") + ": " + std::strerror(ELOOP));
  // Just the two links: neither a temporary file nor a document was added.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
  EXPECT_TRUE(fs::is_symlink(folder.path() / "a.tvl"));
  // The folder's clean-up asks each entry whether it is a folder, which a loop cannot answer.
  fs::remove(folder.path() / "a.tvl");
  fs::remove(folder.path() / "b.tvl");
}

TEST(AtomicWrite, PartialAndInterruptedWritesAreContinued) {
  TempFolder folder;
  const std::string target = folder / "list.tvl";
  SaveCalls calls;
  int call = 0;
  // Odd calls write at most 3 bytes and even calls fail with EINTR, so the save has to advance by
  // what was taken and repeat what was interrupted.
  calls.write = [&call](int fd, const void* data, size_t size) -> ssize_t {
    if (++call % 2 == 0) return fail_with(EINTR);
    return ::write(fd, data, std::min<size_t>(size, 3));
  };
  const std::string content = "[{\"text\":\"a longer document than three bytes\"}]";
  ASSERT_TRUE(atomic_write(target, content, calls).ok());
  EXPECT_EQ(list(folder.path()), (Listing{{"list.tvl", content}}));
  // The content has 47 bytes, which takes 16 writes of up to 3 bytes with 15 interruptions between
  // them: 31 calls. A lower count would mean that the replacement was bypassed.
  EXPECT_GT(call, 30);
}

TEST(AtomicWrite, KeepsTheDocumentsPermissionBits) {
  TempFolder folder;
  for (const auto mode : {0640, 0604, 0600}) {
    // The number in the name is decimal: mode 0640 gives list-416.tvl.
    const std::string target = folder / ("list-" + std::to_string(mode) + ".tvl");
    write_file(target, "[]");
    ::chmod(target.c_str(), mode);
    ASSERT_TRUE(atomic_write(target, "[1]").ok());
    struct stat info {};
    ::stat(target.c_str(), &info);
    // The mask drops the file type and keeps the permission bits together with setuid, setgid and
    // sticky. The rename puts a new file in place, so the mode survives only if the save copies
    // it.
    EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(mode)) << target;
    EXPECT_EQ(read_file(target), "[1]");
  }
  // A new document gets what the umask allows.
  const mode_t mask = ::umask(022);
  const std::string fresh = folder / "fresh.tvl";
  ASSERT_TRUE(atomic_write(fresh, "[]").ok());
  ::umask(mask);
  struct stat info {};
  ::stat(fresh.c_str(), &info);
  // 0666 without the bits of umask 022 is 0644. The umask belongs to the whole process, so it is
  // put back before the checks.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// A rename needs write permission on the folder, not on the file it replaces. Without a check of
// its own a save would therefore replace a read-only document. None of the three modes lets the
// owner write.
TEST(AtomicWrite, ADocumentWithoutWritePermissionIsRefusedAndUntouched) {
  TempFolder folder;
  for (const auto mode : {0444, 0400, 0000}) {
    const std::string target = folder / ("list-" + std::to_string(mode) + ".tvl");
    write_file(target, "[\"old\"]");
    ::chmod(target.c_str(), mode);
    // A new capture for each mode, so that every document is checked against its own lines only.
    LogCapture log{target::file_operations};
    const Status answer = atomic_write(target, "[\"new\"]");
    ASSERT_FALSE(answer.ok()) << target;
    EXPECT_EQ(answer.error(), target + " is read-only");
    // The refusal follows the opening lines directly, so no temporary file was begun.
    EXPECT_EQ(log.lines(), opening(7) + Lines{"ERROR ❌ ATOMIC_WRITE - " + target + " is read-only"});
    ::chmod(target.c_str(), 0600);
    // The chmod above has to come first, since mode 0000 would keep an ordinary owner from reading
    // the file.
    EXPECT_EQ(read_file(target), "[\"old\"]");
  }
  // One entry for each of the three modes and nothing beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3);
}

// Runs `body` in a child process and answers its report, or how the child ended when it did
// not end normally.
std::string in_child(const std::function<std::string()>& body) {
  // The child's memory is its own after the fork, so neither a result nor a failed expectation
  // would reach the parent. The text sent through this pipe is what the tests judge.
  int report[2];
  if (::pipe(report) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  // Whatever the body changes, such as limits, user or mounts, ends with the child. It leaves
  // through _exit, so it runs no destructors of the parent's objects, and the TempFolder stays for
  // the parent to inspect.
  if (pid == 0) {
    ::close(report[0]);
    const std::string text = body();
    // A pipe may take less than it is offered, so the rest is sent in further rounds.
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(report[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  std::string text;
  char buffer[4096];
  // Reads until the end of the pipe, which comes only because the parent has closed its own
  // writing end. Reading before waiting also keeps a child with a long report from blocking on a
  // full pipe.
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Added to the report, so an abnormal end breaks the comparison with the expected text.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    text += " [child ended with status " + std::to_string(status) + "]";
  return text;
}

std::string answer_text(const Status& status) {
  return status.ok() ? "success" : status.error();
}

TEST(AtomicWrite, AFileSizeLimitCutsTheWriteShortAndTheDocumentStays) {
  TempFolder folder;
  const std::string target = folder / "list.tvl";
  write_file(target, "[\"old\"]");
  // Exceeding the limit raises SIGXFSZ, which kills a process by default. Ignoring it makes the
  // write fail with EFBIG instead, and that is the error the save has to report.
  const std::string report = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered. Of the 100 bytes 16 fit, so the save meets a short write
    // first and the error on the next one. The pipe is not a regular file and is not limited.
    limit.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return answer_text(atomic_write(target, std::string(100, 'x')));
  });
  EXPECT_EQ(report, "Unable to write to temporary file: File too large (os error 27)");
  EXPECT_EQ(list(folder.path()), (Listing{{"list.tvl", "[\"old\"]"}}));
}

// Creating an entry needs write permission on the folder, which mode 0555 denies. The document
// itself is writable for everyone, so the refusal comes from the folder and not from the check for
// read-only documents.
TEST(AtomicWrite, AReadOnlyFolderRefusesAnUnprivilegedUser) {
  TempFolder folder;
  fs::create_directory(folder.path() / "locked");
  const std::string target = folder / "locked/list.tvl";
  write_file(target, "[\"old\"]");
  ::chmod(target.c_str(), 0666);
  ::chmod((folder / "locked").c_str(), 0555);
  // Groups are dropped before the user, because after setuid the process may no longer change
  // them.
  const std::string report = in_child([&] {
    // Root passes every permission check, so the save runs as nobody.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      return std::string("cannot become an unprivileged user");
    return answer_text(atomic_write(target, "[\"new\"]"));
  });
  EXPECT_EQ(report, "Unable to create temporary file " + target + ".tmp: Permission denied (os error 13)");
  EXPECT_EQ(list(folder.path() / "locked"), (Listing{{"list.tvl", "[\"old\"]"}}));
}

// In a mount namespace of its own the child mounts a 64 KiB tmpfs that nobody else sees and
// that vanishes with it.
bool enter_private_mount_namespace() {
  // Mounting needs privileges. An ordinary user gets them only inside a new user namespace, while
  // root needs just the mount namespace.
  if (::geteuid() != 0) {
    // Read before unshare: in the new user namespace the ids are unmapped until the maps below are
    // written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    // An unprivileged process may write gid_map only after setgroups is denied. Each stream is a
    // temporary that closes at the end of its statement, so the three writes happen in this order.
    std::ofstream("/proc/self/setgroups") << "deny";
    // Maps one id: user 0 inside is the caller's own id outside.
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  } else if (::unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  // Stops mounts made here from spreading to the namespace the child came from.
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

TEST(AtomicWrite, AFullDiskRejectsTheSaveAndTheDocumentStays) {
  TempFolder folder;
  fs::create_directory(folder.path() / "small");
  const std::string target = folder / "small/list.tvl";
  // 20004 bytes. In a file system of 65536 bytes at most 45532 remain, so the second save of 60000
  // bytes would fit alone but not beside the old document.
  const std::string old_content = "[\"" + std::string(20000, 'o') + "\"]";
  const std::string report = in_child([&] {
    if (!enter_private_mount_namespace() ||
        ::mount("tmpfs", (folder / "small").c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
      return std::string("skip: cannot mount a small tmpfs here: ") + std::strerror(errno);
    if (Status first = atomic_write(target, old_content); !first) return "first save failed: " + first.error();
    const std::string answer = answer_text(atomic_write(target, std::string(60000, 'n')));
    // Listed by the child, because the parent cannot see this mount.
    const Listing after = list(folder.path() / "small");
    const bool unchanged = after == Listing{{"list.tvl", old_content}};
    return answer + (unchanged ? "" : " [the folder changed]");
  });
  // Some machines forbid such mounts; the test is then skipped with the reason.
  if (report.starts_with("skip: ")) GTEST_SKIP() << report;
  EXPECT_EQ(report, "Unable to write to temporary file: No space left on device (os error 28)");
}

// One version of the crash test's document: its number, then filler of a size that varies, so
// that a kill lands in every step of a save.
std::string version(int number) {
  // Number 1 gives 7919 times 'b' as filler, and number 20 gives 158380 % 150000 = 8380 times 'u'.
  // The product has to fit a 32-bit int, which holds up to number 271181.
  const std::string head = "[" + std::to_string(number) + ",\"";
  return head + std::string(static_cast<size_t>(number * 7919 % 150000), static_cast<char>('a' + number % 26)) + "\"]";
}

// Reads the number behind the opening bracket, builds that version again and compares it whole. A
// document cut off after [12," still yields 12 but differs from version 12, so the answer is -1.
int version_of(const std::string& content) {
  const int number = std::atoi(content.c_str() + 1);
  return content == version(number) ? number : -1;
}

// Each round forks a saver, kills it after a random time and checks which version the document
// holds. The next round continues from that version.
TEST(AtomicWriteCrash, AKilledSaverLeavesExactlyOneCommittedVersion) {
  TempFolder folder;
  const std::string target = folder / "list.tvl";
  ASSERT_TRUE(atomic_write(target, version(0)).ok());
  // Shown with a failure, so that the same delays can be drawn again.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_us(0, 6000);

  int current = 0;
  int saves = 0;
  int kills = 0;
  int leftovers = 0;
  // Each round counts at least one save, so the loop ends after at most 1000 kills.
  while (saves < 1000) {
    int reports[2];
    ASSERT_EQ(::pipe(reports), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(reports[0]);
      // Runs until the kill; a save that fails ends the child with status 1, which the parent
      // tells apart from a kill.
      for (int next = current + 1;; ++next) {
        if (!atomic_write(target, version(next)).ok()) ::_exit(1);
        // Sent only after the save has returned, so a reported number is a committed one. A write
        // this small reaches a pipe in one piece, and the parent reads no partial number.
        [[maybe_unused]] auto ignored = ::write(reports[1], &next, sizeof next);
      }
    }
    ::close(reports[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver failed on its own, status " << status;
    ++kills;
    int last_committed = current;
    int reported = 0;
    // Ends at the end of the pipe, as the child is dead and the parent's writing end is closed.
    // Without any report the last committed version is the one the round began with.
    for (int number; ::read(reports[0], &number, sizeof number) == sizeof number; ++reported) last_committed = number;
    ::close(reports[0]);

    // The document is whole, and it is the last reported version or the one whose rename
    // had happened when the kill came.
    const int found = version_of(read_file(target));
    ASSERT_NE(found, -1) << "after kill " << kills << " the document is no committed version";
    // With reports 11, 12 and 13 the document may hold 13 or 14. Anything lower would mean that a
    // committed save was lost.
    ASSERT_GE(found, last_committed);
    ASSERT_LE(found, last_committed + 1);
    // The extra one stands for the save that was under way at the kill.
    saves += reported + 1;
    current = found;
    if (fs::exists(target + ".tmp")) ++leftovers;
  }
  RecordProperty("kills", kills);
  RecordProperty("temporary_files_left_by_a_kill", leftovers);

  // The next save takes over whatever temporary file the last kill left.
  ASSERT_TRUE(atomic_write(target, version(current + 1)).ok());
  // The listing has one entry, so a temporary file left by the last kill is gone as well.
  EXPECT_EQ(list(folder.path()), (Listing{{"list.tvl", version(current + 1)}}));
}

// Two programs saving one document (as on a shared folder) take turns on its temporary file: the
// document is a whole version at every read, and no save fails.
TEST(AtomicWriteCrash, WritersInTwoProcessesNeverLeaveAPartDocument) {
  TempFolder folder;
  const std::string target = folder / "list.tvl";
  ASSERT_TRUE(atomic_write(target, version(0)).ok());
  // Taken before the forks, so both writers and the reader stop at the same moment.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = ::fork();
    if (writers[w] == 0) {
      // The first writer saves 1, 3, 5 and so on, the second 2, 4, 6, so no version comes from
      // both.
      for (int next = 1 + w; std::chrono::steady_clock::now() < deadline; next += 2)
        if (!atomic_write(target, version(next)).ok()) ::_exit(1);
      ::_exit(0);
    }
  }
  int reads = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string content = read_file(target);
    ASSERT_NE(version_of(content), -1) << "read " << reads << " found " << content.size() << " bytes";
    ++reads;
  }
  for (const pid_t writer : writers) {
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed, status " << status;
  }
  // Either writer may have been last, so only the wholeness of the final document is checked.
  EXPECT_NE(version_of(read_file(target)), -1);
  EXPECT_FALSE(fs::exists(target + ".tmp"));
  RecordProperty("reads", reads);
}

// QCoreApplication keeps references to these, so they have to outlive it and cannot be locals of
// the test. The name is an array because argv needs writable characters.
int argc = 1;
char arg0[] = "tavelin_tests";
char* argv[] = {arg0, nullptr};

TEST(AtomicWriteCommand, QueuedSavesOfOnePathEndWithTheLastContent) {
  // A process may have only one application object, so an existing one is used.
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  CommandRouter router(build_context()->permissions, CommandRouter::thread_pool_runner(),
                       CommandRouter::event_loop_post());
  AppHandle app;
  install_program_commands(router, program_services(app));
  TempFolder folder;
  const std::string target = folder / "list.tvl";
  constexpr int saves = 200;
  std::vector<int> answered;
  std::vector<std::string> failures;
  QEventLoop loop;
  // All 200 requests are handed over before the event loop runs, so they pile up on one path.
  for (int n = 1; n <= saves; ++n) {
    router.handle(CommandRequest{"atomic_write", {{"filePath", target}, {"content", version(n)}}},
                  [&, n](const Answer& answer) {
                    answered.push_back(n);
                    if (!answer.ok()) failures.push_back(answer.error());
                    if (static_cast<int>(answered.size()) == saves) loop.quit();
                  });
  }
  // If an answer is missing, the loop ends after 30 seconds and the count below fails, instead of
  // the test hanging.
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  ASSERT_EQ(answered.size(), static_cast<size_t>(saves));
  EXPECT_TRUE(failures.empty()) << failures.front();
  // Each callback recorded its own request number, so sorted numbers mean that answers came in the
  // order of the requests.
  EXPECT_TRUE(std::is_sorted(answered.begin(), answered.end()));
  EXPECT_EQ(list(folder.path()), (Listing{{"list.tvl", version(saves)}}));
}

}  // namespace
}  // namespace tv
