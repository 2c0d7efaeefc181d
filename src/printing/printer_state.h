#pragma once

#include <cstdint>
#include <string_view>

#include "printing/spooler.h"

namespace tv {

// The printer status bits the printer states are defined on.
namespace printer_status {
inline constexpr std::uint32_t paused = 0x1;
inline constexpr std::uint32_t error = 0x2;
inline constexpr std::uint32_t pending_deletion = 0x4;
inline constexpr std::uint32_t paper_jam = 0x8;
inline constexpr std::uint32_t paper_out = 0x10;
inline constexpr std::uint32_t manual_feed = 0x20;
inline constexpr std::uint32_t offline = 0x80;
inline constexpr std::uint32_t io_active = 0x100;
inline constexpr std::uint32_t printing = 0x400;
inline constexpr std::uint32_t not_available = 0x1000;
inline constexpr std::uint32_t processing = 0x4000;
inline constexpr std::uint32_t door_open = 0x400000;
}  // namespace printer_status

// The status bits of a printer from its spooler state, reasons and accepting flag.
std::uint32_t status_bits(const SpoolerPrinter& printer);

// READY, OFFLINE, PAUSED, PRINTING or UNKNOWN: the first rule of the state table that matches.
std::string_view printer_state(std::uint32_t status);

// A printer from the spooler's option texts "printer-state", "printer-state-reasons" (a comma
// list, "none" when empty) and "printer-is-accepting-jobs"; an absent text is null.
SpoolerPrinter spooler_printer(std::string name, bool is_default, const char* state, const char* reasons,
                               const char* accepting);

}  // namespace tv
