#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <numeric>

#include "app/app.h"
#include "app/context.h"
#include "bridge/command_router.h"
#include "bridge/program_commands.h"
#include "documents/document_records.h"
#include "documents/document_text.h"
#include "documents/file_system.h"
#include "fake_spooler.h"
#include "printing/printer_state.h"
#include "printing/printing_commands.h"
#include "test_files.h"
#include "updates/updater.h"

namespace tv {
namespace {

// An empty error string means that the call succeeds. The counters rise before the error is looked
// at, so they count attempts, failed ones included.
struct RecordingWindow : WindowService {
  std::string show_error, focus_error;
  int shows = 0, focuses = 0;
  Status show() override {
    ++shows;
    return show_error.empty() ? success() : Status::failure(show_error);
  }
  Status focus() override {
    ++focuses;
    return focus_error.empty() ? success() : Status::failure(focus_error);
  }
  void request_focus() override {}
};

// The update commands without a network or an installer to reach.
struct Offline : UpdateNetwork {
  Expected<Reply> fetch_manifest(const std::string&, std::size_t) override {
    return Expected<Reply>::failure("offline");
  }
  Status download(const std::string&, const DownloadCallbacks&) override { return Status::failure("offline"); }
};

// QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both stand
// at namespace scope and not inside the function that creates it.
int argc = 1;
char arg0[] = "tavelin_tests";
char* argv[] = {arg0, nullptr};

class RouterTest : public testing::Test {
 protected:
  // Qt allows one application object per process, and this set-up runs again for each suite
  // derived from the fixture, hence the check. The object is left alive for the suites that
  // follow.
  static void SetUpTestSuite() {
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  // Worker commands run on the thread pool, and their answers come back through this thread's
  // event loop. A test that waits for such an answer therefore has to run a loop.
  CommandRouter router{build_context()->permissions, CommandRouter::thread_pool_runner(),
                       CommandRouter::event_loop_post()};
  RecordingWindow window;
  AppHandle app;
  FakeSpooler spooler;
  Offline offline;
  // The updater takes app and offline in its initializer, and members are built in the order they
  // are declared, so both must stay above it.
  Updater updater{.host = update_host(app),
                  .base_address = "https://updates.example",
                  .public_key = "",
                  .current_version = "0.1.39",
                  .program = "/nonexistent/tavelin",
                  .network = offline,
                  .start_and_exit = [](const InstallerLaunch&, const std::function<void()>&) {
                    return Status::failure("offline");
                  }};

  // The commands work on the fixture's own window, spooler and updater. A test can therefore alter
  // these after set-up and read from them what a command did.
  void SetUp() override {
    app.main_window = &window;
    install_program_commands(router, program_services(app));
    spooler.printers = {spooler_printer("P", true, "3", "none", "true")};
    install_printing_commands(router, spooler);
    install_update_commands(router, updater);
  }

  // Sends one request and waits for its single answer.
  Answer call(const std::string& name, const char* args, bool bytes = false) {
    std::optional<Answer> answer;
    int answers = 0;
    QEventLoop loop;
    router.handle(CommandRequest{name, nlohmann::json::parse(args), bytes}, [&](const Answer& a) {
      ++answers;
      answer = a;
      loop.quit();
    });
    // Quitting a loop that has not started has no effect. Without this check, an answer given at
    // once would be followed by a wait of the full five seconds.
    if (!answer) {
      // A lost answer ends the wait after five seconds and is reported below as "no answer", where
      // the test would otherwise hang.
      QTimer::singleShot(5000, &loop, &QEventLoop::quit);
      loop.exec();
    }
    // Gives a second answer that is already queued the chance to arrive, so that the count below
    // becomes 2 and the check fails.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1) << name;
    return answer.value_or(Answer::failure("no answer"));
  }
};

// The names differ from real commands by a capital, a trailing space, a hyphen for an underscore,
// and case throughout. The error repeats the name as it was sent.
TEST_F(RouterTest, NamesAreMatchedExactly) {
  for (const char* name : {"Print", "print ", "show-window", "SHOW_WINDOW"})
    EXPECT_EQ(call(name, "{}").error(), std::string("Command ") + name + " not found");
}

// The unknown command is heard too, so the observer is told whether or not a handler exists. It
// gets the arguments as parsed, before a command has read them.
TEST_F(RouterTest, AnObserverHearsEveryRequestAsItArrives) {
  std::vector<std::pair<std::string, nlohmann::json>> heard;
  router.observe_requests([&heard](const CommandRequest& request) { heard.emplace_back(request.name, request.args); });
  EXPECT_TRUE(call("print", R"({"printer":"P","data":[27,64,10,13]})").ok());
  EXPECT_FALSE(call("no_such_command", R"({"x":1})").ok());
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].first, "print");
  EXPECT_EQ(heard[0].second, nlohmann::json::parse(R"({"printer":"P","data":[27,64,10,13]})"));
  EXPECT_EQ(heard[1].first, "no_such_command");
}

TEST_F(RouterTest, ServiceCommandsOutsideThePermissionsAreRefused) {
  bool ran = false;
  // The handler is registered, yet the call is refused, so registering a service command does not
  // permit it. The two fs names have no handler in this fixture and get the same ACL message:
  // permission is checked before lookup.
  router.add_service_command("plugin:window|set_title", RunsOn::MainThread, [&](const CommandRequest&) -> Answer {
    ran = true;
    return nlohmann::json(nullptr);
  });
  for (const char* name : {"plugin:window|set_title", "plugin:fs|mkdir", "plugin:fs|read_file"})
    EXPECT_EQ(call(name, "{}").error(), std::string("Command ") + name + " not allowed by ACL");
  EXPECT_FALSE(ran);
  // Allowed, but no service answers it.
  EXPECT_EQ(call("plugin:window-state|filename", "{}").error(), "Command plugin:window-state|filename not found");
}

TEST_F(RouterTest, AnswersKeepTheirMembersInTheOrderWritten) {
  // The text the page receives, as the bridge writes it.
  EXPECT_EQ(call("get_all_printers", "{}").value().dump(), R"([{"name":"P","state":"READY","is_default":true}])");
}

// With a null rejection the call must succeed and the spooler must hold exactly these bytes;
// otherwise the list is left empty and the error text is compared.
struct EncodedJobCase {
  const char* args;
  std::vector<std::uint8_t> bytes;  // what reaches the spooler
  const char* rejection;            // or why nothing does
};

TEST_F(RouterTest, PrintTakesItsBytesAsBase64OrAsTheListOfNumbers) {
  // In the first case G0AA gives 1b 40 00 and /w== gives ff, so a zero byte and the highest byte
  // both survive. When both keys are present, data wins. Missing padding and a character after the
  // padding are each refused, and with neither key the error names data.
  const EncodedJobCase cases[] = {
      {R"({"printer":"P","dataBase64":"G0AA/w=="})", {0x1b, 0x40, 0x00, 0xff}, nullptr},
      {R"({"printer":"P","data":[7],"dataBase64":"G0A="})", {7}, nullptr},
      {R"({"printer":"P","dataBase64":"G0A"})", {}, "invalid args `dataBase64` for command `print`: not a base64 text"},
      {R"({"printer":"P","dataBase64":"G0A=!"})",
       {},
       "invalid args `dataBase64` for command `print`: not a base64 text"},
      {R"({"printer":"P","dataBase64":[1]})",
       {},
       "invalid args `dataBase64` for command `print`: invalid type: sequence, expected a string"},
      {R"({"printer":"P"})", {}, "invalid args `data` for command `print`: command print missing required key data"},
  };
  for (const EncodedJobCase& c : cases) {
    // A marker that none of the cases sends. If it is still there after a rejection, nothing was
    // written, not even an empty job.
    spooler.written = {0xee};
    const Answer answer = call("print", c.args);
    if (c.rejection) {
      // A call that wrongly succeeds yields an empty text here and fails the comparison, without
      // asking a successful answer for its error.
      EXPECT_EQ(answer.ok() ? "" : answer.error(), c.rejection) << c.args;
      EXPECT_EQ(spooler.written, std::vector<std::uint8_t>{0xee}) << c.args;
    } else {
      EXPECT_TRUE(answer.ok()) << c.args;
      EXPECT_EQ(spooler.written, c.bytes) << c.args;
    }
  }
}

// An empty data list is a valid argument, so that call gets as far as the printer lookup, where p
// does not match P. 256 is one above what a byte holds and is refused while the arguments are
// read. The last call is marked as a bytes payload, so its error speaks of the payload and not of
// a missing key.
TEST_F(RouterTest, PrintReadsItsArgumentsBeforeRunning) {
  EXPECT_TRUE(call("print", R"({"printer":"P","data":[27,64]})").value().is_null());
  EXPECT_EQ(spooler.written, (std::vector<std::uint8_t>{27, 64}));
  EXPECT_EQ(call("print", R"({"printer":"p","data":[]})").error(),
            "Could not print on p: the printer p no longer exists");
  EXPECT_EQ(call("print", R"({"printer":"P","data":[256]})").error(),
            "invalid args `data` for command `print`: invalid value: integer `256`, expected u8");
  EXPECT_EQ(call("print", "{}", true).error(),
            "invalid args `printer` for command `print`: command print expected a value for key printer but the IPC "
            "call used a bytes payload");
}

TEST_F(RouterTest, WorkerCommandsRunOffTheMainThreadAndAnswerOnIt) {
  // Written on the worker and read on the main thread, hence atomic.
  std::atomic<QThread*> ran_on{nullptr};
  router.add_command("probe", RunsOn::Worker, [&](const CommandRequest&) -> Answer {
    ran_on = QThread::currentThread();
    return nlohmann::json(42);
  });
  QThread* answered_on = nullptr;
  std::optional<Answer> answer;
  QEventLoop loop;
  // call() does not tell which thread the answer came on, so this test runs its own loop and
  // records the thread inside the callback.
  router.handle(CommandRequest{"probe", nlohmann::json::object()}, [&](const Answer& a) {
    answered_on = QThread::currentThread();
    answer = a;
    loop.quit();
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->value(), 42);
  EXPECT_NE(ran_on.load(), QCoreApplication::instance()->thread());
  EXPECT_EQ(answered_on, QCoreApplication::instance()->thread());
}

// The update network here fails with "offline", so an error about target shows that the arguments
// were read before the network was tried. In the second call filePath is present, and the error
// names the key that is missing.
TEST_F(RouterTest, WorkerCommandsRejectBadArgumentsFromTheirTask) {
  EXPECT_EQ(call("check_for_update", R"({"target":7})").error(),
            "invalid args `target` for command `check_for_update`: invalid type: integer `7`, expected a string");
  EXPECT_EQ(call("atomic_write", R"({"filePath":"/tmp/x.tvl"})").error(),
            "invalid args `content` for command `atomic_write`: command atomic_write missing required key content");
}

// The system reads a path only up to a NUL: "/etc/passwd\0.tvl" would read /etc/passwd, and a
// write to "plan\0b" would create "plan".
TEST_F(RouterTest, PathsHoldingANulAreRefusedAndNoFileIsReachedThroughThem) {
  install_file_system_service(router);
  install_document_open(router, build_context()->permissions, std::make_shared<DocumentTextStore>(),
                        std::make_shared<DocumentVersions>());
  // mkdtemp writes the final name over the X characters, so the pattern has to be a writable array
  // and not a pointer to a literal.
  char pattern[] = "/tmp/tavelin-nul-XXXXXX";
  const std::filesystem::path folder = ::mkdtemp(pattern);
  const std::string cut = (folder / "plan").string();
  write_file(folder / "secret", "not for the page");
  const std::string secret = (folder / "secret").string();
  // The path member is the text expected in the error, where the NUL is shown as a backslash and a
  // zero: two visible characters.
  const struct {
    const char* command;
    nlohmann::json args;
    const char* key;
    std::string path;
  } cases[] = {
      {"plugin:fs|read_text_file", {{"path", secret + std::string("\0.tvl", 5)}}, "path", secret + "\\0.tvl"},
      {"open_document_text", {{"path", secret + std::string("\0.tvl", 5)}}, "path", secret + "\\0.tvl"},
      {"atomic_write", {{"filePath", cut + std::string("\0b", 2)}, {"content", "[]"}}, "filePath", cut + "\\0b"},
  };
  for (const auto& c : cases) {
    const Answer answer = call(c.command, c.args.dump().c_str());
    ASSERT_FALSE(answer.ok()) << c.command << " answered " << answer.value().dump();
    EXPECT_EQ(answer.error(), std::string("invalid args `") + c.key + "` for command `" + c.command + "`: the path \"" +
                                  c.path + "\" holds a NUL character");
  }
  // A write that stopped at the NUL would have left a file under this shorter name.
  EXPECT_FALSE(std::filesystem::exists(cut));
  std::filesystem::remove_all(folder);
}

TEST_F(RouterTest, ShowWindowShowsThenFocusesAndStopsAtTheFirstFailure) {
  // The command takes no arguments, and an unknown key is ignored and not refused.
  EXPECT_TRUE(call("show_window", R"({"any":"key"})").value().is_null());
  EXPECT_TRUE(call("show_window", "{}").value().is_null());
  EXPECT_EQ(window.shows, 2);
  EXPECT_EQ(window.focuses, 2);

  window.show_error = "gone";
  EXPECT_EQ(call("show_window", "{}").error(), "Failed to show window: gone");
  // Still 2: after a failed show the window is not focused.
  EXPECT_EQ(window.focuses, 2);

  window.show_error.clear();
  window.focus_error = "blocked";
  EXPECT_EQ(call("show_window", "{}").error(), "Failed to focus window: blocked");
  // Two successful calls, the failed show, and the show that came before the failed focus make
  // four.
  EXPECT_EQ(window.shows, 4);
}

// Lane a gets 20 numbered requests and lane b one, sent last. The handler records the order of
// starts and the highest number running at once in each lane.
TEST_F(RouterTest, SerialCommandsRunOneAtATimePerLaneInArrivalOrder) {
  std::mutex mutex;
  std::map<std::string, std::vector<int>> started;
  std::map<std::string, int> running, most_running;
  // Lane "a"'s first request waits until lane "b" has run: one busy lane must not hold another.
  std::promise<void> b_ran;
  auto b_has_run = b_ran.get_future().share();
  // The first function names the lane of a request and the second does the work. Requests with the
  // same lane text wait for one another; different texts may run side by side.
  router.add_serial_command(
      "probe", [](const CommandRequest& request) { return request.args["lane"].get<std::string>(); },
      [&](const CommandRequest& request) -> Answer {
        const auto lane = request.args["lane"].get<std::string>();
        const int n = request.args["n"].get<int>();
        {
          // Both lanes write these maps from different threads. The lock ends with this block,
          // before the wait below: held any longer, it would keep lane b out and a's first request
          // would time out.
          std::lock_guard lock(mutex);
          started[lane].push_back(n);
          // Two requests of one lane running together would raise its count to 2, and the peak
          // keeps that after the count has fallen again.
          most_running[lane] = std::max(most_running[lane], ++running[lane]);
        }
        if (lane == "a" && n == 0 && b_has_run.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
          return Answer::failure("lane b was held back by lane a");
        // A promise can be set once, so lane b must get no more than one request.
        if (lane == "b") b_ran.set_value();
        // Stretches each request by 200 microseconds, so that an overlap within a lane has time to
        // show in the count.
        QThread::usleep(200);
        std::lock_guard lock(mutex);
        --running[lane];
        return nlohmann::json(n);
      });
  int answers = 0;
  std::vector<std::string> failures;
  QEventLoop loop;
  const auto send = [&](const char* lane, int n) {
    router.handle(CommandRequest{"probe", {{"lane", lane}, {"n", n}}}, [&](const Answer& answer) {
      if (!answer.ok()) failures.push_back(answer.error());
      // 20 requests for lane a and one for lane b. The answers arrive on this thread, so the count
      // and the list of failures need no lock.
      if (++answers == 21) loop.quit();
    });
  };
  for (int n = 0; n < 20; ++n) send("a", n);
  send("b", 0);
  // Longer than the five seconds a handler may wait, so a held-up lane is reported by its own
  // message before the loop gives up.
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(answers, 21);
  EXPECT_EQ(failures, std::vector<std::string>{});
  std::vector<int> in_order(20);
  std::iota(in_order.begin(), in_order.end(), 0);
  EXPECT_EQ(started["a"], in_order);
  EXPECT_EQ(most_running["a"], 1);
}

TEST_F(RouterTest, AnUnreadableSaveMessageForgetsThePathSoThatTheNextSaveMustSendEverything) {
  SaveTracker saves;
  install_document_save(router, saves, std::make_shared<DocumentVersions>());
  TempFolder folder;
  const std::string path = folder / "doc.tvl";
  // The path goes into the JSON text as it is, so it must hold no quote or backslash. The fields
  // "removed":[2],"write":true become an object with filePath, removed and write.
  const auto save = [&](const std::string& fields) {
    return call("save_document_changes", (R"({"filePath":")" + path + "\"," + fields + "}").c_str());
  };
  // Each changed entry pairs a position with the record as JSON text, so the record's own quotes
  // are escaped: [0,"{\"a\":1}"] puts {"a":1} at position 0. With reset, the message carries the
  // whole document.
  ASSERT_TRUE(save(R"("reset":true,"changed":[[0,"{\"a\":1}"]],"write":true)").ok());
  EXPECT_EQ(read_file(path), R"([{"a":1}])");
  // Other saves send removed as a list of positions. A plain string there makes the message
  // unreadable, and the save is refused.
  EXPECT_FALSE(save(R"("removed":"all","write":true)").ok());
  // The records the host held may miss what the lost message carried: it writes none of them.
  const Answer partial = save(R"("changed":[[1,"{\"b\":1}"]],"write":true)");
  ASSERT_FALSE(partial.ok());
  EXPECT_NE(partial.error().find("not known"), std::string::npos) << partial.error();
  EXPECT_EQ(read_file(path), R"([{"a":1}])");
  // A reset needs nothing from earlier messages, so it is accepted after the failure and brings
  // the path back into use.
  ASSERT_TRUE(save(R"("reset":true,"changed":[[0,"{\"a\":1}"],[1,"{\"b\":1}"]],"write":true)").ok());
  EXPECT_EQ(read_file(path), R"([{"a":1},{"b":1}])");
}

// Another program's version of the open document (a sync client's, a second editor's) is never
// written over unseen: a save after it is refused with the reason, and writes only when told to.
struct ForeignChange {
  const char* name;
  // Called between two saves with the path of the open document, to do what the other program
  // would do.
  std::function<void(const std::string& path)> change;
};

// GoogleTest finds this function by its name and the argument's type, and prints the case's name
// where it would otherwise print raw bytes.
void PrintTo(const ForeignChange& c, std::ostream* out) {
  *out << c.name;
}

// A document opened, whose saves are checked against the version the window last read or wrote.
class VersionedSaves : public RouterTest {
 protected:
  // Opening and saving are installed with the same DocumentVersions object: the open records the
  // version that the first save is checked against. The file therefore has to be written before it
  // is opened, and the base set-up has to come first.
  void SetUp() override {
    RouterTest::SetUp();
    install_document_save(router, saves, versions);
    install_document_open(router, build_context()->permissions, std::make_shared<DocumentTextStore>(), versions);
    write_file(path, R"([{"a":1}])");
    ASSERT_TRUE(call("open_document_text", (R"({"path":")" + path + "\"}").c_str()).ok());
  }
  Answer save(const std::string& fields) {
    return call("save_document_changes", (R"({"filePath":")" + path + "\"," + fields + "}").c_str());
  }

  SaveTracker saves;
  const std::shared_ptr<DocumentVersions> versions = std::make_shared<DocumentVersions>();
  TempFolder folder;
  // Built from folder, which must stay declared above it.
  const std::string path = folder / "doc.tvl";
};

