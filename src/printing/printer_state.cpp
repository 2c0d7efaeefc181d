/*
 * Translates what the spooler says of a printer into one state word in three steps. The option
 * texts become a SpoolerPrinter, its state, reasons and accepting flag become a bit mask, and the
 * mask is matched against ordered rules. No step keeps any state or asks the spooler.
 */
#include "printing/printer_state.h"

#include <array>
#include <charconv>
#include <cstring>
#include <utility>

namespace tv {

namespace {

constexpr int processing_state = 4;
constexpr int stopped_state = 5;

// A state reason's keyword without its severity ("media-jam-error" → "media-jam").
std::string_view keyword_of(std::string_view reason) {
  // At most one suffix goes, and a reason that is nothing but a suffix stays whole.
  for (std::string_view suffix : {"-error", "-warning", "-report"}) {
    if (reason.size() > suffix.size() && reason.ends_with(suffix))
      return reason.substr(0, reason.size() - suffix.size());
  }
  return reason;
}

struct ReasonBit {
  std::string_view keyword;
  std::uint32_t bit;
};

constexpr std::array reason_bits{
    ReasonBit{"paused", printer_status::paused},         ReasonBit{"offline", printer_status::offline},
    ReasonBit{"media-empty", printer_status::paper_out}, ReasonBit{"media-needed", printer_status::paper_out},
    ReasonBit{"media-jam", printer_status::paper_jam},   ReasonBit{"door-open", printer_status::door_open},
};

}  // namespace

// Bits add up over all reasons: "media-jam-error" gives paper_jam | error, 0x8 | 0x2 = 0xA, which
// reads as PAUSED. An unlisted reason adds nothing unless it ends in "-error".
std::uint32_t status_bits(const SpoolerPrinter& printer) {
  std::uint32_t status = 0;
  if (printer.state == stopped_state) status |= printer_status::paused;
  if (printer.state == processing_state) status |= printer_status::printing;
  if (!printer.accepting) status |= printer_status::not_available;
  for (const std::string& reason : printer.reasons) {
    const std::string_view keyword = keyword_of(reason);
    for (const ReasonBit& entry : reason_bits)
      if (keyword == entry.keyword) status |= entry.bit;
    if (reason.ends_with("-error")) status |= printer_status::error;
  }
  return status;
}

// The order of the rules decides when several bits are set. A printer that prints with a jam,
// 0x408, is PRINTING; one stopped and not accepting, 0x1001, is PAUSED, while 0x1000 alone is
// OFFLINE.
std::string_view printer_state(std::uint32_t status) {
  using namespace printer_status;
  if (status & (offline | pending_deletion)) return "OFFLINE";
  if (status == 0 || (status & (processing | io_active))) return "READY";
  if (status & printing) return "PRINTING";
  if (status & (paused | error | paper_jam | paper_out | manual_feed)) return "PAUSED";
  if (status & (not_available | door_open)) return "OFFLINE";
  return "UNKNOWN";
}

SpoolerPrinter spooler_printer(std::string name, bool is_default, const char* state, const char* reasons,
                               const char* accepting) {
  SpoolerPrinter printer;
  printer.name = std::move(name);
  printer.is_default = is_default;
  if (state) {
    const char* end = state + std::strlen(state);
    int value = 0;
    // A text with anything after the number, such as "4x", leaves the default state of 3.
    if (std::from_chars(state, end, value).ptr == end) printer.state = value;
  }
  if (reasons) {
    std::string_view rest = reasons;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string_view reason = rest.substr(0, comma);
      if (!reason.empty() && reason != "none") printer.reasons.emplace_back(reason);
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    }
  }
  // Only the exact text "false" closes the queue; a null text keeps the default, true.
  if (accepting) printer.accepting = std::strcmp(accepting, "false") != 0;
  return printer;
}

}  // namespace tv
