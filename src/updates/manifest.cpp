/*
 * Reads a release manifest from JSON, decides whether it offers something newer than the running
 * version, and shapes the answer for the page. read_manifest checks types, required members and
 * addresses, and on success fills either the platform map or the single download, not both.
 * find_update relies on that: it takes one of the two without checking again that a download
 * exists or that its address parses. update_check_result then turns the found update, or its
 * absence, into one fixed set of keys.
 */
#include "updates/manifest.h"

#include "bridge/command_args.h"
#include "support/url.h"

namespace tv {

namespace {

using Reading = Expected<Manifest>;

// A member that must be a text when present.
Expected<std::optional<std::string>> optional_text(const nlohmann::json& object, const char* key) {
  // There are three outcomes: a failure for a wrong type, an empty optional for a missing or null
  // member, and the text. Callers decide whether absence is an error.
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string())
    return Expected<std::optional<std::string>>::failure("invalid type: " + describe_json_value(*found) +
                                                         ", expected a string for `" + key + "`");
  return std::optional<std::string>(found->get<std::string>());
}

Expected<std::string> download_url(const std::string& text) {
  // Only the form is tested here. An address with another scheme than https still reads well and
  // is refused later, by find_update.
  if (!parse_absolute_url(text)) return Expected<std::string>::failure("invalid value for `url`: " + text);
  return text;
}

Expected<ReleaseDownload> read_download(const nlohmann::json& entry) {
  // Both members are required, and an empty string counts as present; for the address it is then
  // up to the URL check.
  if (!entry.is_object())
    return Expected<ReleaseDownload>::failure("invalid type: " + describe_json_value(entry) +
                                              ", expected a platform object with `url` and `signature`");
  auto url = optional_text(entry, "url");
  if (!url) return Expected<ReleaseDownload>::failure(url.error());
  if (!url.value()) return Expected<ReleaseDownload>::failure("missing field `url`");
  auto signature = optional_text(entry, "signature");
  if (!signature) return Expected<ReleaseDownload>::failure(signature.error());
  if (!signature.value()) return Expected<ReleaseDownload>::failure("missing field `signature`");
  auto checked = download_url(*url.value());
  if (!checked) return Expected<ReleaseDownload>::failure(checked.error());
  return ReleaseDownload{*url.value(), *signature.value()};
}

// The notes cut to `max_notes_size` bytes, before a UTF-8 continuation byte's character.
std::string bounded_notes(const std::string& notes) {
  if (notes.size() <= max_notes_size) return notes;
  // The index is valid because the text is longer than the limit. If a three-byte character starts
  // at byte 65535, byte 65536 is a continuation byte, the loop steps back once and 65535 bytes are
  // kept. If byte 65536 starts a character, the cut stays there.
  std::size_t end = max_notes_size;
  while (end > 0 && (static_cast<unsigned char>(notes[end]) & 0xC0) == 0x80) --end;
  return notes.substr(0, end);
}

}  // namespace