class ForeignChanges : public VersionedSaves, public testing::WithParamInterface<ForeignChange> {};

TEST_P(ForeignChanges, RefuseTheNextSaveUntilItOverwrites) {
  // The window's own saves follow one another.
  ASSERT_TRUE(save(R"("reset":true,"changed":[[0,"{\"a\":2}"]],"write":true)").ok());
  ASSERT_TRUE(save(R"("changed":[[0,"{\"a\":3}"]],"write":true)").ok());
  GetParam().change(path);
  // An empty text stands for a missing file here and in the comparison below, so a file that
  // vanished would not raise an error in the test.
  const std::string theirs = std::filesystem::exists(path) ? read_file(path) : "";
  // The refused save leaves the file as the other program wrote it, but its record is kept by the
  // host. The next message sends just position 2, and yet the file then holds {"b":1} at position
  // 1 as well.
  const Answer refused = save(R"("changed":[[1,"{\"b\":1}"]],"write":true)");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), changed_elsewhere_reason);
  EXPECT_EQ(std::filesystem::exists(path) ? read_file(path) : "", theirs);
  // Told to, it writes its own version, and follows on from it.
  ASSERT_TRUE(save(R"("changed":[[2,"{\"c\":1}"]],"write":true,"overwrite":true)").ok());
  EXPECT_EQ(read_file(path), R"([{"a":3},{"b":1},{"c":1}])");
  // No overwrite is asked for this time: the forced save has made its own version the known one,
  // so ordinary saves pass again.
  ASSERT_TRUE(save(R"("removed":[2],"write":true)").ok());
  EXPECT_EQ(read_file(path), R"([{"a":3},{"b":1}])");
}

