/*
 * Checks that text whose save failed is kept as files in a recovery folder and is handed back once
 * by the next start. Most of the tests call keep_in_recovery_files and take_recovery_list directly
 * on a folder inside a TempFolder. The last one follows the whole path: a save command goes
 * through the router and fails, its text stays in the SaveTracker, and unsaved_texts hands that
 * text on to be written.
 */
#include "documents/recovery_files.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "app/context.h"
#include "bridge/command_router.h"
#include "documents/document_records.h"
#include "documents/document_versions.h"
#include "test_files.h"

namespace tv {
namespace {

namespace fs = std::filesystem;

// One fixed instant for all the calls, so files of separate runs cannot get different names from
// the time alone.
const auto noon = std::chrono::system_clock::from_time_t(1'800'000'000);

TEST(RecoveryFiles, EachUnsavedTextGetsAFileOfItsOwnThatTheNextStartNamesOnce) {
  TempFolder home;
  const fs::path folder = home.path() / "data" / "recovery";
  const auto first = keep_in_recovery_files({{"/lists/a.tvl", "[1]"}, {"/lists/b.tvl", "[2]"}}, folder, noon);
  // A second run that fails at the same second keeps its text beside them, under a name of its own.
  const auto second = keep_in_recovery_files({{"/lists/a.tvl", "[3]"}}, folder, noon);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 1u);
  std::vector<std::string> texts;
  for (const auto& kept : {first[0], first[1], second[0]}) {
    EXPECT_EQ(fs::path(kept.file).parent_path(), folder);
    // The name tells when, never which document: it shows in the log.
    EXPECT_EQ(fs::path(kept.file).filename().string().find("a.tvl"), std::string::npos);
    texts.push_back(read_file(kept.file));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"[1]", "[2]", "[3]"}));
  EXPECT_EQ((std::vector<std::string>{first[0].document, first[1].document, second[0].document}),
            (std::vector<std::string>{"/lists/a.tvl", "/lists/b.tvl", "/lists/a.tvl"}));

  // The list spans both runs in the order they were written. Taking it empties it, so the second
  // call finds nothing although the files still exist.
  EXPECT_EQ(take_recovery_list(folder), (std::vector<RecoveryFile>{first[0], first[1], second[0]}));
  EXPECT_EQ(take_recovery_list(folder), std::vector<RecoveryFile>{});
  // The files stay for the user.
  EXPECT_EQ(read_file(second[0].file), "[3]");
}

TEST(RecoveryFiles, NothingToKeepWritesNothing) {
  TempFolder home;
  const fs::path folder = home.path() / "recovery";
  EXPECT_TRUE(keep_in_recovery_files({}, folder, noon).empty());
  EXPECT_FALSE(fs::exists(folder));
}

TEST(RecoveryFiles, AFolderThatCannotBeMadeKeepsNothingAndSaysSo) {
  TempFolder home;
  // A plain file stands where a parent folder is needed, so making the folder fails whatever
  // rights the test runs with.
  write_file(home.path() / "not-a-folder", "");
  const fs::path folder = home.path() / "not-a-folder" / "recovery";
  LogCapture log("tavelin_lib::app");
  EXPECT_TRUE(keep_in_recovery_files({{"/lists/a.tvl", "[1]"}}, folder, noon).empty());
  EXPECT_TRUE(take_recovery_list(folder).empty());
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines().front().rfind("ERROR ❌ APP - Unsaved changes could not be kept", 0), 0u) << log.lines().front();
}

// QCoreApplication keeps referring to argc and argv after its constructor. The instance made below
// is not deleted, so these need static storage rather than a place on a test's stack.
int app_argc = 1;
char app_arg0[] = "tavelin_tests";
char* app_argv[] = {app_arg0, nullptr};

TEST(RecoveryFiles, TheTextOfASaveThatFailedIsWhatTheRecoveryFileHolds) {
  if (!QCoreApplication::instance()) new QCoreApplication(app_argc, app_argv);
  CommandRouter router(build_context()->permissions, CommandRouter::thread_pool_runner(),
                       CommandRouter::event_loop_post());
  SaveTracker saves;
  install_document_save(router, saves, std::make_shared<DocumentVersions>());
  TempFolder home;
  // The folder "gone" is not created, which is what makes both saves fail.
  const std::string document = (home.path() / "gone" / "plan.tvl").string();
  std::vector<std::string> failures;
  QEventLoop loop;
  const auto save = [&](nlohmann::json changed, bool reset) {
    router.handle(CommandRequest{"save_document_changes",
                                 {{"filePath", document}, {"reset", reset}, {"changed", changed}, {"write", true}}},
                  [&](const Answer& answer) {
                    if (!answer.ok()) failures.push_back(answer.error());
                    loop.quit();
                  });
    // Ends the loop if no answer comes within 10 s. The count of failures is then short and the
    // test fails instead of hanging.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
  };
  save(nlohmann::json::array({nlohmann::json::array({1, R"({"text":"Milk"})"})}), true);
  // Sends only item 2, without a reset. The recovered text must still hold item 1, so the change
  // of the first failed save has to outlive that failure.
  save(nlohmann::json::array({nlohmann::json::array({2, R"({"text":"Eggs"})"})}), false);
  ASSERT_EQ(failures.size(), 2u);
  const auto kept = keep_in_recovery_files(saves.unsaved_texts(), home.path() / "recovery", noon);
  // Two failed saves of one document give one file, with the latest text.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].document, document);
  EXPECT_EQ(read_file(kept[0].file), R"([{"text":"Milk"},{"text":"Eggs"}])");
}

}  // namespace
}  // namespace tv
