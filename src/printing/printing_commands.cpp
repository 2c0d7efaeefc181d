#include "printing/printing_commands.h"

#include <algorithm>

#include "logging/logging.h"
#include "printing/printer_state.h"

namespace tv {

namespace {

// The texts of the job steps that can fail, as the log and the interface show them.
constexpr const char* open_failed = "OpenPrinterW failed";
constexpr const char* create_failed = "StartDocPrinterW failed";
constexpr const char* start_failed = "StartPagePrinter failed";
constexpr const char* write_failed = "WritePrinter failed";

// ["a", "b"]: each name quoted, with its quotation marks and backslashes escaped.
std::string name_list(const std::vector<SpoolerPrinter>& printers) {
  std::string text = "[";
  for (std::size_t i = 0; i < printers.size(); ++i) {
    if (i > 0) text += ", ";
    text += '"';
    for (char c : printers[i].name) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text + "]";
}

std::vector<SpoolerPrinter> printers_or_none(Spooler& spooler) {
  auto printers = spooler.list_printers();
  if (printers) return std::move(printers.value());
  log_debug(target::printing, "🖨️ PRINTING - The spooler cannot be reached: " + printers.error());
  return {};
}

std::string document_name(std::chrono::system_clock::time_point now) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
}

// A failed step: the spooler's own text goes to the log, the step's text to the caller.
Status failed(const char* step, const std::string& spooler_text) {
  log_debug(target::printing, "🖨️ PRINTING - Spooler answer: " + spooler_text);
  return Status::failure(step);
}

Status send_raw_job(Spooler& spooler, const std::string& printer, std::span<const std::uint8_t> data,
                    const std::string& title) {
  auto opened = spooler.open_job(printer);
  if (!opened) return failed(open_failed, opened.error());
  SpoolerJob& job = *opened.value();
  if (Status created = job.create(title); !created) return failed(create_failed, created.error());
  // The spooler takes no document of no bytes: an empty job ends without one.
  if (!data.empty()) {
    if (Status started = job.start_document(title); !started) {
      job.cancel();
      return failed(start_failed, started.error());
    }
    auto written = job.write(data);
    if (!written || written.value() != data.size()) {
      job.cancel();
      return failed(write_failed, written ? "took " + std::to_string(written.value()) + " of " +
                                                std::to_string(data.size()) + " bytes"
                                          : written.error());
    }
  }
  if (Status finished = job.finish(); !finished) {
    job.cancel();
    return failed(write_failed, finished.error());
  }
  return success();
}

}  // namespace

nlohmann::json get_all_printers(Spooler& spooler) {
  log_info(target::printing, "🖨️ PRINTING - Retrieving all printers");
  nlohmann::json list = nlohmann::json::array();
  for (const SpoolerPrinter& printer : printers_or_none(spooler)) {
    const std::string_view state = printer_state(status_bits(printer));
    log_debug(target::printing, "🖨️ PRINTING - Printer found: " + printer.name + " (state: " + std::string(state) +
                                    ", default: " + (printer.is_default ? "true" : "false") + ")");
    list.push_back({{"name", printer.name}, {"state", state}, {"is_default", printer.is_default}});
  }
  log_info(target::printing, "🖨️ PRINTING - " + std::to_string(list.size()) + " printer(s) found in total");
  return list;
}

Status print(Spooler& spooler, const std::string& printer, std::span<const std::uint8_t> data,
             std::chrono::system_clock::time_point now) {
  log_info(target::printing, "🖨️ PRINTING - Attempting to print to: " + printer);
  log_debug(target::printing, "🖨️ PRINTING - Data size: " + std::to_string(data.size()) + " bytes");

  auto printers = spooler.list_printers();
  if (printers) {
    // The spooler itself matches queue names regardless of case; the name must match exactly.
    const bool found = !printer.empty() && std::ranges::any_of(printers.value(), [&](const SpoolerPrinter& p) {
      return p.name == printer;
    });
    if (!found) {
      log_error(target::printing, "❌ PRINTING - Printer '" + printer + "' not found in system");
      log_error(target::printing, "❌ PRINTING - Available printers: " + name_list(printers_or_none(spooler)));
      return Status::failure("Printer '" + printer + "' not found in system");
    }
    log_debug(target::printing, "🖨️ PRINTING - Printer '" + printer + "' found, sending print job");
  }
  Status sent =
      printers ? send_raw_job(spooler, printer, data, document_name(now)) : failed(open_failed, printers.error());
  if (sent)
    log_info(target::printing, "✅ PRINTING - Print job sent successfully to '" + printer + "'");
  else
    log_error(target::printing, "❌ PRINTING - Print failed on '" + printer + "': \"" + sent.error() + "\"");
  return sent;
}

void install_printing_commands(CommandRouter& router, Spooler& spooler) {
  router.add_command("get_all_printers", RunsOn::Worker,
                     [&spooler](const CommandRequest&) -> Answer { return get_all_printers(spooler); });

  router.add_serial_command(
      "print", [](const CommandRequest&) { return std::string("print"); },
      [&spooler](const CommandRequest& request) -> Answer {
        auto printer = read_text(request, "printer");
        if (!printer) return Answer::failure(printer.error());
        auto data = read_byte_list(request, "data");
        if (!data) return Answer::failure(data.error());
        Status printed = print(spooler, printer.value(), data.value(), std::chrono::system_clock::now());
        if (!printed) return Answer::failure(printed.error());
        return nlohmann::json(nullptr);
      });
}

}  // namespace tv