// The cases are a new file moved over the old one, the same file rewritten, and an empty file in
// its place. The last shows that a file without content still counts as another's version. The
// names become part of the test names, so they may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ForeignChanges,
                         testing::Values(ForeignChange{"RenamedIntoPlace",
                                                       [](const std::string& path) {
                                                         write_file(path + ".new", R"([{"a":3},{"z":1}])");
                                                         std::filesystem::rename(path + ".new", path);
                                                       }},
                                         ForeignChange{"RewrittenInPlace",
                                                       [](const std::string& path) {
                                                         // The temporary stream closes at the end of this
                                                         // statement, so the text is on disk before the next
                                                         // save looks at the file.
                                                         std::ofstream(path, std::ios::trunc)
                                                             << R"([{"a":3},{"zz":1}])";
                                                       }},
                                         ForeignChange{"ReplacedByAnEmptyFile",
                                                       [](const std::string& path) {
                                                         std::filesystem::remove(path);
                                                         // Creates the empty file and closes it at once. The
                                                         // braces matter: with parentheses this would declare
                                                         // a variable called path.
                                                         std::ofstream{path};
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file removed by another program holds no version to lose: the next save writes it again.
TEST_F(VersionedSaves, ASaveAfterTheFileWasRemovedWritesItAgain) {
  // The file is gone and not replaced, so no overwrite flag is needed, unlike after the empty file
  // above.
  std::filesystem::remove(path);
  ASSERT_TRUE(save(R"("reset":true,"changed":[[0,"{\"a\":2}"]],"write":true)").ok());
  EXPECT_EQ(read_file(path), R"([{"a":2}])");
}

}  // namespace
}  // namespace tv
