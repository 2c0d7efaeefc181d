/*
 * Checks how text from the command line, or handed over by a second launch, turns into documents
 * to open. Table tests first pin the text functions: the extension of a path, the host of an
 * absolute URL, and the local path of a file URL. The Recorded fixture then gives an AppHandle a
 * window, an event sink and a refusal callback that only record, and passes it to handle_cli_args
 * or on_second_instance. A first start stores one document in app_state and announces it, while a
 * second launch announces each match and asks for focus. The working directory and the installed
 * logger belong to the whole process, so SetUp and TearDown must stay paired.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <QFile>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app.h"
#include "logging/logging.h"
#include "single_instance/startup_arguments.h"
#include "support/url.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct ExtensionCase {
  const char* path;
  // An empty string and no value mean different things: "plan." has an extension of no characters,
  // while "plan" and ".tvl" have none.
  std::optional<std::string> extension;
  bool document;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Going through
// std::string gives quoted, escaped text, where a bare const char* would also print its address.
void PrintTo(const ExtensionCase& c, std::ostream* out) {
  *out << testing::PrintToString(std::string(c.path));
}

class DocumentExtension : public testing::TestWithParam<ExtensionCase> {};

TEST_P(DocumentExtension, IsTheFinalComponentsExtensionInAnyCase) {
  const auto& c = GetParam();
  // The extension keeps the case it was written in and only the document check ignores case:
  // "Plan.TVL" yields "TVL" and still counts as a document.
  EXPECT_EQ(path_extension(c.path), c.extension) << c.path;
  EXPECT_EQ(has_document_extension(c.path), c.document) << c.path;
}

// Both "/" and "\" separate components. Trailing separators and a final "." are passed over, so
// "plan.tvl/." still ends in plan.tvl, but a final ".." has no extension. In "\\server\share.tvl"
// the server and share form the root and leave no file name. The text is not read as a URL here,
// so "plan.tvl#top" has the extension "tvl#top", and a trailing space also belongs to the
// extension.
INSTANTIATE_TEST_SUITE_P(
    Table, DocumentExtension,
    testing::Values(ExtensionCase{"plan.tvl", "tvl", true}, ExtensionCase{"C:\\docs\\Plan.TVL", "TVL", true},
                    ExtensionCase{"/home/ada/x.Tvl", "Tvl", true}, ExtensionCase{"archive.tar.tvl", "tvl", true},
                    ExtensionCase{"..tvl", "tvl", true}, ExtensionCase{"C:\\docs\\plan.tvl\\", "tvl", true},
                    ExtensionCase{"/home/ada/plan.tvl//", "tvl", true}, ExtensionCase{"plan.tvl/.", "tvl", true},
                    ExtensionCase{"\\\\server\\share\\list.tvl", "tvl", true},
                    ExtensionCase{"file:///C:/docs/My%20plan.tvl", "tvl", true},
                    ExtensionCase{"plan.tvl#top", "tvl#top", false}, ExtensionCase{"plan.tvl ", "tvl ", false},
                    ExtensionCase{"plan.tvlx", "tvlx", false}, ExtensionCase{"plan.tv", "tv", false},
                    ExtensionCase{"plan.", "", false}, ExtensionCase{".tvl", std::nullopt, false},
                    ExtensionCase{"docs/.tvl", std::nullopt, false}, ExtensionCase{"plan", std::nullopt, false},
                    ExtensionCase{"C:\\docs.tvl\\plan", std::nullopt, false},
                    ExtensionCase{"plan.tvl/..", std::nullopt, false},
                    ExtensionCase{"\\\\server\\share.tvl", std::nullopt, false},
                    ExtensionCase{"C:", std::nullopt, false}, ExtensionCase{"/", std::nullopt, false},
                    ExtensionCase{"", std::nullopt, false}));

// The URL standard's parsing as the start-up arguments take it: hosts are normalised, and text
// that is no absolute URL is refused.
struct UrlCase {
  const char* text;
  const char* host;  // "unparsed", "no host", or the host
};

void PrintTo(const UrlCase& c, std::ostream* out) {
  *out << testing::PrintToString(std::string(c.text));
}

class ParseAbsoluteUrl : public testing::TestWithParam<UrlCase> {};

TEST_P(ParseAbsoluteUrl, NormalisesTheHostOrRefusesTheText) {
  const auto& c = GetParam();
  const auto url = parse_absolute_url(c.text);
  const std::string outcome = !url ? "unparsed" : url->host.value_or("no host");
  EXPECT_EQ(outcome, c.host) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseAbsoluteUrl,
    testing::Values(
        UrlCase{"file://server/share/list.tvl?v=1", "server"}, UrlCase{"file://ExAmple.COM/s/x#a", "example.com"},
        UrlCase{"file://bücher.example/s#a", "xn--bcher-kva.example"},
        UrlCase{"file://0x7f.1/share/x.tvl#a", "127.0.0.1"}, UrlCase{"file://[1:0:0:0:0:0:0:1]/s#a", "[1::1]"},
        UrlCase{"file://[::ffff:1.2.3.4]/s#a", "[::ffff:102:304]"},
        UrlCase{"HTTP://LocalHost/C:/docs/x.tvl#a", "localhost"},
        UrlCase{"http://user:pw@localhost:8080/C:/x#a", "localhost"}, UrlCase{"mailto:x@y.tvl#a", "no host"},
        UrlCase{"report", "unparsed"}, UrlCase{"", "unparsed"}, UrlCase{"1abc:foo", "unparsed"},
        UrlCase{"file://1.2.3.256/s#a", "unparsed"}, UrlCase{"file://a b/s#a", "unparsed"},
        UrlCase{"file://user@host/s#a", "unparsed"}, UrlCase{"http://[::1/x", "unparsed"},
        UrlCase{"http://4294967296/C:/x", "unparsed"}, UrlCase{"http://host:99999/x", "unparsed"},
        UrlCase{"http://:80/x", "unparsed"}, UrlCase{"docs://a@/x", "unparsed"}, UrlCase{"docs://h^x/a", "unparsed"}));

// A file URL's path on this machine, against Qt's reading of the same URL: the two agree but where
// Qt's answer would name another file (a host, which Qt turns into "//host/…"; bytes that are not
// UTF-8, which Qt replaces; an escaped "/" or NUL) or no absolute path.
struct PosixUrlCase {
  const char* text;
  // No value means that the URL is refused as a local path. The bytes need not be UTF-8, so they
  // must be compared as they are.
  std::optional<std::string> path;
  // True when Qt's local path has the same bytes as ours, false when it must differ.
  bool as_qt;
};

void PrintTo(const PosixUrlCase& c, std::ostream* out) {
  *out << testing::PrintToString(std::string(c.text));
}

class FileUrlToPosixPath : public testing::TestWithParam<PosixUrlCase> {};

TEST_P(FileUrlToPosixPath, IsThePercentDecodedPathAsQtReadsIt) {
  const auto& c = GetParam();
  EXPECT_EQ(file_url_to_posix_path(c.text), c.path) << c.text;
  // encodeName turns Qt's UTF-16 answer back into file name bytes, so that both sides are compared
  // as the file system would see them.
  const QByteArray qt = QFile::encodeName(QUrl(QString::fromUtf8(c.text)).toLocalFile());
  if (c.as_qt) {
    // Compares an optional with a plain string, so a row marked as agreeing with Qt must have a
    // path; no value would never be equal.
    EXPECT_EQ(c.path, qt.toStdString()) << c.text;
  } else {
    EXPECT_NE(c.path, std::optional(qt.toStdString())) << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileUrlToPosixPath,
    testing::Values(PosixUrlCase{"file:///home/ada/plan.tvl", "/home/ada/plan.tvl", true},
                    PosixUrlCase{"FILE:///home/ada/plan.tvl", "/home/ada/plan.tvl", true},
                    PosixUrlCase{"file:/home/ada/plan.tvl", "/home/ada/plan.tvl", true},
                    PosixUrlCase{"file:///home/ada/My%20plan%C3%A9.tvl?v=1#top", "/home/ada/My plané.tvl", true},
                    PosixUrlCase{"file:///home/ada/plané.tvl", "/home/ada/plané.tvl", true},
                    PosixUrlCase{"file:///home/a%25b.tvl", "/home/a%b.tvl", true},
                    // A backslash is a character of a name, written or escaped.
                    PosixUrlCase{"file:///home/a\\b.tvl", "/home/a\\b.tvl", true},
                    PosixUrlCase{"file:///home/a%5Cb.tvl", "/home/a\\b.tvl", true},
                    PosixUrlCase{"file:///home\\..\\x.tvl", "/home\\..\\x.tvl", true},
                    // No drive letters: "C|" and "C:" are names like any other.
                    PosixUrlCase{"file:///C|/docs/x.tvl", "/C|/docs/x.tvl", true},
                    PosixUrlCase{"file:///C:/docs/x.tvl", "/C:/docs/x.tvl", true},
                    PosixUrlCase{"file:///C:/../x.tvl", "/C:/../x.tvl", true},
                    // "." and ".." stay for the file system, which follows links before it goes up.
                    PosixUrlCase{"file:///home/ada/../bob/./x.tvl", "/home/ada/../bob/./x.tvl", true},
                    PosixUrlCase{"file:///home/%2e%2E/x.tvl", "/home/../x.tvl", true},
                    PosixUrlCase{"file:///..", "/..", true}, PosixUrlCase{"file:///home/ada/", "/home/ada/", true},
                    PosixUrlCase{"file:///", "/", true}, PosixUrlCase{"file:////x.tvl", "//x.tvl", true},
                    // Bytes that are not UTF-8 are the name's own; Qt would name a file of U+FFFD.
                    PosixUrlCase{"file:///home/%FF.tvl", "/home/\xFF.tvl", false},
                    PosixUrlCase{"file:///home/caf%E9.tvl", "/home/caf\xE9.tvl", false},
                    // This machine's host, which Qt keeps in the path.
                    PosixUrlCase{"file://localhost/home/x.tvl", "/home/x.tvl", false},
                    PosixUrlCase{"file://LocalHost/home/x.tvl", "/home/x.tvl", false},
                    // Another machine's file, or no absolute path.
                    PosixUrlCase{"file://server/share/x.tvl", std::nullopt, false},
                    PosixUrlCase{"file://C:/x.tvl", std::nullopt, false},
                    PosixUrlCase{"file:\\\\server\\share\\x.tvl", std::nullopt, false},
                    PosixUrlCase{"file:x.tvl", std::nullopt, false}, PosixUrlCase{"file://", std::nullopt, false},
                    PosixUrlCase{"http://localhost/home/x.tvl", std::nullopt, false},
                    // Decoded, these would name another file than the URL's segments do.
                    PosixUrlCase{"file:///home/a%2Fb.tvl", std::nullopt, false},
                    PosixUrlCase{"file:///home/a%00b.tvl", std::nullopt, false}));

// Stands in for the real window. Showing and focusing succeed without a trace; only request_focus
// is counted, since that is the call the tests assert on.
class RecordingWindow : public WindowService {
 public:
  int focus_requests = 0;
  Status show() override { return success(); }
  Status focus() override { return success(); }
  void request_focus() override { ++focus_requests; }
};

// The application as the start-up and the second launch see it, with its events and log lines
// recorded.
class Recorded : public testing::Test {
 protected:
  // The process id keeps test processes that run at the same time apart, and the test name
  // separates tests within one process. For a parameterised test the name holds a slash, as in
  // "StoreAndAnnounceTheFirstDocument/ShortFlag", so the folder is nested and its parent has to be
  // created too.
  fs::path folder = fs::temp_directory_path() / ("tavelin-file-handler-test-" + std::to_string(::getpid()) + "-" +
                                                 testing::UnitTest::GetInstance()->current_test_info()->name());
  // Read while the fixture is constructed, before SetUp changes the working directory, so that
  // TearDown can go back to it.
  fs::path before = fs::current_path();
  AppHandle app;
  RecordingWindow window;
  // Every emitted event with its name, in the order of emission; payloads() picks out one kind.
  std::vector<std::pair<std::string, nlohmann::json>> events;
  // The paths passed to the refusal callback, as the text the application would show, not as raw
  // bytes.
  std::vector<std::string> refused;

  void SetUp() override {
    // Clears what an earlier run may have left under the same process id, so that old files and
    // log lines cannot affect the existence checks or the records.
    fs::remove_all(folder);
    // Files named as the documents of a Windows user would be; on Linux these are plain names.
    fs::create_directories(folder / "C:\\docs");
    // Has to exist for the "ExistingFileDropped" row: an existing file is taken as a path and
    // dropped later for its extension, while the missing "C:\docs\other.txt" is tried as a URL
    // instead.
    std::ofstream(folder / "C:\\docs\\notes.txt") << "notes";
    std::ofstream(folder / "notes.txt") << "notes";
    // Relative arguments and the Windows-like names are looked up from the working directory, so
    // the files above are only found once it is this folder.
    fs::current_path(folder);
    // The log lies inside the test's folder, which must exist by now. Each test thus starts with
    // an empty log, which the tests that compare the full list of records depend on.
    install_logger(Logger::open({folder / "log.txt"}, false));
    app.main_window = &window;
    // The callbacks capture the fixture itself, which is sound because app is a member and lives
    // no longer than the vectors they fill.
    app.emit_event = [this](const std::string& name, const nlohmann::json& payload) {
      events.emplace_back(name, payload);
    };
    app.refuse_not_text_path = [this](const std::string& path) { refused.push_back(path); };
  }
  // The order matters: the logger that writes to log.txt is replaced first, then the process
  // leaves the folder, and only then is the folder deleted. If the working directory were deleted
  // while in use, the next fixture could not read its own starting folder.
  void TearDown() override {
    install_logger(nullptr);
    fs::current_path(before);
    fs::remove_all(folder);
  }

  // Keeps the order of emission, so comparing with a list checks number, order and content
  // together. An empty result means that no such event was sent.
  std::vector<nlohmann::json> payloads(const std::string& name = "file-opened") const {
    std::vector<nlohmann::json> found;
    for (const auto& [event, payload] : events)
      if (event == name) found.push_back(payload);
    return found;
  }

  // The records written so far as "[target][LEVEL] message".
  std::vector<std::string> records() const {
    // Opened afresh on each call, so the result holds what has been written up to that moment;
    // later application calls may add more.
    std::ifstream in(folder / "log.txt");
    std::vector<std::string> lines;
    // Searching from index 12 passes over an earlier "][" in the line's prefix and finds the one
    // just before the target; adding 1 drops its "]" so that the text starts with "[target]". A
    // line without a match is kept whole, because npos + 1 wraps round to 0.
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find("][", 12) + 1));
    return lines;
  }

  // Compares whole records, level and target included; a record that merely contains the text does
  // not count.
  bool logged(const std::string& record) const {
    const auto lines = records();
    return std::find(lines.begin(), lines.end(), record) != lines.end();
  }
};

struct StartupCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program path
  // The document expected to be stored, or no value when none is. A relative one is written as the
  // argument was, and the test puts the folder in front.
  std::optional<std::string> pending;
  std::string record;    // one record that shows the road the argument took
  bool refused = false;  // the pending path is refused: its bytes are not UTF-8
};

void PrintTo(const StartupCase& c, std::ostream* out) {
  *out << c.name;
}

// Takes the parameter interface rather than TestWithParam because Recorded already derives from
// testing::Test, and a second Test base would make the class ambiguous.
class StartupArguments : public Recorded, public testing::WithParamInterface<StartupCase> {};

TEST_P(StartupArguments, StoreAndAnnounceTheFirstDocument) {
  const auto& c = GetParam();
  // The first entry is the program's own path, which is logged but not considered as a document,
  // so the row's arguments start at index 1.
  std::vector<std::string> arguments = {"/usr/bin/tavelin"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  handle_cli_args(startup_document(app), arguments);
  // A relative document is named in the folder the program was started in (the test's folder).
  std::optional<std::string> pending = c.pending;
  // Only a leading "/" makes a path absolute here, so "C:\docs\plan.tvl" is relative and is
  // expected as the folder, a "/" and then that whole name.
  if (pending && !pending->starts_with('/')) pending = folder.string() + "/" + *pending;
  // Reads the field directly, because get_startup_file would empty it and write records of its
  // own.
  EXPECT_EQ(app.app_state.startup_file, pending);
  // A stored document is announced exactly once with the same text, and without one there is no
  // event at all.
  EXPECT_EQ(payloads(), pending ? std::vector<nlohmann::json>{*pending} : std::vector<nlohmann::json>{});
  EXPECT_TRUE(logged(c.record)) << c.record;
  // A first start leaves the window alone; only a second launch asks for focus.
  EXPECT_EQ(window.focus_requests, 0);
  // Only a path whose bytes are not UTF-8 is refused: its text names another file.
  EXPECT_EQ(refused, c.refused ? std::vector<std::string>{*pending} : std::vector<std::string>{});
}

// An argument is tried as a flag, then as a path if it exists or has the document extension, then
// as a URL. So "C:\docs\other.txt", which is neither, parses as a URL with the scheme "c" and
// fails to convert, while "report" does not even parse. Quoted paths in the records are escaped,
// hence the doubled backslashes. The row names become test names and must be unique, with letters,
// digits or underscores only.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupArguments,
    testing::Values(
        StartupCase{"ShortFlag",
                    {"-v"},
                    std::nullopt,
                    "[tavelin_lib::file_handler][DEBUG] ⏭️ FILE_HANDLER - Argument ignored (flag): -v"},
        StartupCase{
            "FlagNamingADocument",
            {"--open=plan.tvl"},
            std::nullopt,
            "[tavelin_lib::file_handler][DEBUG] ⏭️ FILE_HANDLER - Argument ignored (flag): --open=plan.tvl"},
        StartupCase{
            "WindowsPath",
            {"C:\\docs\\plan.tvl"},
            "C:\\docs\\plan.tvl",
            "[tavelin_lib::file_handler][DEBUG] ✅ FILE_HANDLER - Adding as file path: \"C:\\\\docs\\\\plan.tvl\""},
        StartupCase{"UpperCaseExtension",
                    {"C:\\docs\\Plan.TVL"},
                    "C:\\docs\\Plan.TVL",
                    "[tavelin_lib::file_handler][DEBUG] 🔍 FILE_HANDLER - Ends with .tvl: true"},
        StartupCase{"Relative",
                    {"plan.tvl"},
                    "plan.tvl",
                    "[tavelin_lib::file_handler][DEBUG] 🔍 FILE_HANDLER - File exists: false"},
        StartupCase{"Absolute",
                    {"/home/ada/plan.tvl"},
                    "/home/ada/plan.tvl",
                    "[tavelin_lib::file_handler][DEBUG] 💾 FILE_HANDLER - Storing file: /home/ada/plan.tvl"},
        StartupCase{"ExistingFileDropped",
                    {"C:\\docs\\notes.txt"},
                    std::nullopt,
                    "[tavelin_lib::file_handler][DEBUG] ❌ FILE_HANDLER - No .tvl file found in the list"},
        StartupCase{"ExistingFolderDropped",
                    {"C:\\docs"},
                    std::nullopt,
                    "[tavelin_lib::file_handler][DEBUG] 🔍 FILE_HANDLER - \"C:\\\\docs\" is .tvl: false"},
        StartupCase{
            "MissingFileIsAnOpaqueUrl",
            {"C:\\docs\\other.txt"},
            std::nullopt,
            "[tavelin_lib::file_handler][DEBUG] ❌ FILE_HANDLER - URL not convertible to path: C:\\docs\\other.txt"},
        StartupCase{"TrailingSeparator",
                    {"C:\\docs\\plan.tvl\\"},
                    "C:\\docs\\plan.tvl\\",
                    "[tavelin_lib::file_handler][INFO] ✅ FILE_HANDLER - 1 .tvl file(s) found"},
        // A file manager's URL names its local path; only this machine's URLs convert.
        StartupCase{"FileUrlWithTheExtension",
                    {"file:///home/ada/My%20plan.tvl"},
                    "/home/ada/My plan.tvl",
                    "[tavelin_lib::file_handler][DEBUG] ✅ FILE_HANDLER - Adding from URL: \"/home/ada/My plan.tvl\""},
        StartupCase{"FileUrlWithAFragment",
                    {"file:///home/ada/plan.tvl#top"},
                    "/home/ada/plan.tvl",
                    "[tavelin_lib::file_handler][INFO] ✅ FILE_HANDLER - Event emitted successfully"},
        StartupCase{"FileUrlOfLocalhost",
                    {"file://localhost/home/ada/plan.tvl"},
                    "/home/ada/plan.tvl",
                    "[tavelin_lib::file_handler][DEBUG] ✅ FILE_HANDLER - Adding from URL: \"/home/ada/plan.tvl\""},
        StartupCase{"FileUrlWithABackslash",
                    {"file:///home/ada/a%5Cb.tvl"},
                    "/home/ada/a\\b.tvl",
                    "[tavelin_lib::file_handler][DEBUG] ✅ FILE_HANDLER - Adding from URL: \"/home/ada/a\\\\b.tvl\""},
        // A name whose bytes are not UTF-8 reaches the refusal, which says why it cannot open.
        StartupCase{"FileUrlOfANameThatIsNotUtf8",
                    {"file:///home/ada/caf%E9.tvl"},
                    "/home/ada/caf\uFFFD.tvl",
                    "[tavelin_lib::file_handler][DEBUG] ✅ FILE_HANDLER - Adding from URL: \"/home/ada/caf\uFFFD.tvl\"",
                    true},
        StartupCase{"FileUrlWithoutTheExtensionIsDropped",
                    {"file:///home/ada/notes.txt"},
                    std::nullopt,
                    "[tavelin_lib::file_handler][DEBUG] ❌ FILE_HANDLER - No .tvl file found in the list"},
        StartupCase{"FileUrlOfAnotherHost",
                    {"file://server/share/list.tvl"},
                    std::nullopt,
                    "[tavelin_lib::file_handler][DEBUG] ❌ FILE_HANDLER - URL not convertible to path: "
                    "file://server/share/list.tvl"},
        StartupCase{"LocalhostWithAnotherScheme",
                    {"docs://localhost/home/ada/plan.tvl?v=2"},
                    std::nullopt,
                    "[tavelin_lib::file_handler][DEBUG] ❌ FILE_HANDLER - URL not convertible to path: "
                    "docs://localhost/home/ada/plan.tvl?v=2"},
        StartupCase{"Word",
                    {"report"},
                    std::nullopt,
                    "[tavelin_lib::file_handler][DEBUG] ❌ FILE_HANDLER - Unrecognized argument: report"},
        StartupCase{"EmptyText",
                    {""},
                    std::nullopt,
                    "[tavelin_lib::file_handler][DEBUG] ❌ FILE_HANDLER - Unrecognized argument: "},
        StartupCase{"OnlyTheFirstDocument",
                    {"-v", "C:\\docs\\notes.txt", "C:\\docs\\b.tvl", "C:\\docs\\c.tvl"},
                    "C:\\docs\\b.tvl",
                    "[tavelin_lib::file_handler][INFO] ✅ FILE_HANDLER - 2 .tvl file(s) found"},
        StartupCase{"NotUtf8",
                    {"caf\xE9.tvl"},
                    "caf\uFFFD.tvl",
                    "[tavelin_lib::file_handler][DEBUG] 📋 FILE_HANDLER - Argument 1: caf\uFFFD.tvl",
                    true}),
    [](const testing::TestParamInfo<StartupCase>& info) { return info.param.name; });

TEST_F(Recorded, TheProgramPathAloneWritesTheCountAndItsOwnLine) {
  handle_cli_args(startup_document(app), {"/usr/bin/tavelin"});
  // Comparing the full list also proves what is absent: with no arguments there is no processing,
  // storing or event record.
  EXPECT_EQ(records(),
            (std::vector<std::string>{
                "[tavelin_lib::file_handler][DEBUG] 🖥️ FILE_HANDLER - Processing CLI arguments: 1 argument(s)",
                "[tavelin_lib::file_handler][DEBUG] 📋 FILE_HANDLER - Argument 0: /usr/bin/tavelin",
            }));
  // Comes after the comparison because taking the startup file writes records too.
  EXPECT_EQ(get_startup_file(app.app_state), std::nullopt);
}

TEST_F(Recorded, OneStartUpAndItsTakeWriteTheseRecords) {
  // The arguments take different roads: a flag, an existing file that is no document, a document
  // whose name needs escaping, and a second document that is found but not stored.
  handle_cli_args(startup_document(app), {"/usr/bin/tavelin", "-v", "notes.txt", "it's.tvl", "c.tvl"});
  const std::string resolved = folder.string() + "/it's.tvl";
  EXPECT_EQ(get_startup_file(app.app_state), resolved);
  // The first call took the file out of the state, so the second finds nothing. Both calls must
  // come before records() is read, since the expected list ends with the lines of each.
  EXPECT_EQ(get_startup_file(app.app_state), std::nullopt);
  const std::string fh = "[tavelin_lib::file_handler]";
  const std::string ap = "[tavelin_lib::commands::application]";
  // The counts shrink from stage to stage: 5 arguments include the program path, 3 files remain
  // without it and the flag, and 2 are left once notes.txt is dropped. The apostrophe is escaped
  // where a path is printed in quotes, but not in the stored file's text, neither plain nor inside
  // Some("…").
  EXPECT_EQ(records(), (std::vector<std::string>{
                           fh + "[DEBUG] 🖥️ FILE_HANDLER - Processing CLI arguments: 5 argument(s)",
                           fh + "[DEBUG] 📋 FILE_HANDLER - Argument 0: /usr/bin/tavelin",
                           fh + "[DEBUG] 📋 FILE_HANDLER - Argument 1: -v",
                           fh + "[DEBUG] 📋 FILE_HANDLER - Argument 2: notes.txt",
                           fh + "[DEBUG] 📋 FILE_HANDLER - Argument 3: it's.tvl",
                           fh + "[DEBUG] 📋 FILE_HANDLER - Argument 4: c.tvl",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - Processing argument: -v",
                           fh + "[DEBUG] ⏭️ FILE_HANDLER - Argument ignored (flag): -v",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - Processing argument: notes.txt",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - Path created: \"notes.txt\"",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - File exists: true",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - Ends with .tvl: false",
                           fh + "[DEBUG] ✅ FILE_HANDLER - Adding as file path: \"notes.txt\"",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - Processing argument: it's.tvl",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - Path created: \"it\\'s.tvl\"",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - File exists: false",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - Ends with .tvl: true",
                           fh + "[DEBUG] ✅ FILE_HANDLER - Adding as file path: \"it\\'s.tvl\"",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - Processing argument: c.tvl",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - Path created: \"c.tvl\"",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - File exists: false",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - Ends with .tvl: true",
                           fh + "[DEBUG] ✅ FILE_HANDLER - Adding as file path: \"c.tvl\"",
                           fh + "[INFO] 📂 FILE_HANDLER - Processing 3 file(s) from CLI",
                           fh + "[DEBUG] 🎯 FILE_HANDLER - Processing 3 file(s)",
                           fh + "[DEBUG] 📁 FILE_HANDLER - File received: \"notes.txt\"",
                           fh + "[DEBUG] 📁 FILE_HANDLER - Extension: Some(\"txt\")",
                           fh + "[DEBUG] 📁 FILE_HANDLER - Exists: true",
                           fh + "[DEBUG] 📁 FILE_HANDLER - File received: \"it\\'s.tvl\"",
                           fh + "[DEBUG] 📁 FILE_HANDLER - Extension: Some(\"tvl\")",
                           fh + "[DEBUG] 📁 FILE_HANDLER - Exists: false",
                           fh + "[DEBUG] 📁 FILE_HANDLER - File received: \"c.tvl\"",
                           fh + "[DEBUG] 📁 FILE_HANDLER - Extension: Some(\"tvl\")",
                           fh + "[DEBUG] 📁 FILE_HANDLER - Exists: false",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - \"notes.txt\" is .tvl: false",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - \"it\\'s.tvl\" is .tvl: true",
                           fh + "[DEBUG] 🔍 FILE_HANDLER - \"c.tvl\" is .tvl: true",
                           fh + "[INFO] ✅ FILE_HANDLER - 2 .tvl file(s) found",
                           fh + "[DEBUG] 💾 FILE_HANDLER - Storing file: " + resolved,
                           fh + "[DEBUG] 📡 FILE_HANDLER - Emitting file-opened event",
                           fh + "[INFO] ✅ FILE_HANDLER - Event emitted successfully",
                           ap + "[DEBUG] 🔍 APPLICATION - Retrieving startup file",
                           ap + "[DEBUG] 📄 APPLICATION - File found: Some(\"" + resolved + "\")",
                           ap + "[DEBUG] 🗑️ APPLICATION - File removed from state after retrieval",
                           ap + "[INFO] ✅ APPLICATION - Startup file processed successfully",
                           ap + "[DEBUG] 🔍 APPLICATION - Retrieving startup file",
                           ap + "[DEBUG] 📄 APPLICATION - File found: None",
                           ap + "[DEBUG] ℹ️ APPLICATION - No startup file pending",
                       }));
}

struct SecondLaunchCase {
  const char* name;
  // Unlike in StartupCase, the program path is part of the list, because a second launch tests
  // that entry as well.
  std::vector<std::string> arguments;
  // The folder in which the second launch was started; empty when it is not known, in which case
  // relative paths stay as they are.
  std::string working_directory;
  // The expected event payloads in order, already joined to the sender's folder.
  std::vector<nlohmann::json> opened;
  // The handed-over bytes that are not UTF-8 text: the folder's, or arguments'.
  bool directory_is_text = true;
  // Arguments whose bytes were not UTF-8, given here in their replacement text and kept apart from
  // the ordinary ones.
  std::vector<std::string> not_text = {};
  std::vector<std::string> refused = {};
};

void PrintTo(const SecondLaunchCase& c, std::ostream* out) {
  *out << c.name;
}

class SecondLaunch : public Recorded, public testing::WithParamInterface<SecondLaunchCase> {};

TEST_P(SecondLaunch, AnnouncesEveryArgumentEndingInTvlAndAsksForFocus) {
  const auto& c = GetParam();
  // HandOver takes its fields in another order than the case declares them: folder, arguments,
  // arguments that are not text, and whether the folder is text.
  on_second_instance(app, HandOver{c.working_directory, c.arguments, c.not_text, c.directory_is_text});
  EXPECT_EQ(payloads(), c.opened);
  EXPECT_EQ(refused, c.refused);
  // Focus is asked for once per launch, whether it brought no document or several.
  EXPECT_EQ(window.focus_requests, 1);
  // These documents travel by event alone; the pending startup file belongs to the first start and
  // stays untouched.
  EXPECT_EQ(app.app_state.startup_file, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SecondLaunch,
    testing::Values(
        SecondLaunchCase{"ProgramPathAlone", {"/usr/bin/tavelin"}, "/home/ada", {}},
        // A relative path means the second launch's folder, not the running instance's.
        SecondLaunchCase{
            "RelativeToTheSendersFolder", {"/usr/bin/tavelin", "x.tvl"}, "/home/ada/docs", {"/home/ada/docs/x.tvl"}},
        SecondLaunchCase{"FolderWithTrailingSlash", {"/usr/bin/tavelin", "sub/x.tvl"}, "/", {"/sub/x.tvl"}},
        SecondLaunchCase{"UnknownFolderLeavesItRelative", {"/usr/bin/tavelin", "x.tvl"}, "", {"x.tvl"}},
        SecondLaunchCase{"SeveralInOrder",
                         {"/usr/bin/tavelin", "/srv/a.tvl", "notes.txt", "b.tvl"},
                         "/w",
                         {"/srv/a.tvl", "/w/b.tvl"}},
        SecondLaunchCase{"CaseSensitive", {"/usr/bin/tavelin", "Plan.TVL", "plan.tvl#x"}, "/w", {}},
        SecondLaunchCase{"FlagsAreNotSkipped", {"/usr/bin/tavelin", "-x.tvl"}, "/w", {"/w/-x.tvl"}},
        SecondLaunchCase{"ProgramPathIsTestedToo", {"/opt/odd.tvl"}, "/w", {"/opt/odd.tvl"}},
        SecondLaunchCase{"BareExtension", {"prog", ".tvl"}, "/w", {"/w/.tvl"}},
        SecondLaunchCase{"UrlAsItStands", {"prog", "file:///C:/docs/plan.tvl"}, "/w", {"file:///C:/docs/plan.tvl"}},
        // Read against the text of a folder that is not UTF-8, a relative path would name another
        // file: it is announced, and its open refused. An absolute one is as good as any.
        SecondLaunchCase{"FolderNotText",
                         {"prog", "x.tvl", "/srv/y.tvl"},
                         "/home/caf\uFFFD",
                         {"/home/caf\uFFFD/x.tvl", "/srv/y.tvl"},
                         false,
                         {},
                         {"/home/caf\uFFFD/x.tvl"}},
        SecondLaunchCase{"ArgumentNotText",
                         {"prog", "b.tvl"},
                         "/w",
                         {"/w/b.tvl", "/w/caf\uFFFD.tvl"},
                         true,
                         {"caf\uFFFD.tvl", "notes\uFFFD.txt"},
                         {"/w/caf\uFFFD.tvl"}}),
    [](const testing::TestParamInfo<SecondLaunchCase>& info) { return info.param.name; });

TEST_F(Recorded, ASecondLaunchWritesTheseRecords) {
  on_second_instance(app, HandOver{"/home/ada", {"/usr/bin/tavelin", "Plan.TVL", "x.tvl"}, {}, true});
  const std::string ap = "[tavelin_lib::app]";
  // All arguments are listed before the first is checked. The detected document is logged as it
  // was handed over, "x.tvl", although the event carries the path joined to /home/ada.
  EXPECT_EQ(records(), (std::vector<std::string>{
                           ap + "[DEBUG] 🔄 APP - Single-instance plugin activated",
                           ap + "[DEBUG] 📋 APP - Number of arguments: 3",
                           ap + "[DEBUG] 📋 APP - Argument 0: /usr/bin/tavelin",
                           ap + "[DEBUG] 📋 APP - Argument 1: Plan.TVL",
                           ap + "[DEBUG] 📋 APP - Argument 2: x.tvl",
                           ap + "[DEBUG] 🔍 APP - Checking argument: /usr/bin/tavelin",
                           ap + "[DEBUG] ❌ APP - Not a .tvl file: /usr/bin/tavelin",
                           ap + "[DEBUG] 🔍 APP - Checking argument: Plan.TVL",
                           ap + "[DEBUG] ❌ APP - Not a .tvl file: Plan.TVL",
                           ap + "[DEBUG] 🔍 APP - Checking argument: x.tvl",
                           ap + "[INFO] ✅ APP - .tvl file detected: x.tvl",
                           ap + "[DEBUG] 📡 APP - file-opened event emitted successfully",
                       }));
}

// Started in a folder whose name is not UTF-8, a relative document's path is its text, refused.
TEST_F(Recorded, AFolderNotTextMakesARelativeDocumentRefused) {
  // The name ends in the single byte E9, which is not valid UTF-8 on its own. The argument itself
  // is plain ASCII, so the folder alone causes the refusal.
  fs::create_directory(folder / "caf\xE9");
  fs::current_path(folder / "caf\xE9");
  handle_cli_args(startup_document(app), {"/usr/bin/tavelin", "x.tvl"});
  // The byte E9 appears as U+FFFD in the text. This one string is stored, announced and refused,
  // so that all three speak of the same document.
  const std::string text = folder.string() + "/caf\uFFFD/x.tvl";
  EXPECT_EQ(app.app_state.startup_file, text);
  EXPECT_EQ(payloads(), std::vector<nlohmann::json>{text});
  EXPECT_EQ(refused, std::vector<std::string>{text});
}

TEST_F(Recorded, ASecondLaunchBeforeTheWindowExistsOnlyAnnounces) {
  // Undoes what SetUp set, to stand for the time before a window is created. The event must still
  // go out although there is nothing to focus.
  app.main_window = nullptr;
  on_second_instance(app, HandOver{"/w", {"prog", "/a.tvl"}, {}, true});
  EXPECT_EQ(payloads(), std::vector<nlohmann::json>{"/a.tvl"});
}

}  // namespace
}  // namespace tv
