/*
 * Chooses the address the updater asks and prepares it for the request. `select_update_endpoint`
 * reads the stored channel and maps it to the stable or beta address, with stable as the fallback
 * for a missing, malformed or unknown value. `checked_endpoint` and `fill_placeholders` are
 * separate steps for the caller: one accepts only absolute `https` addresses, the other puts in
 * the version, target and architecture.
 */
#include "updates/update_endpoint.h"

#include "logging/logging.h"
#include "settings/settings_store.h"
#include "support/url.h"

namespace tv {

namespace {

void debug(const std::string& line) {
  log_debug(updater_log_target, "🔍 UPDATER - " + line);
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // replaced again. `from` must not be empty, since it would match forever.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Control characters, "+" and bytes outside ASCII become %XX.
std::string percent_encoded(const std::string& text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned, so that bytes from 0x80 up give valid indexes into `hex`. For example "+" is
  // 0x2B, and "1+2" becomes "1%2B2".
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7f || c == '+' || c >= 0x80) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

UpdateEndpoints endpoints_under(const std::string& base) {
  const std::string file = std::string(default_update_target) + ".json";
  return {base + "/" + file, base + "/beta." + file};
}

// Two stored shapes are read: "beta" and {"value": "beta"} both answer "beta". The text is passed
// on unchecked, even when it names no known channel; `endpoint_for_channel` decides about that.
std::string read_update_channel(const std::optional<nlohmann::json>& stored) {
  debug("Raw store value: " + (stored ? "Some(" + stored->dump() + ")" : std::string("None")));
  if (!stored) {
    debug("No updateChannel found in store, using default: stable");
    return "stable";
  }
  debug("Converting value to string: " + stored->dump());
  if (stored->is_string()) {
    const auto text = stored->get<std::string>();
    debug("Found direct string value: '" + text + "'");
    return text;
  }
  if (stored->is_object()) {
    debug("Found object, looking for 'value' field");
    const auto value = stored->find("value");
    if (value != stored->end() && value->is_string()) {
      const auto text = value->get<std::string>();
      debug("Found string in 'value' field: '" + text + "'");
      return text;
    }
    debug("No valid 'value' field found in object, using default: stable");
    return "stable";
  }
  debug("Value is neither string nor object, using default: stable");
  return "stable";
}

std::string endpoint_for_channel(const std::string& channel, const UpdateEndpoints& endpoints) {
  debug("Final channel: '" + channel + "'");
  const bool beta = channel == "beta";
  // The match is exact, so "Beta" is warned about and gets the stable address.
  if (!beta && channel != "stable")
    log_warn(updater_log_target,
             "⚠️ UPDATER - Unknown channel '" + channel + "', defaulting to stable/" + update_platform);
  const std::string& address = beta ? endpoints.beta : endpoints.stable;
  log_info(updater_log_target, "🌐 UPDATER - Using endpoint: " + address + " (channel: " + channel +
                                   ", platform: " + update_platform + ", macOS: false)");
  return address;
}

Expected<std::string> select_update_endpoint(SettingsService& settings, const UpdateEndpoints& endpoints) {
  auto store = settings.open("configuration.json", false);
  // A store that cannot be opened is an error, whereas a store without the key falls back to
  // stable.
  if (!store) return Expected<std::string>::failure("Unable to access store: " + store.error());
  debug("Checking store for updateChannel...");
  return endpoint_for_channel(read_update_channel(store.value()->get("updateChannel")), endpoints);
}

Expected<std::string> checked_endpoint(const std::string& address) {
  const auto url = parse_absolute_url(address);
  if (!url) return Expected<std::string>::failure("Invalid update URL: relative URL without a base or invalid URL");
  if (url->scheme != "https")
    return Expected<std::string>::failure(
        "Error setting endpoints: The configured updater endpoint must use a secure protocol like `https`.");
  return address;
}

std::string fill_placeholders(std::string address, const std::string& current_version,
                              const std::optional<std::string>& target) {
  const std::string version = percent_encoded(current_version);
  const std::string target_text = target.value_or(update_platform);
  // The null pointer marks the entry that takes the fixed `arch` text. Only the version is
  // percent-encoded; a given target goes in as it is.
  const std::pair<const char*, const std::string*> names[] = {
      {"current_version", &version}, {"target", &target_text}, {"arch", nullptr}};
  static const std::string arch = "x86_64";
  for (const auto& [name, value] : names) {
    const std::string& replacement = value ? *value : arch;
    // Placeholders are replaced in both spellings, as an address may carry its braces
    // percent-encoded: "%7B%7Btarget%7D%7D" as well as "{{target}}".
    replace_all(address, std::string("%7B%7B") + name + "%7D%7D", replacement);
    replace_all(address, std::string("{{") + name + "}}", replacement);
  }
  return address;
}

}  // namespace tv
