#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/expected.h"

namespace tv {

class SettingsService;

// The log target of the update commands, and that of the updater service beneath them.
inline constexpr std::string_view updater_log_target = "tavelin_lib::commands::updater";
inline constexpr std::string_view updater_service_log_target = "tavelin_updater";

// The platform word of this build, in the endpoint's log line and the default target.
inline constexpr const char* update_platform = "linux";
inline constexpr const char* default_update_target = "linux-x86_64";

// The manifest addresses of both channels, under one base address.
struct UpdateEndpoints {
  std::string stable;
  std::string beta;
};
UpdateEndpoints endpoints_under(const std::string& base);

// The channel a stored `updateChannel` value names: a bare text, {"value": text}, else "stable".
// Writes the decision's debug lines.
std::string read_update_channel(const std::optional<nlohmann::json>& stored);

// The manifest address of `channel`: "beta" exactly, else stable (with a warning for any text
// but "stable"). Writes the endpoint's info line.
std::string endpoint_for_channel(const std::string& channel, const UpdateEndpoints& endpoints);

// Reads the channel from "configuration.json" and answers its manifest address, or
// "Unable to access store: …".
Expected<std::string> select_update_endpoint(SettingsService& settings, const UpdateEndpoints& endpoints);

// Fails with "Invalid update URL: …" for text that is not an absolute URL and with
// "Error setting endpoints: …" for one that is not HTTPS.
Expected<std::string> checked_endpoint(const std::string& address);

// Replaces {{current_version}}, {{target}} and {{arch}}, also in their percent-encoded forms.
std::string fill_placeholders(std::string address, const std::string& current_version,
                              const std::optional<std::string>& target);

}  // namespace tv
