/*
 * Lets an error event through only if the stored consent can be read and has the one accepted
 * form; a failed read and an absent value both drop it. The setting is read again for each event,
 * not remembered here.
 */
#include "error_reporting/consent.h"

#include "logging/logging.h"
#include "settings/settings_store.h"

namespace tv {

bool is_consent(const std::optional<nlohmann::json>& stored) {
  // The whole value is compared, so a bare true, {"value": 1} or an object with a further key is
  // no consent.
  return stored && *stored == nlohmann::json{{"value", true}};
}

std::optional<nlohmann::json> filter_by_consent(nlohmann::json event, const ReadConsentSetting& read) {
  log_debug(target::sentry, "🔍 SENTRY - Checking user preferences for event sending");
  const auto stored = read();
  if (!stored) {
    log_warn(target::sentry,
             "⚠️ SENTRY - Error checking preferences: " + ("Impossible d'accéder au store: " + stored.error()));
    log_debug(target::sentry, "🔒 SENTRY - For safety, ignoring event");
    return std::nullopt;
  }
  if (!is_consent(stored.value())) {
    log_debug(target::sentry, "🔒 SENTRY - User has not consented: ignoring event");
    return std::nullopt;
  }
  log_debug(target::sentry, "✅ SENTRY - User has consented: sending event");
  return event;
}

ReadConsentSetting settings_consent_reader(SettingsService& settings) {
  // The reader holds a reference, so `settings` must outlive it.
  return [&settings]() -> Expected<std::optional<nlohmann::json>> {
    using Result = Expected<std::optional<nlohmann::json>>;
    auto store = settings.open_within(consent_settings_file, consent_read_bound);
    if (!store) return Result::failure(store.error());
    return store.value()->get_within(consent_key, consent_read_bound);
  };
}

}  // namespace tv
