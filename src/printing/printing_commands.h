#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "bridge/command_router.h"
#include "printing/spooler.h"
#include "support/expected.h"

namespace tv {

// The printers as a list of {"name", "state", "is_default"}, members in that order, in the
// spooler's order; empty when the spooler cannot be reached or does not answer in time.
BridgeJson get_all_printers(Spooler& spooler);

// How long a print, or a listing, waits in all for the spooler, so that a stalled one fails it in
// time. A job made before the spooler stalled is then withdrawn, which may take a little longer.
inline constexpr std::chrono::seconds spooler_time_limit{10};

// Sends `data` unchanged as one raw job to the printer named exactly `printer`; the document is
// named by `now` in milliseconds since 1970. Every request to the spooler ends by `deadline`. A
// failure says in the user's words what failed and why; the log names the step.
Status print(Spooler& spooler, const std::string& printer, std::span<const std::uint8_t> data,
             std::chrono::system_clock::time_point now, SpoolerDeadline deadline);

// `get_all_printers` and `print`, on workers so that a slow spooler never holds the window; one
// print runs at a time, and each ends within the time limit of its arrival. `print` takes its
// bytes as `read_job_bytes` reads them. `spooler` must outlive the router.
void install_printing_commands(CommandRouter& router, Spooler& spooler);

}  // namespace tv
