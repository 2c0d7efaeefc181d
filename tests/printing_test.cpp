/*
 * Checks printing from a printer's status bits up to the print command, against a fake spooler
 * that records the calls it gets and can be told to fail. A print lists the printers, opens the
 * chosen one, creates a job, starts a document, writes, finishes and closes; the tests compare
 * this sequence, the error told and the log lines. The captured log grows through a whole test, so
 * tests that loop over rows clear the recorded calls but look only at the newest log lines.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_spooler.h"
#include "logging/logging.h"
#include "printing/printer_state.h"
#include "printing/printing_commands.h"
#include "test_files.h"

namespace tv {
namespace {

using namespace printer_status;
using Lines = std::vector<std::string>;

// One printer as the scheduler describes it. A null text stands for an option that is not there,
// and `bits` is the complete expected value, so a bit too many fails as well.
struct SpoolerCase {
  const char* what;
  const char* state;
  const char* reasons;
  const char* accepting;
  std::uint32_t bits;
};

TEST(PrinterStatusBits, ComeFromTheSchedulersStateReasonsAndAcceptingFlag) {
  // Reasons add up, and their endings matter: "media-empty-warning" gives paper_out alone,
  // "media-empty-error" adds error, and "toner-empty-error" gives error though its first part maps
  // to nothing. In the last row the state, two reasons and the accepting flag together set five
  // bits.
  const SpoolerCase cases[] = {
      {"idle with no reason", "3", "none", "true", 0},
      {"no options at all", nullptr, nullptr, nullptr, 0},
      {"an unreadable state as idle", "x", "", "true", 0},
      {"stopped", "5", "none", "true", paused},
      {"the paused reason", "3", "paused", "true", paused},
      {"disabled: stopped and paused", "5", "paused", "true", paused},
      {"offline-report", "3", "offline-report", "true", offline},
      {"offline", "3", "offline", "true", offline},
      {"media-empty with its severity", "3", "media-empty-warning", "true", paper_out},
      {"media-needed", "3", "media-needed", "true", paper_out},
      {"media-jam", "3", "media-jam", "true", paper_jam},
      {"door-open", "3", "door-open-report", "true", door_open},
      {"an error reason names its error", "3", "media-empty-error", "true", paper_out | error},
      {"any reason ending -error", "3", "toner-empty-error", "true", error},
      {"an unknown reason alone", "3", "toner-low-warning", "true", 0},
      {"processing", "4", "none", "true", printing},
      {"rejecting jobs", "3", "none", "false", not_available},
      {"paused and offline", "5", "paused,offline-report", "true", paused | offline},
      {"every reason of a list", "4", "media-jam-error,door-open", "false",
       printing | paper_jam | error | door_open | not_available},
  };
  for (const SpoolerCase& c : cases)
    EXPECT_EQ(status_bits(spooler_printer("P", false, c.state, c.reasons, c.accepting)), c.bits) << c.what;
}

TEST(PrinterState, IsTheFirstRuleThatMatchesTheStatusBits) {
  // The mixed rows fix the order of the rules. Offline wins over processing; processing and
  // io_active give READY even beside printing or paused; printing wins over paused; and paused
  // wins over not_available, which alone means OFFLINE. Bits that no rule knows give UNKNOWN,
  // while no bits at all give READY.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "READY"},
      {offline, "OFFLINE"},
      {pending_deletion, "OFFLINE"},
      {paused | offline, "OFFLINE"},
      {offline | processing, "OFFLINE"},
      {processing, "READY"},
      {io_active, "READY"},
      {printing | io_active, "READY"},
      {paused | processing, "READY"},
      {printing, "PRINTING"},
      {printing | paused, "PRINTING"},
      {paused, "PAUSED"},
      {error, "PAUSED"},
      {paper_jam, "PAUSED"},
      {paper_out, "PAUSED"},
      {manual_feed, "PAUSED"},
      {paused | not_available, "PAUSED"},
      {not_available, "OFFLINE"},
      {door_open, "OFFLINE"},
      {0x200 /* busy */, "UNKNOWN"},
      {0x40000 /* toner low */, "UNKNOWN"},
  };
  for (const auto& [bits, state] : cases) EXPECT_EQ(printer_state(bits), state) << std::hex << bits;
}

// Gives each test a fresh spooler with two printers and a log capture that is in place before the
// test's body runs.
class PrintingTest : public testing::Test {
 protected:
  FakeSpooler spooler;
  LogCapture log{target::printing};