Expected<Manifest> read_manifest(const nlohmann::json& body) {
  if (!body.is_object())
    return Reading::failure("invalid type: " + describe_json_value(body) + ", expected a release object");
  Manifest manifest;

  auto version = optional_text(body, "version");
  if (!version) return Reading::failure(version.error());
  if (!version.value()) {
    // The name stands in when the version is missing or null. A version of the wrong type has
    // already failed above.
    version = optional_text(body, "name");
    if (!version) return Reading::failure(version.error());
  }
  if (!version.value()) return Reading::failure("missing field `version`");
  // The size is in bytes, and it is checked first so that parse_version gets only text of bounded
  // length.
  if (version.value()->size() > max_version_length)
    return Reading::failure("the version is longer than " + std::to_string(max_version_length) + " characters");
  auto parsed = parse_version(*version.value());
  if (!parsed) return Reading::failure(parsed.error());
  manifest.version = std::move(parsed.value());

  auto notes = optional_text(body, "notes");
  if (!notes) return Reading::failure(notes.error());
  manifest.notes = notes.value();

  auto pub_date = optional_text(body, "pub_date");
  if (!pub_date) return Reading::failure(pub_date.error());
  if (pub_date.value()) {
    auto date = parse_release_date(*pub_date.value());
    // A missing date is accepted, but a malformed one fails the whole manifest.
    if (!date) return Reading::failure("invalid value for `pub_date`: " + date.error());
    manifest.pub_date = date.value();
  }

  // Null counts as absent and leads to the top-level download. An empty object counts as present,
  // so find_update will then report its target as not found.
  if (const auto platforms = body.find("platforms"); platforms != body.end() && !platforms->is_null()) {
    if (!platforms->is_object())
      return Reading::failure("invalid type: " + describe_json_value(*platforms) + ", expected a map of platforms");
    std::map<std::string, ReleaseDownload> entries;
    for (const auto& [name, entry] : platforms->items()) {
      auto download = read_download(entry);
      // One bad entry fails the manifest, even when it belongs to another target than ours.
      if (!download) return Reading::failure(download.error());
      entries.emplace(name, std::move(download.value()));
    }
    manifest.platforms = std::move(entries);
    // Returning here leaves the top-level download unset and its members unchecked.
    return manifest;
  }

  auto url = optional_text(body, "url");
  if (!url) return Reading::failure(url.error());
  if (!url.value()) return Reading::failure("the `url` field was not set on the updater response");
  auto signature = optional_text(body, "signature");
  if (!signature) return Reading::failure(signature.error());
  if (!signature.value()) return Reading::failure("the `signature` field was not set on the updater response");
  auto checked = download_url(*url.value());
  if (!checked) return Reading::failure(checked.error());
  manifest.download = ReleaseDownload{*url.value(), *signature.value()};
  return manifest;
}

Expected<std::optional<AvailableUpdate>> find_update(const Manifest& manifest, const Version& current,
                                                     const std::string& target) {
  using Found = Expected<std::optional<AvailableUpdate>>;
  // This comes before the target is looked up, so a program that is up to date gets no error from
  // a manifest that lacks its platform.
  if (compare_versions(manifest.version, current) <= 0) return std::optional<AvailableUpdate>();
  ReleaseDownload download;
  if (manifest.platforms) {
    const auto entry = manifest.platforms->find(target);
    if (entry == manifest.platforms->end())
      return Found::failure("the platform `" + target + "` was not found on the response `platforms` object");
    download = entry->second;
  } else {
    // read_manifest sets this whenever there is no platform map; a Manifest built in another way
    // must do the same.
    download = *manifest.download;
  }
  // The parse result is used unchecked because read_manifest refuses addresses that do not parse.
  if (parse_absolute_url(download.url)->scheme != "https") return Found::failure(insecure_download_text);
  // The notes are cut only here; the manifest keeps them whole.
  AvailableUpdate update{
      .version = version_text(manifest.version),
      .date = manifest.pub_date ? std::optional(release_date_text(*manifest.pub_date)) : std::nullopt,
      .body = manifest.notes ? std::optional(bounded_notes(*manifest.notes)) : std::nullopt,
      .target = target,
      .download = std::move(download),
  };
  return std::optional(std::move(update));
}

nlohmann::ordered_json update_check_result(const std::optional<AvailableUpdate>& update, bool installable) {
  // Absent texts become null, so the keys are there in each answer.
  const auto or_null = [](const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
  };
  // Without an update the version is an empty text, not null, and the caller's installable value
  // is ignored.
  if (!update)
    return {{"version", ""}, {"date", nullptr}, {"body", nullptr}, {"available", false}, {"installable", false}};
  return {{"version", update->version},
          {"date", or_null(update->date)},
          {"body", or_null(update->body)},
          {"available", true},
          {"installable", installable}};
}

}  // namespace tv
