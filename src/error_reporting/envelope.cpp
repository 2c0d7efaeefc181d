#include "error_reporting/envelope.h"

#include "error_reporting/event.h"

namespace tv {

std::string event_envelope(const nlohmann::json& event, const Dsn& dsn, std::chrono::system_clock::time_point sent_at) {
  const auto dump = [](const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  const std::string payload = dump(event);
  const nlohmann::json header{
      {"event_id", event.value("event_id", "")}, {"dsn", dsn.text}, {"sent_at", rfc3339(sent_at)}};
  const nlohmann::json item{{"type", "event"}, {"content_type", "application/json"}, {"length", payload.size()}};
  return dump(header) + "\n" + dump(item) + "\n" + payload + "\n";
}

}  // namespace tv