  void SetUp() override {
    // The second name holds quotes and a backslash, so a place that fails to escape them, or
    // escapes them twice, shows. State 5 with the paused reason makes this printer PAUSED.
    spooler.printers = {spooler_printer("Kitchen", false, "3", "none", "true"),
                        spooler_printer("Bar \"2\"\\b", true, "5", "paused", "true")};
  }

  Status print_to(const std::string& printer, std::vector<std::uint8_t> data = {0x1b, 0x40}) {
    // The arrival time is fixed, which makes the job's name 1765886400123 in every test; the
    // deadline is counted from the real clock at the call.
    return print(spooler, printer, data,
                 std::chrono::system_clock::time_point(std::chrono::milliseconds(1765886400123)),
                 std::chrono::steady_clock::now() + spooler_time_limit);
  }
};

TEST_F(PrintingTest, ListsThePrintersInTheSpoolersOrderWithStateAndDefault) {
  // The bridge's text, members in their fixed order.
  EXPECT_EQ(get_all_printers(spooler).dump(), R"([{"name":"Kitchen","state":"READY","is_default":false},)"
                                              R"({"name":"Bar \"2\"\\b","state":"PAUSED","is_default":true}])");
  // The log's "Printer found" lines carry the name as it is, while the JSON above escapes it.
  EXPECT_EQ(log.lines(), (Lines{"INFO 🖨️ PRINTING - Retrieving all printers",
                                "DEBUG 🖨️ PRINTING - Printer found: Kitchen (state: READY, default: false)",
                                "DEBUG 🖨️ PRINTING - Printer found: Bar \"2\"\\b (state: PAUSED, default: true)",
                                "INFO 🖨️ PRINTING - 2 printer(s) found in total"}));
}

TEST_F(PrintingTest, AnUnreachableSpoolerListsNoPrinter) {
  spooler.reachable = false;
  // The caller gets an empty list and no error; the cause is found only in the log.
  EXPECT_EQ(get_all_printers(spooler).dump(), "[]");
  EXPECT_EQ(log.lines(), (Lines{"INFO 🖨️ PRINTING - Retrieving all printers",
                                "DEBUG 🖨️ PRINTING - Could not list the printers: the print system cannot be "
                                "reached (connection refused)",
                                "INFO 🖨️ PRINTING - 0 printer(s) found in total"}));
}

TEST_F(PrintingTest, SendsOneRawJobNamedByTheTimeInMilliseconds) {
  // Zero, line ends and 0xff are bytes that text handling would cut off or change; they must
  // arrive as they are.
  const std::vector<std::uint8_t> data = {0x00, 0x0a, 0x0d, 0x1b, 0x1d, 0xff};
  ASSERT_TRUE(print_to("Kitchen", data));
  EXPECT_EQ(spooler.calls, (Lines{"list", "open Kitchen", "create 1765886400123", "start 1765886400123", "write 6",
                                  "finish", "close"}));
  EXPECT_EQ(spooler.written, data);
  EXPECT_EQ(log.lines(), (Lines{"INFO 🖨️ PRINTING - Attempting to print to: Kitchen",
                                "DEBUG 🖨️ PRINTING - Data size: 6 bytes",
                                "DEBUG 🖨️ PRINTING - Printer 'Kitchen' found, sending print job",
                                "INFO ✅ PRINTING - Print job sent successfully to 'Kitchen'"}));
}

TEST_F(PrintingTest, AnEmptyJobToAPausedPrinterIsMadeAndEndedWithNoDocument) {
  ASSERT_TRUE(print_to("Bar \"2\"\\b", {}));
  // Neither "start" nor "write" appears: without data no document is begun, yet the job is still
  // created and finished. That the printer is paused does not stop the print.
  EXPECT_EQ(spooler.calls, (Lines{"list", "open Bar \"2\"\\b", "create 1765886400123", "finish", "close"}));
  EXPECT_EQ(log.lines().at(1), "DEBUG 🖨️ PRINTING - Data size: 0 bytes");
}

