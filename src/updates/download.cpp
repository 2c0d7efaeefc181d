/*
 * Provides the small helpers of a download: reading its length header, wording a status, choosing
 * which chunks are logged and building the event payloads as JSON. They do no network work and
 * share no changing state, so they can be called in any order.
 */
#include "updates/download.h"

#include <charconv>
#include <map>

namespace tv {

std::optional<std::uint64_t> parse_content_length(const std::optional<std::string>& header) {
  if (!header) return std::nullopt;
  std::string_view digits = *header;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // Needed because from_chars stops quietly at the first character that is not a digit. Only one
  // plus was removed, so "++5" fails here.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A number too large for 64 bits is reported as an error rather than wrapped, so
  // 18446744073709551616 gives no length.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string status_text(int status) {
  // Built once, on the first call, and constant after that.
  static const std::map<int, const char*> phrases = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  // A code that is not in the table still keeps its number in the text.
  const auto found = phrases.find(status);
  return std::to_string(status) + " " + (found != phrases.end() ? found->second : "<unknown status code>");
}

bool progress_logged(std::uint64_t chunk_length) {
  // Decided by the length of this chunk alone, with no count kept between calls: 20500 leaves 500
  // and is logged, 16384 leaves 6384 and is not.
  return chunk_length % 10000 < 1000;
}

// The ordered JSON type keeps "event" ahead of "data". An unknown length becomes null, so the key
// is present either way.
nlohmann::ordered_json download_started_event(std::optional<std::uint64_t> content_length) {
  return {{"event", "Started"},
          {"data",
           {{"content_length",
             content_length ? nlohmann::ordered_json(*content_length) : nlohmann::ordered_json(nullptr)}}}};
}

nlohmann::ordered_json download_progress_event(std::uint64_t chunk_length) {
  return {{"event", "Progress"}, {"data", {{"chunk_length", chunk_length}}}};
}

nlohmann::ordered_json download_finished_event() {
  // The double braces make an object with one key; a single pair would make an array of two
  // strings.
  return {{"event", "Finished"}};
}

}  // namespace tv
