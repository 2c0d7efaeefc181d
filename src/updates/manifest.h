#pragma once

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/expected.h"
#include "updates/release_date.h"
#include "updates/version.h"

namespace tv {

// A manifest larger than this fails the check: it is read into memory whole.
inline constexpr std::size_t max_manifest_size = 1024 * 1024;
// A manifest that has not arrived after this long fails the check, however steadily it drips.
inline constexpr std::chrono::seconds manifest_time_limit{60};
// A longer version text fails the check; it is logged and shown in the update toast.
inline constexpr std::size_t max_version_length = 256;
// The release notes handed to the page are cut to this many bytes (at a character's start).
inline constexpr std::size_t max_notes_size = 64 * 1024;

// Why a download address that is not HTTPS is refused, by the check and by the download.
inline constexpr const char* insecure_download_text = "The download address must use a secure protocol like `https`.";

// Where one target's installer lies and its detached signature.
struct ReleaseDownload {
  std::string url;
  std::string signature;
};

// The update server's manifest of one release.
struct Manifest {
  Version version;
  std::optional<std::string> notes;
  std::optional<ReleaseDate> pub_date;
  // Present when the manifest names its targets; the top-level download is then not used.
  std::optional<std::map<std::string, ReleaseDownload>> platforms;
  std::optional<ReleaseDownload> download;
};

// A newer release found by a check, kept until its download.
struct AvailableUpdate {
  std::string version;
  std::optional<std::string> date;
  std::optional<std::string> body;
  std::string target;
  ReleaseDownload download;
};

// Reads the manifest object; fails with the reader's text for anything that does not fit.
Expected<Manifest> read_manifest(const nlohmann::json& body);

// The update the manifest offers over `current`: nothing when its version is not strictly greater,
// else the download for `target` (exact name) or the top-level one when it names no targets, which
// must be an HTTPS address.
Expected<std::optional<AvailableUpdate>> find_update(const Manifest& manifest, const Version& current,
                                                     const std::string& target);

// The answer of `check_for_update`: {version, date, body, available, installable}; `installable`
// is false where the program cannot replace itself, and with no update.
nlohmann::ordered_json update_check_result(const std::optional<AvailableUpdate>& update, bool installable = false);

}  // namespace tv