TEST_F(PrintingTest, APrinterNotListedByExactNameGetsNoJob) {
  // Names that differ only in case or by a trailing space are other names, and the empty name has
  // a message of its own.
  for (const std::string name : {"kitchen", "KITCHEN", "Kitchen ", ""}) {
    spooler.calls.clear();
    const Status printed = print_to(name);
    EXPECT_EQ(printed.error(), name.empty()
                                   ? "Could not print: no printer is chosen"
                                   : "Could not print on " + name + ": the printer " + name + " no longer exists");
    // Listed once to look for it and once more for the list of names; no job is made.
    EXPECT_EQ(spooler.calls, (Lines{"list", "list"})) << name;
  }
  const Lines lines = log.lines();
  ASSERT_GE(lines.size(), 4u);
  // The log holds all four rounds, so its last two lines belong to the empty name, which came
  // last.
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
            (Lines{"ERROR ❌ PRINTING - Printer '' not found in system",
                   R"(ERROR ❌ PRINTING - Available printers: ["Kitchen", "Bar \"2\"\\b"])"}));
}

TEST_F(PrintingTest, WithNoPrinterTheAvailableListIsEmpty) {
  spooler.printers.clear();
  EXPECT_FALSE(print_to("Kitchen"));
  EXPECT_EQ(log.lines().back(), "ERROR ❌ PRINTING - Available printers: []");
}

// `step` names the call the fake refuses, and an empty one refuses none. `taken` is the number of
// bytes the fake accepts from a write. `logged` is the fixed text in the error record, `told` the
// wording the caller gets.
struct FailureCase {
  const char* step;
  std::optional<std::size_t> taken;
  const char* logged;
  const char* told;
  Lines calls;
};

TEST_F(PrintingTest, EachFailedStepIsLoggedByItsTextToldInWordsAndLeavesNoHalfJob) {
  const Lines open = {"list", "open Kitchen"};
  // Works on a copy of `open`, so the rows do not affect each other.
  auto after_open = [&open](Lines more) {
    Lines calls = open;
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
  };
  // What has to be undone depends on how far the print came. A failed open leaves nothing to
  // close, a refused create only closes, and from start onwards a job exists, so it is cancelled
  // before the close. Taking 1 of 2 bytes counts as a failed write, although the call itself did
  // not fail.
  const FailureCase cases[] = {
      {"open", {}, "OpenPrinterW failed", "the print system cannot be reached (connection refused)", open},
      {"create",
       {},
       "StartDocPrinterW failed",
       "the print system refused the job (create refused)",
       after_open({"create 1765886400123", "close"})},
      {"start",
       {},
       "StartPagePrinter failed",
       "the print system refused the job (start refused)",
       after_open({"create 1765886400123", "start 1765886400123", "cancel", "close"})},
      {"write",
       {},
       "WritePrinter failed",
       "the print system refused the job (write refused)",
       after_open({"create 1765886400123", "start 1765886400123", "write 2", "cancel", "close"})},
      {"", 1, "WritePrinter failed", "the print system refused the job (took 1 of 2 bytes)",
       after_open({"create 1765886400123", "start 1765886400123", "write 2", "cancel", "close"})},
      {"finish",
       {},
       "WritePrinter failed",
       "the print system refused the job (finish refused)",
       after_open({"create 1765886400123", "start 1765886400123", "write 2", "finish", "cancel", "close"})},
  };
  for (const FailureCase& c : cases) {
    // The calls are cleared and both failure settings overwritten in each round, so nothing
    // carries over from the row before.
    spooler.calls.clear();
    spooler.failing_step = c.step;
    spooler.taken = c.taken;
    EXPECT_EQ(print_to("Kitchen").error(), std::string("Could not print on Kitchen: ") + c.told) << c.step;
    EXPECT_EQ(spooler.calls, c.calls) << c.step;
    const Lines lines = log.lines();
    // Takes the spooler's own text from the parentheses: "... the job (took 1 of 2 bytes)" becomes
    // "took 1 of 2 bytes)" here, and the closing parenthesis is cut off below.
    const std::string spooler_text = std::string(c.told).substr(std::string(c.told).find('(') + 1);
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()),
              (Lines{"DEBUG 🖨️ PRINTING - Spooler answer: " + spooler_text.substr(0, spooler_text.size() - 1),
                     std::string("ERROR ❌ PRINTING - Print failed on 'Kitchen': \"") + c.logged + "\""}))
        << c.step;
  }
}

struct SpoolerDownCase {
  SpoolerError failure;
  const char* logged;
  const char* told;
};

