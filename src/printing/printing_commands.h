#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "bridge/command_router.h"
#include "printing/spooler.h"
#include "support/expected.h"

namespace tv {

// The printers as a list of {"name", "state", "is_default"}, members in that order, in the
// spooler's order; empty when the spooler cannot be reached or does not answer in time.
BridgeJson get_all_printers(Spooler& spooler);

// Sends `data` unchanged as one raw job to the printer named exactly `printer`; the document is
// named by `now` in milliseconds since 1970. A spooler that stops answering fails the print within
// a time limit. A failure says in the user's words what failed and why; the log names the step.
Status print(Spooler& spooler, const std::string& printer, std::span<const std::uint8_t> data,
             std::chrono::system_clock::time_point now);

// The key of `print`'s bytes as one base64 text, read when `data` is absent.
inline constexpr std::string_view encoded_data_key = "dataBase64";

// `get_all_printers` and `print`, on workers so that a slow spooler never holds the window; one
// print runs at a time. `spooler` must outlive the router.
void install_printing_commands(CommandRouter& router, Spooler& spooler);

}  // namespace tv
