/*
 * Lists the printers and sends raw jobs, with the spooler behind an interface and the page's
 * requests arriving through the router. A print checks the printer's exact name against a fresh
 * listing, then opens, creates, fills and finishes one job, all against a single deadline.
 * Failures travel as a SpoolerError and are worded twice, once for the log and once for the user.
 * Nothing is kept between requests.
 */
#include "printing/printing_commands.h"

#include <algorithm>
#include <optional>

#include "logging/logging.h"
#include "printing/job_bytes.h"
#include "printing/printer_state.h"

namespace tv {

namespace {

// The texts of the job steps that can fail, as the log names them.
constexpr const char* open_failed = "OpenPrinterW failed";
constexpr const char* create_failed = "StartDocPrinterW failed";
constexpr const char* start_failed = "StartPagePrinter failed";
constexpr const char* write_failed = "WritePrinter failed";

// Used for listings, whose time starts when the work does; a print counts from its request's
// arrival instead.
SpoolerDeadline deadline_from_now() {
  return std::chrono::steady_clock::now() + spooler_time_limit;
}

// ["a", "b"]: each name quoted, with its quotation marks and backslashes escaped.
std::string name_list(const std::vector<SpoolerPrinter>& printers) {
  std::string text = "[";
  for (std::size_t i = 0; i < printers.size(); ++i) {
    if (i > 0) text += ", ";
    text += '"';
    for (char c : printers[i].name) {
      // The escape goes in before the character, so a name a"b is logged as "a\"b".
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text + "]";
}

void log_spooler_answer(const SpoolerError& error) {
  log_debug(target::printing, "🖨️ PRINTING - Spooler answer: " + error.text);
}

// Why the printers could not be listed, as the log says it; the spooler's own text follows.
std::string listing_failure(const SpoolerError& error) {
  switch (error.kind) {
    case SpoolerError::Kind::NoAnswer: return "the print system did not answer in time";
    case SpoolerError::Kind::NotRunning: return "no print system is running";
    case SpoolerError::Kind::Unreachable: return "the print system cannot be reached";
    case SpoolerError::Kind::Refused: break;
  }
  return "the print system refused the request";
}

// Turns a failure into an empty list after logging it at debug level, for callers that can go on
// without printers. `print` makes its own first listing, because there a failure must not look
// like a missing printer.
std::vector<SpoolerPrinter> printers_or_none(Spooler& spooler, SpoolerDeadline deadline) {
  auto printers = spooler.list_printers(deadline);
  if (printers) return std::move(printers.value());
  log_debug(target::printing, "🖨️ PRINTING - Could not list the printers: " + listing_failure(printers.error()) +
                                  " (" + printers.error().text + ")");
  return {};
}

// Whole milliseconds since the epoch: 1.5 seconds after it gives "1500".
std::string document_name(std::chrono::system_clock::time_point now) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

// What went wrong, as the user is told it.
std::string in_words(const SpoolerError& error) {
  // Differs from `listing_failure` in carrying the spooler's own text for Unreachable and Refused,
  // since the user does not see the log. A new Kind without a case here would be worded as a
  // refusal.
  switch (error.kind) {
    case SpoolerError::Kind::NoAnswer: return "the print system does not answer";
    case SpoolerError::Kind::NotRunning: return "no print system is running";
    case SpoolerError::Kind::Unreachable: return "the print system cannot be reached (" + error.text + ")";
    case SpoolerError::Kind::Refused: break;
  }
  return "the print system refused the job (" + error.text + ")";
}

Status could_not_print(const std::string& printer, const std::string& reason) {
  return Status::failure("Could not print on " + printer + ": " + reason);
}

// The step that failed, and why.
struct StepFailure {
  const char* step;
  SpoolerError error;
};

// Runs the job's steps in order and stops at the first failure; nullopt means that all went
// through. Once `create` has succeeded, each failing path calls `cancel` before returning, so that
// no partial job stays queued. Before that there is no job to withdraw.
std::optional<StepFailure> send_raw_job(Spooler& spooler, const std::string& printer,
                                        std::span<const std::uint8_t> data, const std::string& title,
                                        SpoolerDeadline deadline) {
  auto opened = spooler.open_job(printer, deadline);
  if (!opened) return StepFailure{open_failed, opened.error()};
  // The reference is valid only while `opened` lives; the connection ends with it on return.
  SpoolerJob& job = *opened.value();
  if (SpoolerStatus created = job.create(title); !created) return StepFailure{create_failed, created.error()};
  // The spooler takes no document of no bytes: an empty job ends without one.
  if (!data.empty()) {
    if (SpoolerStatus started = job.start_document(title); !started) {
      job.cancel();
      return StepFailure{start_failed, started.error()};
    }
    auto written = job.write(data);
    // A short write counts as a failure, since the printer would get a cut-off ticket. If 4096 of
    // 10000 bytes are taken, the job is cancelled and the error reads "took 4096 of 10000 bytes".
    if (!written || written.value() != data.size()) {
      job.cancel();
      return StepFailure{write_failed, written ? SpoolerError{SpoolerError::Kind::Refused,
                                                              "took " + std::to_string(written.value()) + " of " +
                                                                  std::to_string(data.size()) + " bytes"}
                                               : written.error()};
    }
  }
  // Reached by empty jobs too, which are created and finished without a document. A failure here
  // is logged under the same step text as a failed write.
  if (SpoolerStatus finished = job.finish(); !finished) {
    job.cancel();
    return StepFailure{write_failed, finished.error()};
  }
  return std::nullopt;
}

}  // namespace

// Never fails towards the page: an unreachable spooler gives an empty array and a total of 0 in
// the log.
BridgeJson get_all_printers(Spooler& spooler) {
  log_info(target::printing, "🖨️ PRINTING - Retrieving all printers");
  BridgeJson list = BridgeJson::array();
  for (const SpoolerPrinter& printer : printers_or_none(spooler, deadline_from_now())) {
    const std::string_view state = printer_state(status_bits(printer));
    log_debug(target::printing, "🖨️ PRINTING - Printer found: " + printer.name + " (state: " + std::string(state) +
                                    ", default: " + (printer.is_default ? "true" : "false") + ")");
    list.push_back({{"name", printer.name}, {"state", state}, {"is_default", printer.is_default}});
  }
  log_info(target::printing, "🖨️ PRINTING - " + std::to_string(list.size()) + " printer(s) found in total");
  return list;
}

// Returns success once the spooler has taken the whole job, which does not say that the paper is
// out. The three ways to fail before sending are a failed listing, an empty name and a name that
// is not in the list; none of them opens a job.
Status print(Spooler& spooler, const std::string& printer, std::span<const std::uint8_t> data,
             std::chrono::system_clock::time_point now, SpoolerDeadline deadline) {
  log_info(target::printing, "🖨️ PRINTING - Attempting to print to: " + printer);
  log_debug(target::printing, "🖨️ PRINTING - Data size: " + std::to_string(data.size()) + " bytes");

  auto printers = spooler.list_printers(deadline);
  // A spooler that cannot list its printers says nothing of whether this one exists, and is not
  // asked again: that would hold the print as long once more.
  if (!printers) {
    log_error(target::printing,
              "❌ PRINTING - Could not look for printer '" + printer + "': " + listing_failure(printers.error()));
    log_spooler_answer(printers.error());
    return could_not_print(printer, in_words(printers.error()));
  }
  // The spooler itself matches queue names regardless of case; the name must match exactly.
  const bool found = !printer.empty() &&
                     std::ranges::any_of(printers.value(), [&](const SpoolerPrinter& p) { return p.name == printer; });
  if (!found) {
    log_error(target::printing, "❌ PRINTING - Printer '" + printer + "' not found in system");
    // The second listing is only for the log and shares the print's deadline, so it cannot extend
    // the wait. If it fails, the list is logged as [].
    log_error(target::printing, "❌ PRINTING - Available printers: " + name_list(printers_or_none(spooler, deadline)));
    if (printer.empty()) return Status::failure("Could not print: no printer is chosen");
    return could_not_print(printer, "the printer " + printer + " no longer exists");
  }
  log_debug(target::printing, "🖨️ PRINTING - Printer '" + printer + "' found, sending print job");

  if (auto failed = send_raw_job(spooler, printer, data, document_name(now), deadline)) {
    log_spooler_answer(failed->error);
    log_error(target::printing,
              "❌ PRINTING - Print failed on '" + printer + "': \"" + std::string(failed->step) + "\"");
    return could_not_print(printer, in_words(failed->error));
  }
  log_info(target::printing, "✅ PRINTING - Print job sent successfully to '" + printer + "'");
  return success();
}

// Both handlers keep a reference to `spooler` and use it from worker threads.
void install_printing_commands(CommandRouter& router, Spooler& spooler) {
  router.add_command("get_all_printers", RunsOn::Worker,
                     [&spooler](const CommandRequest&) -> Answer { return get_all_printers(spooler); });

  // The key function gives the same text for every request, so prints to different printers also
  // wait for one another.
  router.add_serial_command(
      "print", [](const CommandRequest&) { return std::string("print"); },
      [&spooler](const CommandRequest& request) -> Answer {
        auto printer = read_text(request, "printer");
        if (!printer) return Answer::failure(printer.error());
        // Decoding happens inside the serial handler, so its time counts against the limit as
        // well. A request that waited 7 seconds behind another print has 3 of its 10 seconds left
        // for decoding and sending.
        auto data = read_job_bytes(request);
        if (!data) return Answer::failure(data.error());
        // The time limit counts from the request's arrival: a print queued behind a stalled one
        // fails in time too, not a whole limit after the one before it.
        Status printed = print(spooler, printer.value(), data.value(), std::chrono::system_clock::now(),
                               request.received + spooler_time_limit);
        if (!printed) return Answer::failure(printed.error());
        // A successful print has no result to give, so the page gets a JSON null.
        return BridgeJson(nullptr);
      });
}

}  // namespace tv
