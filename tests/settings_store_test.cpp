/*
 * Checks a store of JSON settings against real files under the temporary folder. A fixture gives
 * its tests a folder, a hand-moved clock and a service wired to that clock; a test typically
 * plants files, opens a store through the service, changes it, moves the clock and reads the
 * folder back. A change made under auto-save reaches the disk 100 ms later through the clock's
 * timers, or at once through save() or save_all(). The tests at the end drive the same service
 * through JSON commands, on a router that answers before its call returns.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "logging/logging.h"
#include "settings/settings_store.h"
#include "settings/settings_store_service.h"
#include "test_files.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::chrono::milliseconds;

// Timers that fire only when the test moves the clock on; writes run at once and are counted.
class FakeClock {
 public:
  // Registers itself with the clock by raw pointer for as long as it lives. The destructor reaches
  // back into the clock, so the clock must outlive its timers.
  class Timer : public SaveTimer {
   public:
    explicit Timer(FakeClock& clock) : clock_(clock) { clock_.timers_.push_back(this); }
    ~Timer() override { std::erase(clock_.timers_, this); }
    void restart(milliseconds delay, std::function<void()> fire) override {
      // Overwrites both the due time and the callback, so a second restart postpones the pending
      // wait instead of adding one. Restarts by 100 ms at 0, 40 and 80 leave a single firing at
      // 180.
      due_ = clock_.now + delay;
      fire_ = std::move(fire);
    }
    // The callback stays stored, but advance_to() passes over a timer that has no due time.
    void stop() override { due_.reset(); }

   private:
    friend class FakeClock;
    FakeClock& clock_;
    std::optional<milliseconds> due_;
    std::function<void()> fire_;
  };

  milliseconds now{0};
  // Filled only by tasks handed to run_on_worker. A write by save_all() leaves it empty, which is
  // how tests tell a delayed write from the exit write.
  std::vector<milliseconds> writes;  // when each delayed write ran

  SaveScheduling scheduling() {
    // Both functions capture this clock by address, so it must stay where it is while a service
    // uses them.
    return SaveScheduling{
        .make_timer = [this] { return std::make_unique<Timer>(*this); },
        .run_on_worker =
            [this](std::function<void()> task) {
              // advance_to() has already set the clock to the timer's due time, so a wait due at
              // 180 is recorded as 180 even within a single jump to 1000.
              writes.push_back(now);
              task();
            },
    };
  }

  // Moves to `time`, firing every timer that falls due on the way, in order.
  void advance_to(milliseconds time) {
    // The list is searched afresh after each firing, because a callback may restart, create or
    // destroy timers. One restarted to a moment no later than `time` fires within this same call.
    for (;;) {
      Timer* next = nullptr;
      // Picks the earliest due time. The strict comparison lets the timer registered first win a
      // tie.
      for (Timer* timer : timers_)
        if (timer->due_ && *timer->due_ <= time && (!next || *timer->due_ < *next->due_)) next = timer;
      if (!next) break;
      // The clock steps before the callback runs, so a restart made inside the callback counts
      // from this firing and not from the target time.
      now = *next->due_;
      // Cleared before the call: the timer cannot be picked twice, and a due time set by the
      // callback itself is kept.
      next->due_.reset();
      next->fire_();
    }
    now = time;
  }

 private:
  std::vector<Timer*> timers_;
};

// Member order matters. The folder is initialised before the file path and the service that use
// it, and the clock before the service, so that on destruction the service goes first and its
// timers can still reach the clock.
class SettingsFolder : public testing::Test {
 protected:
  // Process id and test name keep parallel runs apart. The name of a table test holds a slash, as
  // in HoldsTheFileOrNothing/NoFile, so its folder lies one level deeper.
  fs::path folder = fs::temp_directory_path() / ("tavelin-settings-test-" + std::to_string(::getpid()) + "-" +
                                                 testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path file = folder / "configuration.json";
  FakeClock clock;
  SettingsService service{folder, clock.scheduling()};

  // Clears leftovers but creates nothing: a test starts without its folder, and the service has to
  // cope with that.
  void SetUp() override { fs::remove_all(folder); }
  void TearDown() override { fs::remove_all(folder); }

  // A failed open is recorded without ending the test, and null comes back. A test that should
  // stop there asserts on the result.
  std::shared_ptr<SettingsStore> open(bool auto_save = true) {
    auto store = service.open("configuration.json", auto_save);
    EXPECT_TRUE(store.ok()) << store.error();
    return store.ok() ? store.value() : nullptr;
  }
};

struct LoadCase {
  const char* name;
  // None and "" differ: with "" a file of zero length exists and must still exist after the open.
  std::optional<std::string> file;  // none: no file
  // Compared as parsed JSON, so spacing and key order do not count.
  const char* entries;              // what the store holds after the open
  bool broken;                      // moved aside
};

// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes.
void PrintTo(const LoadCase& c, std::ostream* out) {
  *out << c.name;
}

class SettingsLoad : public SettingsFolder, public testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoad, HoldsTheFileOrNothing) {
  const auto& c = GetParam();
  if (c.file) write_file(file, *c.file);
  auto store = open();
  ASSERT_TRUE(store);
  // The contents are rebuilt by asking for these four keys, so a row that uses another key needs
  // it added here. A missing key gives no value and stays out, while a stored null inside an entry
  // is kept.
  json held = json::object();
  for (const char* key : {"lastPrinter", "printBreadcrumb", "recentFiles", "other"})
    if (auto value = store->get(key)) held[key] = *value;
  EXPECT_EQ(held, json::parse(c.entries));
  if (c.broken) {
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read_file(folder / "configuration.json.broken"), *c.file) << "kept byte for byte";
  } else {
    EXPECT_FALSE(fs::exists(folder / "configuration.json.broken"));
    EXPECT_EQ(fs::exists(file), c.file.has_value()) << "an open writes nothing";
  }
}

// Empty and blank files count as a store without entries. Cut-off JSON, a top level that is not an
// object and bytes that are not UTF-8 count as broken. The last function supplies the test names,
// which GoogleTest requires to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsLoad,
    testing::Values(LoadCase{"NoFile", std::nullopt, "{}", false},
                    LoadCase{"Wrapped", R"({"lastPrinter": {"value": "EPSON"}, "printBreadcrumb": {"value": null}})",
                             R"({"lastPrinter": {"value": "EPSON"}, "printBreadcrumb": {"value": null}})", false},
                    LoadCase{"BareAndUnknownKeptAsStored", R"({"printBreadcrumb": false, "other": [1, {"a": "b"}]})",
                             R"({"printBreadcrumb": false, "other": [1, {"a": "b"}]})", false},
                    LoadCase{"EmptyFile", "", "{}", false}, LoadCase{"Blank", " \n\t", "{}", false},
                    LoadCase{"Truncated", R"({"lastPrinter": {"val)", "{}", true},
                    LoadCase{"NotAnObject", R"([{"lastPrinter": "x"}])", "{}", true},
                    LoadCase{"BareText", R"("configuration")", "{}", true},
                    LoadCase{"NotUtf8", "{\"lastPrinter\": {\"value\": \"\xff\"}}", "{}", true}),
    [](const auto& info) { return std::string(info.param.name); });

// With the plain .broken name taken, the next file goes to .broken-2, so both damaged texts
// survive.
TEST_F(SettingsFolder, ABrokenFileNeverReplacesOneMovedAsideBefore) {
  write_file(folder / "configuration.json.broken", "first");
  write_file(file, "second {");
  auto store = open();
  ASSERT_TRUE(store);
  EXPECT_EQ(read_file(folder / "configuration.json.broken"), "first");
  EXPECT_EQ(read_file(folder / "configuration.json.broken-2"), "second {");
  // The damaged file has been moved away, so this change creates configuration.json anew when its
  // wait ends at 100.
  store->set("lastPrinter", {{"value", "A"}});
  clock.advance_to(milliseconds(100));
  EXPECT_EQ(read_file(file), "{\n  \"lastPrinter\": {\n    \"value\": \"A\"\n  }\n}")
      << "a new file with the change only";
}

TEST_F(SettingsFolder, WritesTwoSpaceIndentedJsonWithoutFinalLineFeed) {
  auto store = open(false);
  // In these nested braces, nlohmann::json reads a list as an object when each element is a pair
  // starting with a string. The two paths are plain strings, so their list stays an array.
  store->set("recentFiles", {{"value", {"C:\\Users\\Zoë\\liste été.tvl", "/home/ü/a.tvl"}}});
  // Spelled out, because bare braces would give null instead of an empty object or array.
  store->set("empty", {{"object", json::object()}, {"list", json::array()}});
  store->set("nested", {{"value", {{"a", {1, 2.5, true, nullptr}}}}});
  ASSERT_TRUE(store->save().ok());
  EXPECT_EQ(read_file(file),
            "{\n"
            "  \"empty\": {\n"
            "    \"list\": [],\n"
            "    \"object\": {}\n"
            "  },\n"
            "  \"nested\": {\n"
            "    \"value\": {\n"
            "      \"a\": [\n"
            "        1,\n"
            "        2.5,\n"
            "        true,\n"
            "        null\n"
            "      ]\n"
            "    }\n"
            "  },\n"
            "  \"recentFiles\": {\n"
            "    \"value\": [\n"
            "      \"C:\\\\Users\\\\Zoë\\\\liste été.tvl\",\n"
            "      \"/home/ü/a.tvl\"\n"
            "    ]\n"
            "  }\n"
            "}");
  // A save with nothing new to write still reports success.
  ASSERT_TRUE(store->save().ok());
  EXPECT_EQ(settings_file_text(json::object()), "{}");
}

// The changes at 0, 40 and 80 each restart the 100 ms wait, so the write falls due at 80 + 100 =
// 180 and carries the last value, P80.
TEST_F(SettingsFolder, ABurstOfChangesIsWrittenOnce100MsAfterItsLast) {
  auto store = open();
  for (int at : {0, 40, 80}) {
    clock.advance_to(milliseconds(at));
    store->set("lastPrinter", {{"value", "P" + std::to_string(at)}});
  }
  // One millisecond before the write is due.
  clock.advance_to(milliseconds(179));
  EXPECT_TRUE(clock.writes.empty());
  EXPECT_FALSE(fs::exists(file));
  // Goes far beyond 180 to show that no second write follows.
  clock.advance_to(milliseconds(1000));
  EXPECT_EQ(clock.writes, std::vector<milliseconds>{milliseconds(180)});
  EXPECT_EQ(json::parse(read_file(file)), json::parse(R"({"lastPrinter": {"value": "P80"}})"));
}

// The change at 0 would be written at 100. save_all() at 30 writes it directly, and moving on to
// 500 shows that the timer no longer fires.
TEST_F(SettingsFolder, TheExitWriteCarriesAChangeMadeJustBefore) {
  auto store = open();
  store->set("printBreadcrumb", {{"value", false}});
  clock.advance_to(milliseconds(30));
  service.save_all();
  EXPECT_EQ(json::parse(read_file(file)), json::parse(R"({"printBreadcrumb": {"value": false}})"));
  clock.advance_to(milliseconds(500));
  EXPECT_TRUE(clock.writes.empty()) << "the pending wait ended with the exit write";
}

TEST_F(SettingsFolder, ExitWritesNothingWhenNothingChanged) {
  open();
  service.save_all();
  EXPECT_FALSE(fs::exists(file)) << "no file appears until the first change";
  // Stored without spaces on purpose: a rewrite would indent it by two spaces, so comparing bytes
  // reveals one even if the values are the same.
  write_file(file, R"({"lastPrinter":{"value":"A"}})");
  // A fresh service reads this file; the first one opened its store before the file existed.
  SettingsService later(folder, clock.scheduling());
  ASSERT_TRUE(later.open("configuration.json", true).ok());
  later.save_all();
  EXPECT_EQ(read_file(file), R"({"lastPrinter":{"value":"A"}})") << "an unchanged file is left as it is";
}

// A write puts out the whole object read at the open, not just the keys that were set, so
// windowState comes through untouched.
TEST_F(SettingsFolder, KeysUnknownToTheProgramSurviveEveryWrite) {
  write_file(file, R"({"windowState": {"value": {"x": [1, 2], "y": "é"}}, "lastPrinter": {"value": "A"}})");
  auto store = open();
  store->set("lastPrinter", {{"value", "B"}});
  clock.advance_to(milliseconds(100));
  EXPECT_EQ(json::parse(read_file(file)),
            json::parse(R"({"windowState": {"value": {"x": [1, 2], "y": "é"}}, "lastPrinter": {"value": "B"}})"));
}

// A regular file stands where the data folder should be, so creating that folder fails and the
// write with it.
TEST_F(SettingsFolder, AFailedExitWriteIsLoggedAndTheChangeStaysPending) {
  const fs::path log_file = folder / "test.log";
  // Created here for the log, since SetUp() leaves no folder behind.
  fs::create_directories(folder);
  install_logger(Logger::open({log_file}, false));
  write_file(folder / "blocked", "a file where the folder should be");
  SettingsService blocked(folder / "blocked", clock.scheduling());
  auto store = blocked.open("configuration.json", true);
  ASSERT_TRUE(store.ok()) << store.error();
  store.value()->set("lastPrinter", {{"value", "A"}});
  blocked.save_all();
  // The logger is shared by the whole process, so it is taken out before the checks and later
  // tests do not log into this folder.
  install_logger(nullptr);
  const std::string path = (folder / "blocked" / "configuration.json").string();
  EXPECT_NE(read_file(log_file).find("[tavelin_lib::settings_store][ERROR] failed to save store " + path +
                                     " with error cannot create " + (folder / "blocked").string()),
            std::string::npos)
      << read_file(log_file);
  // With the obstacle gone, the second save_all() succeeds. It has something to write only because
  // the failed attempt left the change marked as unsaved.
  fs::remove(folder / "blocked");
  blocked.save_all();
  EXPECT_EQ(json::parse(read_file(path)), json::parse(R"({"lastPrinter":{"value":"A"}})"));
}

// Auto-save goes from off to on and not back: a later open that asks for false gets the same store
// with it still on.
TEST_F(SettingsFolder, OneStorePerFileSharedByEveryOpener) {
  auto host_read = open(false);
  EXPECT_FALSE(host_read->auto_save());
  auto interface = service.open("configuration.json", true);
  ASSERT_TRUE(interface.ok());
  EXPECT_EQ(interface.value(), host_read);
  EXPECT_TRUE(host_read->auto_save()) << "auto-save, once asked for, holds for every opener";
  EXPECT_TRUE(open(false)->auto_save());
  interface.value()->set("userAcceptedErrorReporting", {{"value", true}});
  EXPECT_EQ(host_read->get("userAcceptedErrorReporting"), json({{"value", true}})) << "seen before it is on disk";
  EXPECT_FALSE(fs::exists(file));
  // An id leads back to its store. Only one store is open here, so the next id is unused and gives
  // null.
  EXPECT_EQ(service.find(host_read->id()), host_read);
  EXPECT_EQ(service.find(host_read->id() + 1), nullptr);
}

TEST_F(SettingsFolder, NamesThatAreNotPlainFileNamesAreRefused) {
  write_file(folder / "logs" / "Tavelin.log", "log");
  // Any separator is enough for refusal, even where the path would lead back into the data folder,
  // as with ./configuration.json.
  for (const char* name : {"", ".", "..", "/etc/passwd", "../configuration.json", "sub/../../configuration.json",
                           "sub/", "sub/other.json", "./configuration.json", "logs/Tavelin.log"}) {
    auto store = service.open(name, true);
    ASSERT_FALSE(store.ok()) << name;
    EXPECT_EQ(store.error(),
              std::string("a settings file must be named by a plain file name in the data folder: \"") + name + "\"");
  }
  EXPECT_EQ(read_file(folder / "logs" / "Tavelin.log"), "log");
  // A plain name is accepted although no such file exists yet.
  EXPECT_TRUE(service.open("other.json", true).ok());
}

// Opening a store of such a name used to move the folder aside as a "broken" file.
TEST_F(SettingsFolder, NamesOfFoldersAreRefusedAndTheFoldersStay) {
  // The third argument lists folders that may not be taken for settings files. "logs" is refused
  // by that list, while "sub" is not on it and is refused for not being a regular file.
  SettingsService guarded{folder, clock.scheduling(), {folder / "logs"}};
  write_file(folder / "logs" / "Tavelin.log", "log");
  write_file(folder / "sub" / "kept.json", "{}");
  const struct {
    const char* name;
    std::string error;
  } cases[] = {
      {".", "a settings file must be named by a plain file name in the data folder: \".\""},
      {"./", "a settings file must be named by a plain file name in the data folder: \"./\""},
      {"sub/..", "a settings file must be named by a plain file name in the data folder: \"sub/..\""},
      {"logs", "a settings file cannot be the folder " + (folder / "logs").string() + ": \"logs\""},
      {"./logs", "a settings file must be named by a plain file name in the data folder: \"./logs\""},
      {"sub", "the settings file " + (folder / "sub").string() + " is not a regular file"},
  };
  for (const auto& c : cases) {
    auto store = guarded.open(c.name, true);
    ASSERT_FALSE(store.ok()) << c.name;
    EXPECT_EQ(store.error(), c.error);
  }
  EXPECT_EQ(read_file(folder / "logs" / "Tavelin.log"), "log");
  EXPECT_EQ(read_file(folder / "sub" / "kept.json"), "{}");
  // The iterator does not descend, so the two entries are logs and sub. A folder moved aside under
  // a new name would keep the count but fail the reads above; an extra file would make it three.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << "nothing moved aside";
}

// Only the store's own file name followed by .tmp- and six characters is cleared away. A longer
// ending, or another store's temporary, stays.
TEST_F(SettingsFolder, TheFirstOpenRemovesTheTemporariesOfUnfinishedWrites) {
  write_file(folder / "configuration.json.tmp-a1B2c3", "{\"half");
  write_file(folder / "configuration.json.tmp-longer-name", "not ours");
  write_file(folder / "other.json.tmp-a1B2c3", "another store's");
  write_file(file, R"({"lastPrinter": {"value": "A"}})");
  auto store = open();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->get("lastPrinter"), json({{"value", "A"}}));
  EXPECT_FALSE(fs::exists(folder / "configuration.json.tmp-a1B2c3"));
  EXPECT_TRUE(fs::exists(folder / "configuration.json.tmp-longer-name"));
  EXPECT_TRUE(fs::exists(folder / "other.json.tmp-a1B2c3"));
}

// The new content arrives in a different file that replaces the old one, so the mode has to be
// carried over. 0640 is set explicitly because the mode of a newly created file depends on the
// umask.
TEST_F(SettingsFolder, AnAtomicWriteKeepsTheModeAndLeavesNoTemporaryFile) {
  write_file(file, "{}");
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(write_file_atomically(file, "{\n  \"a\": 1\n}").ok());
  EXPECT_EQ(read_file(file), "{\n  \"a\": 1\n}");
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A folder at the target lets the temporary file be written but makes the final rename fail, which
// exercises the clean-up after the last step.
TEST_F(SettingsFolder, AFailedAtomicWriteRemovesItsTemporaryFile) {
  fs::create_directories(file);
  const Status written = write_file_atomically(file, "{}");
  ASSERT_FALSE(written.ok());
  // The end of the temporary name varies, so only the text before and after it is compared.
  EXPECT_TRUE(written.error().starts_with("cannot rename " + file.string() + ".tmp-")) << written.error();
  EXPECT_TRUE(written.error().ends_with(" to " + file.string() + ": Is a directory")) << written.error();
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// The page's protocol, through a router that runs every command at once.
class StoreCommands : public SettingsFolder {
 protected:
  // Both executors run their task on the spot, so no thread or event loop is needed. The router is
  // declared after the inherited service and is therefore destroyed before it.
  CommandRouter router{Permissions({"plugin:store|get", "plugin:store|load", "plugin:store|save", "plugin:store|set"}),
                       [](CommandRouter::Task task) { task(); }, [](CommandRouter::Task task) { task(); }};
  void SetUp() override {
    SettingsFolder::SetUp();
    install_settings_store_service(router, service);
  }
  // The callback writes to a local variable, which works only because the answer arrives before
  // handle() returns.
  Answer call(const std::string& name, const char* args) {
    std::optional<Answer> answer;
    router.handle(CommandRequest{name, json::parse(args)}, [&](const Answer& a) { answer = a; });
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(Answer::failure("no answer"));
  }
};

TEST_F(StoreCommands, LoadGetSetSave) {
  const Answer rid = call("plugin:store|load", R"({"path": "configuration.json"})");
  ASSERT_TRUE(rid.ok()) << rid.error();
  // The first store of a service gets id 1, and loading the same path again returns that id.
  EXPECT_EQ(rid.value(), json(1));
  EXPECT_EQ(call("plugin:store|load", R"({"path": "configuration.json", "autoSave": false})").value(), json(1));
  // The `exists` field tells a missing key from one stored as null, as the next two calls show.
  EXPECT_EQ(call("plugin:store|get", R"({"rid": 1, "key": "lastPrinter"})").value(), json({{"exists", false}}));
  EXPECT_EQ(call("plugin:store|set", R"({"rid": 1, "key": "lastPrinter", "value": null})").value(), json(nullptr));
  EXPECT_EQ(call("plugin:store|get", R"({"rid": 1, "key": "lastPrinter"})").value(),
            json({{"exists", true}, {"value", nullptr}}));
  call("plugin:store|set", R"({"rid": 1, "key": "lastPrinter", "value": {"value": "A"}})");
  EXPECT_TRUE(call("plugin:store|save", R"({"rid": 1})").ok());
  EXPECT_EQ(read_file(file), "{\n  \"lastPrinter\": {\n    \"value\": \"A\"\n  }\n}");
  clock.advance_to(milliseconds(100));
  // The two sets at time 0 share one wait, so they yield a single delayed write. The load that
  // passed false did not switch auto-save off.
  EXPECT_EQ(clock.writes.size(), 1u) << "autoSave defaults to true";
}

TEST_F(StoreCommands, RefusalsNameTheFault) {
  // Gives id 1 to the rows below; id 9 stays unused.
  call("plugin:store|load", R"({"path": "configuration.json"})");
  // A row holds the command, its arguments and the exact error. A wrong JSON type and a number out
  // of range are worded differently: "1" is an invalid type for rid, -1 an invalid value.
  const std::vector<std::pair<std::pair<const char*, const char*>, const char*>> cases = {
      {{"plugin:store|load", R"({"path": "../x.json"})"},
       "a settings file must be named by a plain file name in the data folder: \"../x.json\""},
      {{"plugin:store|load", R"({"path": "c.json", "autoSave": 1})"},
       "invalid args `autoSave` for command `plugin:store|load`: invalid type: integer `1`, expected a boolean"},
      {{"plugin:store|get", R"({"rid": 9, "key": "a"})"}, "no settings store is open with the id 9"},
      {{"plugin:store|get", R"({"rid": -1, "key": "a"})"},
       "invalid args `rid` for command `plugin:store|get`: invalid value: integer `-1`, expected u32"},
      {{"plugin:store|get", R"({"rid": "1", "key": "a"})"},
       "invalid args `rid` for command `plugin:store|get`: invalid type: string \"1\", expected u32"},
      {{"plugin:store|set", R"({"rid": 1, "key": "a"})"},
       "invalid args `value` for command `plugin:store|set`: command plugin:store|set missing required key value"},
      {{"plugin:store|save", R"({})"},
       "invalid args `rid` for command `plugin:store|save`: command plugin:store|save missing required key rid"},
  };
  for (const auto& [request, error] : cases) {
    const Answer answer = call(request.first, request.second);
    ASSERT_FALSE(answer.ok()) << request.second;
    EXPECT_EQ(answer.error(), error);
  }
}

}  // namespace
}  // namespace tv
