#pragma once

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/expected.h"

namespace tv {

class SettingsService;

inline constexpr const char* consent_settings_file = "configuration.json";
inline constexpr const char* consent_key = "userAcceptedErrorReporting";

// Opens the settings store and reads the consent: the stored value, nothing when the key is absent,
// or the store's error text when it cannot be opened.
using ReadConsentSetting = std::function<Expected<std::optional<nlohmann::json>>()>;

// Consent is exactly the form the switch writes, {"value": true}: the interface and the switch read
// it alike, so the switch never shows off while a report is sent.
bool is_consent(const std::optional<nlohmann::json>& stored);

// The host client's before-send hook: the event unchanged while the user consents, else nothing.
// A store that cannot be opened drops the event; the next one tries again.
std::optional<nlohmann::json> filter_by_consent(nlohmann::json event, const ReadConsentSetting& read);

// How long a crash-path read waits for the settings store: a panic raised while this thread holds
// the store's lock must not wait for itself.
inline constexpr std::chrono::milliseconds consent_read_bound{500};

// Reads the consent from the shared store of "configuration.json", leaving its automatic saving as
// the first open set it.
ReadConsentSetting settings_consent_reader(SettingsService& settings);

}  // namespace tv
