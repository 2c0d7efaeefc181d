/*
 * Runs the CUPS spooler against a scheduler of the tests' own, or against a socket that does not
 * exist, and checks that each call answers by its deadline with the right reason. The scheduler,
 * or the server setting, is put in place before the spooler is created. One test sends a print and
 * a listing together many times; the others make the print system missing, silent or busy, and
 * compare the error a caller gets with the line written to the log.
 */
#include "platform/cups_spooler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <thread>

#include "logging/logging.h"
#include "printing/printing_commands.h"
#include "private_cups_scheduler.h"
#include "test_files.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

// A spooler call that takes longer than this has waited on another one: alone, each answers in
// milliseconds.
constexpr auto answer_time = 1s;

TEST(CupsSpooler, APrintAndAListingMadeAtTheSameMomentBothAnswer) {
  PrivateCupsScheduler scheduler;
  scheduler.add_queue("Kitchen");
  scheduler.add_queue("Bar");
  platform::CupsSpooler spooler;
  // Whether the two calls really overlap is a matter of timing, so the pair is repeated many
  // times.
  constexpr int rounds = 200;
  // Ends in a zero byte, so the job has to be passed on by its length and not as a C string.
  const std::vector<std::uint8_t> ticket = {0x1b, 0x40, 'T', 0x0a, 0x1d, 0x56, 0x00};
  for (int round = 0; round < rounds; ++round) {
    // Holds each thread until the other has arrived, so that both calls begin together. It serves
    // once, hence a new one for each round.
    std::latch start(2);
    Status printed = success();
    SpoolerResult<std::vector<SpoolerPrinter>> listed = std::vector<SpoolerPrinter>{};
    std::thread printing([&] {
      start.arrive_and_wait();
      printed = print(spooler, "Kitchen", ticket, std::chrono::system_clock::now(),
                      std::chrono::steady_clock::now() + answer_time);
    });
    std::thread listing([&] {
      start.arrive_and_wait();
      listed = spooler.list_printers(std::chrono::steady_clock::now() + answer_time);
    });
    // Both threads are joined before the checks: a failed ASSERT returns from the test, and
    // destroying a thread that was not joined would end the process. After the joins the results
    // can be read without a lock.
    printing.join();
    listing.join();
    ASSERT_TRUE(printed) << "round " << round << ": " << printed.error();
    ASSERT_TRUE(listed) << "round " << round << ": " << listed.error().text;
    ASSERT_EQ(listed.value().size(), 2u) << "round " << round;
  }
  // One job for each round: no print was lost and none was sent twice.
  EXPECT_EQ(scheduler.job_count("Kitchen"), rounds);
}

// A small job with a deadline one second away, for tests that look at the error and not at the
// bytes.
Status print_soon(Spooler& spooler, const std::string& printer) {
  return print(spooler, printer, std::vector<std::uint8_t>{0x1b, 0x40}, std::chrono::system_clock::now(),
               std::chrono::steady_clock::now() + answer_time);
}

bool logged(const LogCapture& log, const std::string& part) {
  const auto lines = log.lines();
  return std::ranges::any_of(lines, [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

TEST(CupsSpooler, SaysThatNoPrintSystemRunsWhereTheSchedulersSocketIsMissing) {
  TempFolder folder;
  // The folder is new and empty, so nothing listens at this path.
  CupsServerSetting server(folder / "cups.sock");
  LogCapture log(target::printing);
  platform::CupsSpooler spooler;
  const auto listed = spooler.list_printers(std::chrono::steady_clock::now() + answer_time);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().kind, SpoolerError::Kind::NotRunning) << listed.error().text;
  // The caller gets a short sentence about the failed print, while the log says at which step it
  // failed: looking for the printer.
  EXPECT_EQ(print_soon(spooler, "Kitchen").error(), "Could not print on Kitchen: no print system is running");
  EXPECT_TRUE(logged(log, "Could not look for printer 'Kitchen': no print system is running"));
}

TEST(CupsSpooler, LogsAStalledSchedulerAsATimeOutNotAsAMissingPrinter) {
  PrivateCupsScheduler scheduler;
  scheduler.add_queue("Kitchen");
  LogCapture log(target::printing);
  platform::CupsSpooler spooler;
  // Stalled after the queue was added, so the printer does exist and calling it missing would be
  // wrong.
  scheduler.stall();
  EXPECT_EQ(print_soon(spooler, "Kitchen").error(), "Could not print on Kitchen: the print system does not answer");
  EXPECT_TRUE(logged(log, "Could not look for printer 'Kitchen': the print system did not answer in time"));
  // Without an answer nothing is known about the printers, so the log must neither call this one
  // missing nor offer a list of others.
  EXPECT_FALSE(logged(log, "not found in system"));
  EXPECT_FALSE(logged(log, "Available printers"));
}

TEST(CupsSpooler, ACallWaitingForAnUnfinishedJobGivesUpByItsDeadline) {
  PrivateCupsScheduler scheduler;
  scheduler.add_queue("Kitchen");
  platform::CupsSpooler spooler;
  // An open job keeps the spooler to itself until it is released, so the listing below has to wait
  // for it.
  auto job = spooler.open_job("Kitchen", std::chrono::steady_clock::now() + answer_time);
  ASSERT_TRUE(job) << job.error().text;
  // The job is held by this same thread, so a wait without a limit would never end. The short
  // deadline turns it into NoAnswer after about 100 milliseconds.
  const auto listed = spooler.list_printers(std::chrono::steady_clock::now() + 100ms);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().kind, SpoolerError::Kind::NoAnswer);
  // Releasing the job frees the spooler, and the next listing succeeds: a call that gave up has
  // left nothing locked.
  job.value().reset();
  EXPECT_TRUE(spooler.list_printers(std::chrono::steady_clock::now() + answer_time));
}

}  // namespace
}  // namespace tv