TEST_F(PrintingTest, ASpoolerThatCannotListFindsNoPrinterAndSaysWhy) {
  using Kind = SpoolerError::Kind;
  // For NoAnswer and NotRunning the caller is told a plain sentence without the spooler's text;
  // Unreachable and Refused add it in parentheses. The log gets that text in all four cases.
  const SpoolerDownCase cases[] = {
      {{Kind::Unreachable, "connection refused"},
       "the print system cannot be reached",
       "the print system cannot be reached (connection refused)"},
      {{Kind::NoAnswer, "no answer in time"},
       "the print system did not answer in time",
       "the print system does not answer"},
      {{Kind::NotRunning, "no scheduler at /run/cups/cups.sock"},
       "no print system is running",
       "no print system is running"},
      {{Kind::Refused, "Forbidden"},
       "the print system refused the request",
       "the print system refused the job (Forbidden)"},
  };
  for (const SpoolerDownCase& c : cases) {
    spooler.calls.clear();
    spooler.listing_failure = c.failure;
    const std::string what = c.failure.text;
    // Marks where this round's records begin, as the log still holds those of earlier rounds.
    const std::size_t before = log.lines().size();
    EXPECT_EQ(print_to("Kitchen").error(), std::string("Could not print on Kitchen: ") + c.told) << what;
    // Not asked again for the list of names: that would hold the print as long once more.
    EXPECT_EQ(spooler.calls, Lines{"list"}) << what;
    const Lines lines = log.lines();
    EXPECT_EQ(
        Lines(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()),
        (Lines{"INFO 🖨️ PRINTING - Attempting to print to: Kitchen", "DEBUG 🖨️ PRINTING - Data size: 2 bytes",
               std::string("ERROR ❌ PRINTING - Could not look for printer 'Kitchen': ") + c.logged,
               std::string("DEBUG 🖨️ PRINTING - Spooler answer: ") + c.failure.text}))
        << what;
  }
}

TEST_F(PrintingTest, EveryRequestOfAPrintEndsTenSecondsAfterItsArrivalAlsoWhenItWaitedBehindAnother) {
  // Tasks run when the test says, as a lane's waiting prints run once the one before has ended.
  std::vector<CommandRouter::Task> tasks;
  // The first function only stores a task for later; the second runs its task at once.
  CommandRouter router(
      Permissions({}), [&tasks](CommandRouter::Task task) { tasks.push_back(std::move(task)); },
      [](CommandRouter::Task task) { task(); });
  install_printing_commands(router, spooler);
  int answers = 0;
  const auto request = [&] {
    router.handle(CommandRequest{"print", {{"printer", "Kitchen"}, {"data", {27, 64}}}},
                  [&answers](const Answer& answer) { answers += answer.ok() ? 1 : 0; });
    // Read after the request is handed over, so it is the latest moment at which the request can
    // have arrived.
    return std::chrono::steady_clock::now();
  };
  const auto first_sent = std::chrono::steady_clock::now();
  const auto first_handed = request();
  const auto second_handed = request();
  // The first print holds the spooler a while before either runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto started = std::chrono::steady_clock::now();
  // Two requests but only one task: the second print waits behind the first, and running that
  // single task carries out both.
  ASSERT_EQ(tasks.size(), 1u);
  tasks.front()();
  EXPECT_EQ(answers, 2);
  // A listing and a job each.
  ASSERT_EQ(spooler.deadlines.size(), 4u);
  // A print has one deadline, shared by its listing and its job; the ten seconds do not start
  // again for the second request to the spooler.
  EXPECT_EQ(spooler.deadlines[0], spooler.deadlines[1]);
  EXPECT_EQ(spooler.deadlines[2], spooler.deadlines[3]);
  // The true arrival lies between the two clock readings around the request, so the deadline must
  // lie between those readings plus the limit.
  EXPECT_GE(spooler.deadlines[0], first_sent + spooler_time_limit);
  EXPECT_LE(spooler.deadlines[0], first_handed + spooler_time_limit);
  EXPECT_LE(spooler.deadlines[2], second_handed + spooler_time_limit);
  // The second request arrived at least 200 ms before `started`. A deadline counted from the
  // moment the print runs would be no earlier than `started` plus ten seconds and would fail here.
  EXPECT_LT(spooler.deadlines[2], started + spooler_time_limit);
  EXPECT_EQ(spooler_time_limit, std::chrono::seconds(10));
}

}  // namespace
}  // namespace tv
