#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

// An installer larger than this is refused, by its Content-Length and by the bytes received.
inline constexpr std::uint64_t max_download_size = 512ull * 1024 * 1024;
// A download that receives nothing for this long is given up.
inline constexpr std::chrono::seconds download_stall_timeout{30};
// A download that has not ended after this long is given up, however steadily it drips: the
// largest installer at some 300 KB/s.
inline constexpr std::chrono::minutes download_time_limit{30};

// The Content-Length value: digits with an optional leading "+" that fit 64 bits; else none.
std::optional<std::uint64_t> parse_content_length(const std::optional<std::string>& header);

// "404 Not Found"; "<unknown status code>" in place of the phrase of a code without one.
std::string status_text(int status);

// Whether a chunk of this length gets a debug line (most do not).
bool progress_logged(std::uint64_t chunk_length);

// The "update-download-event" payloads.
nlohmann::ordered_json download_started_event(std::optional<std::uint64_t> content_length);
nlohmann::ordered_json download_progress_event(std::uint64_t chunk_length);
nlohmann::ordered_json download_finished_event();

}  // namespace tv
