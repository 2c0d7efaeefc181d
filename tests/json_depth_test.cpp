/*
 * Checks the limit on JSON nesting, first on the counting function itself and then at two places
 * that read JSON: opening a settings file and checking for updates. The two later tests wrap
 * 100000 nested arrays in an otherwise valid object, so what is refused there is the depth and not
 * the syntax. Both expect the same reason to come through, with the limit of 512 levels written
 * out.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "settings/settings_store.h"
#include "support/json_depth.h"
#include "test_files.h"
#include "updates/updater.h"

namespace tv {
namespace {

// An array nested `depth` levels deep: "[[[...]]]".
std::string nested(std::size_t depth) {
  // nested(3) gives "[[[]]]": the innermost array is empty and still counts as a level.
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonDepth, CountsArraysAndObjectsOutsideStrings) {
  // The two escape rows differ by one character. In `["\"[[[[[[", 1]` the string stays open over
  // the brackets, so the depth is 1; in `["\\", [[[[[]]]]]]` it has already closed, so the depth
  // reaches 6.
  const struct {
    const char* name;
    std::string text;
    bool within;
  } cases[] = {
      {"flat", R"({"a": 1, "b": [true, null]})", true},
      {"at the limit", nested(4), true},
      {"one past it", nested(5), false},
      {"objects and arrays mixed", R"({"a": [{"b": [1]}]})", true},
      {"objects and arrays past it", R"({"a": [{"b": [{}]}]})", false},
      {"brackets inside a string", R"(["[[[[[[{{{{{{"])", true},
      {"an escaped quote keeps the string open", R"(["\"[[[[[[", 1])", true},
      {"an escaped backslash ends before the quote", R"(["\\", [[[[[]]]]]])", false},
      {"siblings do not add up", "[[[[]]],[[[]]],[[[]]]]", true},
      {"not JSON is left to the parser", "]]]][", true},
      {"a hundred thousand levels", nested(100000), false},
  };
  for (const auto& c : cases) {
    const Status depth = check_json_depth(c.text, 4);
    EXPECT_EQ(depth.ok(), c.within) << c.name;
    if (!depth.ok()) {
      EXPECT_EQ(depth.error(), "it is nested deeper than 4 levels") << c.name;
    }
  }
  // The limit itself is still allowed; only one level more is refused.
  EXPECT_TRUE(check_json_depth(nested(json_depth_limit)).ok());
  EXPECT_FALSE(check_json_depth(nested(json_depth_limit + 1)).ok());
}

// Read as it stood, such a file ended every start on the stack's limit.
TEST(JsonDepth, ASettingsFileNestedTooDeepIsMovedAsideAndTheDefaultsHold) {
  TempFolder folder;
  const std::string text = R"({"lastPrinter": {"value": "A"}, "other": )" + nested(100000) + "}";
  write_file(folder.path() / "configuration.json", text);
  // Must stand before the store is opened, since it gathers only what is logged after it is
  // installed.
  LogCapture log(target::settings_store);
  SettingsService service(folder.path(), SaveScheduling{});
  auto store = service.open("configuration.json", false);
  ASSERT_TRUE(store.ok()) << store.error();
  // "lastPrinter" stands before the deep part, yet it is not taken over: a refused file
  // contributes nothing.
  EXPECT_EQ(store.value()->get("lastPrinter"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "configuration.json"));
  EXPECT_EQ(read_file(folder.path() / "configuration.json.broken"), text);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("(it is nested deeper than 512 levels)"), std::string::npos) << log.lines()[0];
}

// A manifest server that answers one body.
class OneManifest : public UpdateNetwork {
 public:
  explicit OneManifest(std::string body) : body_(std::move(body)) {}
  // Gives the same body with status 200 whatever address is asked for.
  Expected<Reply> fetch_manifest(const std::string&, std::size_t) override { return Reply{200, body_}; }
  Status download(const std::string&, const DownloadCallbacks&) override { return Status::failure("not served"); }

 private:
  std::string body_;
};

TEST(JsonDepth, AManifestNestedTooDeepFailsTheCheckWithItsReason) {
  TempFolder folder;
  SettingsService settings(folder.path(), SaveScheduling{});
  AppHandle app;
  app.settings = &settings;
  // 9.9.9 is above the current 0.1.39, so the failure cannot come from there being nothing newer.
  OneManifest network(R"({"version": "9.9.9", "notes": )" + nested(100000) + "}");
  const Updater updater{.host = update_host(app),
                        .base_address = "https://updates.example",
                        .public_key = "",
                        .current_version = "0.1.39",
                        .program = folder.path() / "tavelin",
                        .network = network,
                        .start_and_exit = [](const InstallerLaunch&, const std::function<void()>&) {
                          return Status::failure("not started");
                        }};
  const Answer answer = check_for_update(updater, std::string("linux-x86_64"));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(),
            "Error checking for updates: error decoding response body: it is nested deeper than 512 levels");
}

}  // namespace
}  // namespace tv
