#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <cctype>
#include <filesystem>

#include "build_config.h"
#include "error_reporting/consent.h"
#include "error_reporting/dsn.h"
#include "error_reporting/envelope.h"
#include "error_reporting/event.h"
#include "error_reporting/personal_data.h"
#include "error_reporting/reporter.h"
#include "logging/panic.h"
#include "settings/settings_store.h"
#include "test_files.h"

namespace tv {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ElementsAre;
using testing::HasSubstr;

ReadConsentSetting stored_consent(std::optional<json> value) {
  return [value] { return Expected<std::optional<json>>(value); };
}

struct ConsentCase {
  std::string name;
  std::optional<json> stored;
  bool consent;
};

void PrintTo(const ConsentCase& c, std::ostream* out) {
  *out << c.name;
}

// The interface's tests read the same table, so the host, the page and the switch cannot drift.
std::vector<ConsentCase> consent_cases() {
  std::vector<ConsentCase> cases;
  for (const auto& entry : json::parse(read_file(fs::path(TAVELIN_TEST_FIXTURES) / "consent-cases.json")))
    cases.push_back({entry.at("case"), entry.contains("stored") ? std::optional(entry["stored"]) : std::nullopt,
                     entry.at("consent")});
  return cases;
}

class ConsentFilter : public testing::TestWithParam<ConsentCase> {};

TEST_P(ConsentFilter, SendsTheEventUnchangedOnlyForAStoredWrappedTrue) {
  const auto& c = GetParam();
  LogCapture log(target::sentry);
  const json event{{"event_id", "e1"}, {"level", "fatal"}};
  const auto passed = filter_by_consent(event, stored_consent(c.stored));
  EXPECT_EQ(passed.has_value(), c.consent);
  if (passed) {
    EXPECT_EQ(*passed, event);
  }
  EXPECT_THAT(log.lines(), ElementsAre("DEBUG 🔍 SENTRY - Checking user preferences for event sending",
                                       c.consent ? "DEBUG ✅ SENTRY - User has consented: sending event"
                                                 : "DEBUG 🔒 SENTRY - User has not consented: ignoring event"));
}

INSTANTIATE_TEST_SUITE_P(Table, ConsentFilter, testing::ValuesIn(consent_cases()), [](const auto& info) {
  std::string name = std::to_string(info.index) + "_";
  for (const char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

TEST(ConsentFilter, AStoreThatCannotBeOpenedDropsTheEventWithAWarning) {
  LogCapture log(target::sentry);
  const auto passed = filter_by_consent(json{{"event_id", "e1"}},
                                        [] { return Expected<std::optional<json>>::failure("the disk is gone"); });
  EXPECT_FALSE(passed);
  EXPECT_THAT(
      log.lines(),
      ElementsAre("DEBUG 🔍 SENTRY - Checking user preferences for event sending",
                  "WARN ⚠️ SENTRY - Error checking preferences: Impossible d'accéder au store: the disk is gone",
                  "DEBUG 🔒 SENTRY - For safety, ignoring event"));
}

// Writes are not this test's concern: the wait never ends.
class IdleTimer : public SaveTimer {
 public:
  void restart(std::chrono::milliseconds, std::function<void()>) override {}
  void stop() override {}
};

class SettingsConsent : public testing::Test {
 protected:
  SettingsConsent() {
    std::string pattern = (fs::temp_directory_path() / "tavelin-consent-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
  }
  ~SettingsConsent() override { fs::remove_all(folder_); }
  SettingsService service() {
    return SettingsService(folder_, SaveScheduling{.make_timer = [] { return std::make_unique<IdleTimer>(); },
                                                   .run_on_worker = [](std::function<void()>) {}});
  }
  fs::path folder_;
};

TEST_F(SettingsConsent, AReadBeforeTheInterfaceLoadedTakesTheFileAndLeavesAutoSaveToTheInterface) {
  write_file(folder_ / "configuration.json", R"({"userAcceptedErrorReporting": {"value": true}})");
  auto settings = service();
  const auto read = settings_consent_reader(settings);
  const auto stored = read();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored.value(), json({{"value", true}}));
  auto store = settings.open("configuration.json", true);
  ASSERT_TRUE(store);
  EXPECT_TRUE(store.value()->auto_save());
  // A later read neither turns it off nor sees a stale value.
  store.value()->set("userAcceptedErrorReporting", json{{"value", false}});
  EXPECT_EQ(read().value(), json({{"value", false}}));
  EXPECT_TRUE(store.value()->auto_save());
}

TEST_F(SettingsConsent, AnAbsentFileIsNoConsent) {
  auto settings = service();
  const auto stored = settings_consent_reader(settings)();
  ASSERT_TRUE(stored);
  EXPECT_FALSE(is_consent(stored.value()));
}

struct DsnCase {
  const char* text;
  const char* url;  // null when the text must not parse
};

void PrintTo(const DsnCase& c, std::ostream* out) {
  *out << testing::PrintToString(std::string(c.text));
}

class DsnParsing : public testing::TestWithParam<DsnCase> {};

TEST_P(DsnParsing, GivesTheEnvelopeAddressOrAnError) {
  const auto& c = GetParam();
  const auto dsn = parse_dsn(c.text);
  if (!c.url) {
    EXPECT_FALSE(dsn) << c.text;
    if (!dsn) {
      EXPECT_THAT(dsn.error(), HasSubstr(c.text));
    }
    return;
  }
  ASSERT_TRUE(dsn) << dsn.error();
  EXPECT_EQ(envelope_url(dsn.value()), c.url);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DsnParsing,
    testing::Values(DsnCase{"https://0123456789abcdef0123456789abcdef@o1.ingest.example.io/42",
                            "https://o1.ingest.example.io/api/42/envelope/"},
                    DsnCase{"http://k@127.0.0.1:8080/7", "http://127.0.0.1:8080/api/7/envelope/"},
                    DsnCase{"https://k@example.io/relay/prefix/7/", "https://example.io/relay/prefix/api/7/envelope/"},
                    DsnCase{"https://k@[::1]:9000/3", "https://[::1]:9000/api/3/envelope/"}, DsnCase{"", nullptr},
                    DsnCase{"ftp://k@example.io/1", nullptr}, DsnCase{"https://example.io/1", nullptr},
                    DsnCase{"https://@example.io/1", nullptr}, DsnCase{"https://k@example.io", nullptr},
                    DsnCase{"https://k@example.io/", nullptr}, DsnCase{"https://k@example.io/abc", nullptr},
                    DsnCase{"https://k@:80/1", nullptr}, DsnCase{"https://k@example.io:http/1", nullptr},
                    DsnCase{"https://k@example.io/1?x=1", nullptr}, DsnCase{"https://example.io/a@b/1", nullptr}));

// Empty unless the build names the service: such a build reports nowhere.
TEST(Dsn, TheBuiltInEndpointsAreEmptyOrParse) {
  for (const std::string_view endpoint : {build::host_error_report_endpoint, build::ui_error_report_endpoint})
    EXPECT_TRUE(endpoint.empty() || parse_dsn(endpoint)) << endpoint;
}

TEST(Dsn, TheAuthHeaderNamesTheKeyAndTheClient) {
  EXPECT_EQ(auth_header(parse_dsn("https://pub@example.io/1").value(), "c/1"),
            "Sentry sentry_version=7, sentry_client=c/1, sentry_key=pub");
  EXPECT_EQ(auth_header(parse_dsn("https://pub:sec@example.io/1").value(), "c/1"),
            "Sentry sentry_version=7, sentry_client=c/1, sentry_key=pub, sentry_secret=sec");
}

struct ScrubCase {
  std::string text;
  std::string expected;
  std::string home = "/tmp/hx/ada/";
};

void PrintTo(const ScrubCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.text);
}

class PersonalData : public testing::TestWithParam<ScrubCase> {};

TEST_P(PersonalData, HidesTheHomeFolderAndDocumentPathsWhole) {
  EXPECT_EQ(without_personal_data(GetParam().text, GetParam().home), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Home, PersonalData,
                         testing::Values(ScrubCase{"/tmp/hx/ada/lib/x.so", "~/lib/x.so"},
                                         ScrubCase{"/tmp/hx/adam/lib/x.so", "/tmp/hx/adam/lib/x.so"},
                                         ScrubCase{"at /tmp/hx/ada", "at ~"},
                                         ScrubCase{"at /tmp/hx/adam", "at /tmp/hx/adam"},
                                         ScrubCase{"/tmp/hx/ada/My Lists/x.tvl", "<document>"},
                                         ScrubCase{"panic naming /tmp/hx/ada/Private Client Acme/secret plan.tvl now",
                                                   "panic naming <document> now"}));

// The interface's tests read the same table: both layers scrub alike. The host reads it as the user
// ada, whose home folder is /home/ada.
std::vector<ScrubCase> shared_scrub_cases() {
  std::vector<ScrubCase> cases;
  for (const auto& entry : json::parse(read_file(fs::path(TAVELIN_TEST_FIXTURES) / "personal-data-cases.json")))
    cases.push_back({entry.at("text"), entry.at("scrubbed"), "/home/ada/"});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Shared, PersonalData, testing::ValuesIn(shared_scrub_cases()));

// A panic's message may be one long line, and the thread that scrubs it may have a small stack.
TEST(PersonalData, ScrubsALongLineWhole) {
  const std::string words(200'000, 'w');
  EXPECT_EQ(without_personal_data(words + " /srv/" + words + " x/plan.tvl", ""), words + " <document>");
}

TEST(PersonalData, ReachesEveryTextOfTheEventKeysIncluded) {
  json event{{"message", "/home/zoe/a.tvl"},
             {"frames", {{{"package", "/home/zoe/bin/x"}}, {{"n", 3}}}},
             {"extra", {{"/tmp/hx/ada/Private Client Acme/secret plan.tvl", {{"/home/zoe/My Lists/b.tvl", true}}}}}};
  remove_personal_data(event, "/tmp/hx/ada");
  EXPECT_EQ(event, json({{"message", "<document>"},
                         {"frames", {{{"package", "~/bin/x"}}, {{"n", 3}}}},
                         {"extra", {{"<document>", {{"<document>", true}}}}}}));
}

const SystemContext fixed_system{.os_name = "Debian GNU/Linux",
                                 .os_version = "12",
                                 .os_pretty_name = "Debian GNU/Linux 12 (bookworm)",
                                 .kernel_version = "6.1.0",
                                 .arch = "x86_64",
                                 .cpu_description = "Some CPU",
                                 .processor_count = 8,
                                 .pid = 42,
                                 .executable = "/usr/bin/tavelin",
                                 .thread_id = 43,
                                 .thread_name = "tavelin"};

TEST(PanicEvent, IsAFatalNativeEventWithFramesOutermostFirstAndNoPersonalFields) {
  const PanicReport panic{
      "index out of range",
      {StackFrame{0x1010, "/usr/bin/tavelin", "tv::inner()", 0x1000, 0x400000}, StackFrame{0x2020, "", "", 0, 0}},
      std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'123))};
  const std::vector<LoadedImage> images{
      {"/usr/bin/tavelin", 0x400000, 0x5000, "0123456789abcdef0123456789abcdef01234567"},
      {"/lib/x.so", 0x7000, 16, ""}};
  const json event = build_panic_event("0123456789abcdef0123456789abcdef", panic, images, fixed_system);

  EXPECT_EQ(event["event_id"], "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(event["timestamp"], "2023-11-14T22:13:20.123Z");
  EXPECT_EQ(event["platform"], "native");
  EXPECT_EQ(event["level"], "fatal");
  EXPECT_EQ(event["environment"], "production");
  const json& exception = event["exception"]["values"][0];
  EXPECT_EQ(exception["type"], "panic");
  EXPECT_EQ(exception["value"], "index out of range");
  EXPECT_EQ(exception["mechanism"], json({{"type", "panic"}, {"handled", false}}));
  EXPECT_EQ(exception["stacktrace"]["frames"], json::array({{{"instruction_addr", "0x2020"}},
                                                            {{"instruction_addr", "0x1010"},
                                                             {"package", "/usr/bin/tavelin"},
                                                             {"function", "tv::inner()"},
                                                             {"symbol_addr", "0x1000"},
                                                             {"image_addr", "0x400000"}}}));
  EXPECT_EQ(event["debug_meta"]["images"],
            json::array({{{"type", "elf"},
                          {"code_file", "/usr/bin/tavelin"},
                          {"image_addr", "0x400000"},
                          {"image_size", 0x5000},
                          {"code_id", "0123456789abcdef0123456789abcdef01234567"},
                          {"debug_id", "67452301-ab89-efcd-0123-456789abcdef"}},
                         {{"type", "elf"}, {"code_file", "/lib/x.so"}, {"image_addr", "0x7000"}, {"image_size", 16}}}));
  EXPECT_EQ(event["contexts"]["os"], json({{"type", "os"},
                                           {"name", "Debian GNU/Linux"},
                                           {"version", "12"},
                                           {"raw_description", "Debian GNU/Linux 12 (bookworm)"},
                                           {"kernel_version", "6.1.0"}}));
  EXPECT_EQ(event["contexts"]["device"]["processor_count"], 8);
  EXPECT_EQ(event["contexts"]["process"]["pid"], 42);
  for (const char* absent : {"user", "server_name", "request", "release", "breadcrumbs", "sdk"})
    EXPECT_FALSE(event.contains(absent)) << absent;
}

TEST(PanicEvent, TheProcessGivesItsStackImagesAndContext) {
  const auto frames = capture_stack();
  ASSERT_FALSE(frames.empty());
  for (const auto& frame : frames) EXPECT_NE(frame.instruction_address, 0u);
  const auto images = loaded_images();
  const auto libc = std::find_if(images.begin(), images.end(), [](const LoadedImage& image) {
    return image.file.find("libc.so") != std::string::npos;
  });
  ASSERT_NE(libc, images.end());
  EXPECT_EQ(libc->build_id.size(), 40u);
  EXPECT_NE(libc->address, 0u);
  const auto system = system_context();
  EXPECT_FALSE(system.kernel_version.empty());
  EXPECT_GT(system.processor_count, 0u);
  EXPECT_THAT(system.executable, HasSubstr("tavelin_tests"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$"))
                  .match(QString::fromStdString(new_event_id()))
                  .hasMatch());
  EXPECT_NE(new_event_id(), new_event_id());
}

TEST(Envelope, HoldsTheHeaderTheItemHeaderWithTheByteLengthAndTheEvent) {
  const json event{{"event_id", "abc"}, {"message", "é"}};
  const auto dsn = parse_dsn("https://k@example.io/1").value();
  const std::string text =
      event_envelope(event, dsn, std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
  std::istringstream lines(text);
  std::string header, item, payload, rest;
  std::getline(lines, header);
  std::getline(lines, item);
  std::getline(lines, payload);
  EXPECT_FALSE(std::getline(lines, rest));
  EXPECT_TRUE(text.ends_with("\n"));
  EXPECT_EQ(json::parse(header),
            json({{"event_id", "abc"}, {"dsn", "https://k@example.io/1"}, {"sent_at", "2023-11-14T22:13:20.000Z"}}));
  EXPECT_EQ(json::parse(item),
            json({{"type", "event"}, {"content_type", "application/json"}, {"length", payload.size()}}));
  EXPECT_EQ(json::parse(payload), event);
}

class RecordingSender : public EnvelopeSender {
 public:
  void send(const EnvelopeRequest& request, std::chrono::milliseconds) override { sent.push_back(request); }
  std::vector<EnvelopeRequest> sent;
};

TEST(ErrorReporter, SendsOneEnvelopeWithoutPersonalDataOnlyWhenTheHookLetsTheEventThrough) {
  for (const bool consent : {true, false}) {
    auto sender = std::make_shared<RecordingSender>();
    const ErrorReporter reporter(
        parse_dsn("http://0123456789abcdef0123456789abcdef@127.0.0.1:5/9").value(),
        [&](json event) {
          return filter_by_consent(std::move(event), stored_consent(json{{"value", consent}}));
        },
        sender, "/tmp/hx/ada");
    reporter.report_panic("cannot read /tmp/hx/ada/plans/house.tvl",
                          {StackFrame{0x10, "/tmp/hx/ada/bin/tavelin", "", 0, 0}});
    if (!consent) {
      EXPECT_TRUE(sender->sent.empty());
      continue;
    }
    ASSERT_EQ(sender->sent.size(), 1u);
    const auto& request = sender->sent[0];
    EXPECT_EQ(request.url, "http://127.0.0.1:5/api/9/envelope/");
    EXPECT_THAT(request.auth_header, HasSubstr("sentry_key=0123456789abcdef0123456789abcdef"));
    EXPECT_THAT(request.body, testing::Not(HasSubstr("/tmp/hx/ada")));
    const json event = json::parse(request.body.substr(request.body.rfind('\n', request.body.size() - 2) + 1));
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_EQ(event["exception"]["values"][0]["value"], "cannot read <document>");
    EXPECT_EQ(event["exception"]["values"][0]["stacktrace"]["frames"][0]["package"], "~/bin/tavelin");
  }
}

TEST(ErrorReporter, AsksNothingOnceTheSendingThreadHasEnded) {
  auto sender = std::make_shared<RecordingSender>();
  bool asked = false;
  const ErrorReporter reporter(
      parse_dsn("https://k@example.io/1").value(),
      [&](json event) {
        asked = true;
        return event;
      },
      sender, "");
  sender.reset();
  reporter.report_panic("late", {});
  EXPECT_FALSE(asked);
}

void print_reported(const std::string& message) {
  const std::string line = "reported: " + message + "\n";
  [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

TEST(PanicDeathTest, IsReportedThenEndsTheProcessWith101) {
  EXPECT_EXIT(
      {
        set_panic_reporter(&print_reported);
        panic("boom");
      },
      testing::ExitedWithCode(panic_exit_code), "boom\nreported: boom");
}

}  // namespace
}  // namespace tv
