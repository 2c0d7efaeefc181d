/*
 * Exercises the update check without a network: picking the channel's address from the settings
 * file, filling in and checking addresses, ordering versions, reading release dates and turning a
 * manifest into the JSON for the page. The manifest tests share offered(), which parses a text,
 * reads it as a manifest and compares it with version 0.1.39. Its result is a failure, an empty
 * optional for no update, or the update itself, so tests look at both layers before they
 * dereference. Log lines, errors and JSON are mostly compared as exact text, so a change of
 * wording shows up here.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "settings/settings_store.h"
#include "test_files.h"
#include "updates/download.h"
#include "updates/manifest.h"
#include "updates/release_date.h"
#include "updates/update_endpoint.h"
#include "updates/version.h"

namespace tv {
namespace {

using Lines = std::vector<std::string>;

const UpdateEndpoints endpoints = endpoints_under("https://updates.example");

struct ChannelRow {
  const char* name;
  // The file's text, or null for no file.
  const char* file;
  const char* address;
  Lines lines;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside the row
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const ChannelRow& c, std::ostream* out) {
  *out << c.name;
}

class Channel : public testing::TestWithParam<ChannelRow> {};

// Writes the row's settings file, if it has one, and then compares the chosen address and the
// complete list of updater log lines. An extra, missing or reordered line fails the row.
TEST_P(Channel, ComesFromTheSettingsFileWithItsLogLines) {
  const auto& row = GetParam();
  TempFolder folder;
  // The file has to exist before the settings service is constructed on its folder; a null `file`
  // leaves the folder empty.
  if (row.file) write_file(folder.path() / "configuration.json", row.file);
  SettingsService settings(folder.path(), SaveScheduling{});
  // Installed just ahead of the call under test, so the captured lines are those of the selection
  // and not of the set-up above.
  LogCapture log(updater_log_target);
  auto address = select_update_endpoint(settings, endpoints);
  ASSERT_TRUE(address) << address.error();
  EXPECT_EQ(address.value(), row.address);
  EXPECT_EQ(log.lines(), row.lines);
}

const std::string checking = "DEBUG 🔍 UPDATER - Checking store for updateChannel...";
// The channel is printed as it was read, not as it was resolved: for "Beta" the line holds the
// stable address together with `channel: Beta`.
std::string using_line(const std::string& address, const std::string& channel) {
  return "INFO 🌐 UPDATER - Using endpoint: " + address + " (channel: " + channel + ", platform: linux, macOS: false)";
}
// The rows keep `c_str()` pointers into these two strings, so they have to be constants that live
// as long as the tests.
const std::string stable = "https://updates.example/linux-x86_64.json";
const std::string beta = "https://updates.example/beta.linux-x86_64.json";

// Two kinds of fallback to stable are kept apart. A string that is not a known channel, such as
// "Beta" or " beta", is matched without trimming or folding case and earns a WARN line; a value of
// the wrong type, such as `1` or `true`, falls back with DEBUG lines only. Text that is not JSON
// gives the same lines as a missing file. The last argument makes each row's name part of the
// test's name, so names must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Rows, Channel,
    testing::Values(
        ChannelRow{"NoFile",
                   nullptr,
                   stable.c_str(),
                   {checking, "DEBUG 🔍 UPDATER - Raw store value: None",
                    "DEBUG 🔍 UPDATER - No updateChannel found in store, using default: stable",
                    "DEBUG 🔍 UPDATER - Final channel: 'stable'", using_line(stable, "stable")}},
        ChannelRow{"NotJson",
                   "{not json",
                   stable.c_str(),
                   {checking, "DEBUG 🔍 UPDATER - Raw store value: None",
                    "DEBUG 🔍 UPDATER - No updateChannel found in store, using default: stable",
                    "DEBUG 🔍 UPDATER - Final channel: 'stable'", using_line(stable, "stable")}},
        ChannelRow{"BareBeta",
                   R"({"updateChannel": "beta"})",
                   beta.c_str(),
                   {checking, "DEBUG 🔍 UPDATER - Raw store value: Some(\"beta\")",
                    "DEBUG 🔍 UPDATER - Converting value to string: \"beta\"",
                    "DEBUG 🔍 UPDATER - Found direct string value: 'beta'", "DEBUG 🔍 UPDATER - Final channel: 'beta'",
                    using_line(beta, "beta")}},
        ChannelRow{"WrappedBeta",
                   R"({"updateChannel": {"value": "beta"}})",
                   beta.c_str(),
                   {checking, "DEBUG 🔍 UPDATER - Raw store value: Some({\"value\":\"beta\"})",
                    "DEBUG 🔍 UPDATER - Converting value to string: {\"value\":\"beta\"}",
                    "DEBUG 🔍 UPDATER - Found object, looking for 'value' field",
                    "DEBUG 🔍 UPDATER - Found string in 'value' field: 'beta'",
                    "DEBUG 🔍 UPDATER - Final channel: 'beta'", using_line(beta, "beta")}},
        ChannelRow{
            "CapitalBetaWarns",
            R"({"updateChannel": {"value": "Beta"}})",
            stable.c_str(),
            {checking, "DEBUG 🔍 UPDATER - Raw store value: Some({\"value\":\"Beta\"})",
             "DEBUG 🔍 UPDATER - Converting value to string: {\"value\":\"Beta\"}",
             "DEBUG 🔍 UPDATER - Found object, looking for 'value' field",
             "DEBUG 🔍 UPDATER - Found string in 'value' field: 'Beta'", "DEBUG 🔍 UPDATER - Final channel: 'Beta'",
             "WARN ⚠️ UPDATER - Unknown channel 'Beta', defaulting to stable/linux", using_line(stable, "Beta")}},
        ChannelRow{
            "LeadingBlankWarns",
            R"({"updateChannel": " beta"})",
            stable.c_str(),
            {checking, "DEBUG 🔍 UPDATER - Raw store value: Some(\" beta\")",
             "DEBUG 🔍 UPDATER - Converting value to string: \" beta\"",
             "DEBUG 🔍 UPDATER - Found direct string value: ' beta'", "DEBUG 🔍 UPDATER - Final channel: ' beta'",
             "WARN ⚠️ UPDATER - Unknown channel ' beta', defaulting to stable/linux", using_line(stable, " beta")}},
        ChannelRow{"NumberValueQuietlyStable",
                   R"({"updateChannel": {"value": 1}})",
                   stable.c_str(),
                   {checking, "DEBUG 🔍 UPDATER - Raw store value: Some({\"value\":1})",
                    "DEBUG 🔍 UPDATER - Converting value to string: {\"value\":1}",
                    "DEBUG 🔍 UPDATER - Found object, looking for 'value' field",
                    "DEBUG 🔍 UPDATER - No valid 'value' field found in object, using default: stable",
                    "DEBUG 🔍 UPDATER - Final channel: 'stable'", using_line(stable, "stable")}},
        ChannelRow{"BooleanQuietlyStable",
                   R"({"updateChannel": true})",
                   stable.c_str(),
                   {checking, "DEBUG 🔍 UPDATER - Raw store value: Some(true)",
                    "DEBUG 🔍 UPDATER - Converting value to string: true",
                    "DEBUG 🔍 UPDATER - Value is neither string nor object, using default: stable",
                    "DEBUG 🔍 UPDATER - Final channel: 'stable'", using_line(stable, "stable")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateAddress, MustBeAnAbsoluteHttpsUrl) {
  EXPECT_TRUE(checked_endpoint("https://updates.example/linux-x86_64.json"));
  EXPECT_EQ(checked_endpoint("http://updates.example/linux-x86_64.json").error(),
            "Error setting endpoints: The configured updater endpoint must use a secure protocol like `https`.");
  // Only the start of the message is fixed here, which leaves the detail after it free to change.
  EXPECT_TRUE(checked_endpoint("updates.example/x.json").error().starts_with("Invalid update URL: "));
}

// `%7B%7B` is `{{` in percent-encoded form, and both spellings are replaced. The plus in
// `0.2.0+b1` comes out as `%2B`. Without an explicit target `{{target}}` becomes `linux`; with one
// it becomes that text, here `linux-x86_64`.
TEST(UpdateAddress, FillsPlaceholdersAlsoPercentEncoded) {
  EXPECT_EQ(fill_placeholders("https://u/{{target}}/{{arch}}/%7B%7Bcurrent_version%7D%7D", "0.2.0+b1", std::nullopt),
            "https://u/linux/x86_64/0.2.0%2Bb1");
  EXPECT_EQ(fill_placeholders("https://u/{{target}}.json", "0.1.39", "linux-x86_64"), "https://u/linux-x86_64.json");
}

// Parses a version that the test takes for granted. A text that does not parse marks the test as
// failed and yields a default Version, so the caller can run on without touching a missing value.
Version version(const char* text) {
  auto parsed = parse_version(text);
  EXPECT_TRUE(parsed) << text << ": " << parsed.error();
  return parsed ? parsed.value() : Version{};
}

struct PrecedenceRow {
  const char* manifest;
  // Sign of the comparison with 0.1.39.
  int order;
  // The text after parsing: leading `v` letters are gone, while the pre-release and build parts
  // stay.
  const char* canonical;
};

void PrintTo(const PrecedenceRow& c, std::ostream* out) {
  *out << testing::PrintToString(std::string(c.manifest));
}

class Precedence : public testing::TestWithParam<PrecedenceRow> {};

TEST_P(Precedence, AgainstTheRunningVersion) {
  const auto& row = GetParam();
  const Version manifest = version(row.manifest);
  const int order = compare_versions(manifest, version("0.1.39"));
  // Reduces the comparison to its sign, as its size carries no meaning: a result of 5 gives 1 - 0
  // = 1, and -3 gives 0 - 1 = -1.
  EXPECT_EQ((order > 0) - (order < 0), row.order);
  EXPECT_EQ(version_text(manifest), row.canonical);
}

// Only a positive sign means something newer. `0.1.39-beta.1` ranks below the release it precedes,
// and `0.1.39+build.7` ties with 0.1.39 because build metadata does not count, yet its canonical
// text keeps the metadata.
INSTANTIATE_TEST_SUITE_P(Rows, Precedence,
                         testing::Values(PrecedenceRow{"0.1.39", 0, "0.1.39"}, PrecedenceRow{"0.1.38", -1, "0.1.38"},
                                         PrecedenceRow{"0.1.39-beta.1", -1, "0.1.39-beta.1"},
                                         PrecedenceRow{"0.1.40", 1, "0.1.40"}, PrecedenceRow{"v0.1.40", 1, "0.1.40"},
                                         PrecedenceRow{"vv0.1.40", 1, "0.1.40"},
                                         PrecedenceRow{"0.2.0-rc.1", 1, "0.2.0-rc.1"},
                                         PrecedenceRow{"0.1.39+build.7", 0, "0.1.39+build.7"},
                                         PrecedenceRow{"0.1.40+build.1", 1, "0.1.40+build.1"}));

// This plain suite can share its name with the fixture above because the parameterised one is
// registered as `Rows/Precedence`.
TEST(Precedence, FollowsSemVerForPreReleasesAndIgnoresBuildMetadata) {
  const char* ascending[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                             "1.0.1",        "1.10.0"};
  // Compares neighbours, so the list must stay in ascending order. The pair `beta.2` and `beta.11`
  // catches a comparison of numbers as text, and `1.0.1` before `1.10.0` does so for the main
  // fields.
  for (std::size_t i = 1; i < std::size(ascending); ++i)
    EXPECT_LT(compare_versions(version(ascending[i - 1]), version(ascending[i])), 0)
        << ascending[i - 1] << " < " << ascending[i];
  for (const char* same : {"1.0.0+build.1", "1.0.0+build.2", "1.0.0+0"})
    EXPECT_EQ(compare_versions(version("1.0.0"), version(same)), 0) << same;
  EXPECT_EQ(compare_versions(version("1.0.0-rc.1+a"), version("1.0.0-rc.1+b")), 0);
}

// Besides missing or surplus fields, this covers leading zeros (`01.2.3`, `1.2.3-01`) and empty
// parts: nothing after the `v`, the `-` or the `+`, or between two dots.
TEST(Precedence, RefusesWhatIsNotAVersion) {
  for (const char* text : {"", "v", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "a.b.c", "1.2.3-a..b"})
    EXPECT_FALSE(parse_version(text)) << text;
}

struct DateRow {
  const char* pub_date;
  const char* text;
};

void PrintTo(const DateRow& c, std::ostream* out) {
  *out << testing::PrintToString(std::string(c.pub_date));
}

class DateText : public testing::TestWithParam<DateRow> {};

// The time is shown as written and not moved to UTC: 14:05:07 at +02:00 stays 14:05:07. The hour
// loses its leading zero, the fraction loses trailing zeros but keeps at least one digit (`.250`
// becomes `.25`, none becomes `.0`), and the offset gains seconds.
TEST_P(DateText, KeepsTheWrittenOffsetAndFraction) {
  auto date = parse_release_date(GetParam().pub_date);
  ASSERT_TRUE(date) << date.error();
  EXPECT_EQ(release_date_text(date.value()), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Rows, DateText,
                         testing::Values(DateRow{"2025-06-01T09:30:00Z", "2025-06-01 9:30:00.0 +00:00:00"},
                                         DateRow{"2025-06-01T14:05:07.250+02:00", "2025-06-01 14:05:07.25 +02:00:00"},
                                         DateRow{"2025-06-01T00:00:59-05:30", "2025-06-01 0:00:59.0 -05:30:00"},
                                         DateRow{"2024-02-29T23:59:59.123456789Z",
                                                 "2024-02-29 23:59:59.123456789 +00:00:00"}));

// February 29 is refused for 2025 but accepted for the leap year 2024 in the rows above. The
// others lack a time or an offset, leave a field's range, or stray from the form, as with an
// offset without a colon or text after the `Z`.
TEST(DateText, RefusesWhatIsNotRfc3339) {
  for (const char* text :
       {"2025-06-01", "2025-06-01T09:30:00", "2025-13-01T09:30:00Z", "2025-02-29T09:30:00Z", "2025-06-01 09:30:00Z",
        "2025-06-01T24:00:00Z", "2025-06-01T09:30:00.Z", "2025-06-01T09:30:00+0200", "2025-06-01T09:30:00Zx"})
    EXPECT_FALSE(parse_release_date(text)) << text;
}

// A manifest read and compared with 0.1.39 for the target "linux-x86_64".
Expected<std::optional<AvailableUpdate>> offered(const std::string& text) {
  // `parse` throws on text that is not JSON, so tests pass well-formed JSON and leave the misfits
  // to read_manifest.
  auto manifest = read_manifest(nlohmann::json::parse(text));
  if (!manifest) return Expected<std::optional<AvailableUpdate>>::failure(manifest.error());
  return find_update(manifest.value(), version("0.1.39"), "linux-x86_64");
}

// Covers both manifest layouts: downloads by platform, and a single download at the top level. The
// second text also gives its version under `name` in place of `version`.
TEST(Manifest, ChoosesTheTargetsDownloadOrTheTopLevelOne) {
  auto update = offered(R"({"version": "v0.1.40", "notes": "Fixes", "pub_date": "2025-06-01T09:30:00Z",
      "platforms": {"linux-x86_64": {"url": "https://u/a.zip", "signature": "sig"},
                    "windows-x86_64": {"url": "https://u/w.zip", "signature": "w"}}})");
  // The first condition rules out an error, the second an empty optional; the dereferences below
  // rely on both.
  ASSERT_TRUE(update && update.value());
  EXPECT_EQ(update.value()->download.url, "https://u/a.zip");
  // The page reads the members in this order, so the text is compared as it is written.
  EXPECT_EQ(update_check_result(*update.value(), true).dump(),
            R"({"version":"0.1.40","date":"2025-06-01 9:30:00.0 +00:00:00","body":"Fixes","available":true,)"
            R"("installable":true})");

  auto top = offered(R"({"name": "0.2.0-rc.1", "url": "https://u/t.zip", "signature": "t"})");
  ASSERT_TRUE(top && top.value());
  EXPECT_EQ(top.value()->download.url, "https://u/t.zip");
  // Without its second argument the result says `installable` is false, and a missing date or body
  // is written as null instead of being left out.
  EXPECT_EQ(update_check_result(*top.value()).dump(),
            R"({"version":"0.2.0-rc.1","date":null,"body":null,"available":true,"installable":false})");
  EXPECT_EQ(update_check_result(std::nullopt).dump(),
            R"({"version":"","date":null,"body":null,"available":false,"installable":false})");
}

// Compared as dumped text because a comparison of JSON values could miss the order of members. An
// unknown length stays present as null, while the finished event has no `data` member.
TEST(DownloadEvents, NameTheEventBeforeItsData) {
  EXPECT_EQ(download_started_event(12).dump(), R"({"event":"Started","data":{"content_length":12}})");
  EXPECT_EQ(download_started_event(std::nullopt).dump(), R"({"event":"Started","data":{"content_length":null}})");
  EXPECT_EQ(download_progress_event(5).dump(), R"({"event":"Progress","data":{"chunk_length":5}})");
  EXPECT_EQ(download_finished_event().dump(), R"({"event":"Finished"})");
}

// The version is compared before the download is looked at. An empty `platforms` object and an
// `http` address would be errors for a newer release, but here they give a successful empty
// result. Equal versions count as no update too.
TEST(Manifest, AnOlderReleaseIsNoUpdateWhateverItsTargets) {
  for (const char* text : {R"({"version": "0.1.39", "platforms": {}})",
                           R"({"version": "0.1.39+build.5", "url": "https://u/a", "signature": "s"})",
                           R"({"version": "0.1.38", "url": "http://u/a", "signature": "s"})"}) {
    auto update = offered(text);
    ASSERT_TRUE(update) << text << ": " << update.error();
    EXPECT_FALSE(update.value()) << text;
  }
}

TEST(Manifest, AVersionOfAtMostTwoHundredFiftySixCharactersIsOffered) {
  const auto with_version = [](const std::string& version) {
    return R"({"version": ")" + version + R"(", "url": "https://u/a", "signature": "s"})";
  };
  const struct {
    std::size_t length;
    std::string offered_or_error;
  } rows[] = {
      {max_version_length, "offered"},
      {max_version_length + 1, "the version is longer than 256 characters"},
  };
  for (const auto& row : rows) {
    // `0.1.40-` takes 7 characters, so the padding brings the text to exactly `row.length`: 249
    // letters for a length of 256. The result is a pre-release of 0.1.40 and still ranks above
    // 0.1.39.
    const std::string version = "0.1.40-" + std::string(row.length - 7, 'a');
    const auto update = offered(with_version(version));
    // Folds the three results into one text. "offered" also requires that the version came through
    // whole, so a silently shortened one fails.
    const std::string outcome = !update                                                ? update.error()
                                : update.value() && update.value()->version == version ? "offered"
                                                                                       : "not offered";
    EXPECT_EQ(outcome, row.offered_or_error) << row.length;
  }
}

TEST(Manifest, NotesReachThePageCutToTheirBoundAtACharacter) {
  // "é" is two bytes: the bound falls between them.
  const std::string notes = std::string(max_notes_size - 1, 'n') + "é" + "tail";
  auto update = offered(
      nlohmann::json{{"version", "0.1.40"}, {"notes", notes}, {"url", "https://u/a"}, {"signature", "s"}}.dump());
  ASSERT_TRUE(update && update.value());
  // One byte under the bound: the two-byte character that would straddle it is dropped whole,
  // along with the tail.
  EXPECT_EQ(update.value()->body, std::string(max_notes_size - 1, 'n'));
  // Notes within the bound keep their multi-byte character.
  auto short_notes = offered(R"({"version": "0.1.40", "notes": "é", "url": "https://u/a", "signature": "s"})");
  EXPECT_EQ(short_notes.value()->body, "é");
}

struct MisfitRow {
  const char* manifest;
  const char* error;
};

void PrintTo(const MisfitRow& c, std::ostream* out) {
  *out << testing::PrintToString(std::string(c.manifest));
}

class ManifestMisfit : public testing::TestWithParam<MisfitRow> {};

// The error must surface from offered(), whether reading the manifest or choosing the download
// raised it.
TEST_P(ManifestMisfit, FailsTheCheckWithItsText) {
  auto update = offered(GetParam().manifest);
  ASSERT_FALSE(update);
  EXPECT_EQ(update.error(), GetParam().error);
}

// Where a row is about the download, its version is 0.1.40, since an older one would end as no
// update before the fault is seen. Platform names are matched with their case, so `Linux-x86_64`
// does not serve `linux-x86_64`. An address that is not absolute gets a different message from one
// with a scheme other than `https`, such as `http` or `file`.
INSTANTIATE_TEST_SUITE_P(
    Rows, ManifestMisfit,
    testing::Values(
        MisfitRow{R"({"version": "0.1.40", "platforms": {"windows-x86_64": {"url": "https://u/w", "signature": "s"}}})",
                  "the platform `linux-x86_64` was not found on the response `platforms` object"},
        MisfitRow{R"({"version": "0.1.40", "platforms": {"Linux-x86_64": {"url": "https://u/w", "signature": "s"}}})",
                  "the platform `linux-x86_64` was not found on the response `platforms` object"},
        MisfitRow{R"({"version": "0.1.40", "signature": "s"})", "the `url` field was not set on the updater response"},
        MisfitRow{R"({"version": "0.1.40", "url": "https://u/a"})",
                  "the `signature` field was not set on the updater response"},
        MisfitRow{R"({"version": "0.1.40", "pub_date": "June", "url": "https://u/a", "signature": "s"})",
                  "invalid value for `pub_date`: the date is not year-month-day"},
        MisfitRow{R"({"url": "https://u/a", "signature": "s"})", "missing field `version`"},
        MisfitRow{R"({"version": "0.1", "url": "https://u/a", "signature": "s"})",
                  "unexpected end of input while parsing major.minor.patch version"},
        MisfitRow{R"({"version": "0.1.40", "url": "a.zip", "signature": "s"})", "invalid value for `url`: a.zip"},
        MisfitRow{R"({"version": "0.1.40", "url": "http://u/a", "signature": "s"})", insecure_download_text},
        MisfitRow{R"({"version": "0.1.40", "platforms": {"linux-x86_64": {"url": "file:///tmp/a", "signature": "s"}}})",
                  insecure_download_text}));

}  // namespace
}  // namespace tv
