#include "documents/document_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "documents/file_system.h"
#include "test_files.h"

namespace tv {
namespace {

// U+FFFD in UTF-8.
#define REPLACED "\xEF\xBF\xBD"

TEST(ReadUtf8File, GivesUtf8AsItIsAndReplacesEachSequenceThatIsNot) {
  const struct {
    const char* what;
    std::string bytes;
    std::string text;
    bool replaced;
  } cases[] = {
      {"empty", "", "", false},
      {"plain", "[{\"text\":\"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x8D\x8E\"}]",
       "[{\"text\":\"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x8D\x8E\"}]", false},
      {"byte order mark", "\xEF\xBB\xBF[]", "\xEF\xBB\xBF[]", false},
      {"NUL and a noncharacter", std::string("[\0\xEF\xBF\xBF]", 5), std::string("[\0\xEF\xBF\xBF]", 5), false},
      {"a replacement character of its own", "[\"" REPLACED "\"]", "[\"" REPLACED "\"]", false},
      {"Latin-1", "caf\xE9", "caf" REPLACED, true},
      {"an FF byte", "[\"\xFF\"]", "[\"" REPLACED "\"]", true},
      {"overlong slash", "\xC0\xAF", REPLACED REPLACED, true},
      {"surrogate", "\xED\xA0\x80", REPLACED REPLACED REPLACED, true},
      {"past U+10FFFF", "\xF4\x90\x80\x80", REPLACED REPLACED REPLACED REPLACED, true},
      {"cut off at the end", "[\xE2\x9C", "[" REPLACED, true},
      {"stray continuation byte", "\x80[]", REPLACED "[]", true},
      // Past the first eight bytes, where whole words of ASCII are skipped.
      {"valid after a long ASCII run", "0123456789abcdef\xE2\x9C\x93 0123456789",
       "0123456789abcdef\xE2\x9C\x93 0123456789", false},
      {"Latin-1 after a long ASCII run", "[\"0123456789abcdef caf\xE9\"]", "[\"0123456789abcdef caf" REPLACED "\"]",
       true},
      {"cut off after a long ASCII run", "0123456789abcdef\xE2\x9C", "0123456789abcdef" REPLACED, true},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    const std::string path = (folder.path() / "doc.tvl").string();
    write_file(path, c.bytes);
    const auto read = read_utf8_file(path);
    ASSERT_TRUE(read.ok()) << c.what << ": " << read.error();
    EXPECT_EQ(read.value().bytes.toStdString(), c.text) << c.what;
    EXPECT_EQ(read.value().replaced, c.replaced) << c.what;
  }
}

// The page's decoder replaces what is not UTF-8 itself, but keeps back a sequence cut off at the
// end until the request ends, which the page does not wait for: only that one is replaced here.
TEST(ReadDocumentFile, LeavesBytesThatAreNotUtf8ToTheDecoderButASequenceCutOffAtTheEnd) {
  const struct {
    const char* what;
    std::string bytes;
    std::string served;
    bool replaced;
  } cases[] = {
      {"empty", "", "", false},
      {"UTF-8", "[\"caf\xC3\xA9 \xF0\x9F\x8D\x8E\"]", "[\"caf\xC3\xA9 \xF0\x9F\x8D\x8E\"]", false},
      {"Latin-1 inside", "[\"caf\xE9\"]", "[\"caf\xE9\"]", true},
      {"an FF byte at the end", "[]\xFF", "[]\xFF", true},
      {"a stray continuation byte at the end", "[]\x80", "[]\x80", true},
      {"a lead byte alone at the end", "[]\xC3", "[]" REPLACED, true},
      {"two of three bytes at the end", "[]\xE2\x9C", "[]" REPLACED, true},
      {"three of four bytes at the end", "[]\xF0\x9F\x8D", "[]" REPLACED, true},
      {"a whole sequence at the end after a bad one", "\xFF[]\xE2\x9C\x93", "\xFF[]\xE2\x9C\x93", true},
      {"a lead byte that cannot start a sequence at the end", "[]\xF8", "[]\xF8", true},
      {"only a cut sequence", "\xE2\x9C", REPLACED, true},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    const std::string path = (folder.path() / "doc.tvl").string();
    write_file(path, c.bytes);
    const auto read = read_document_file(path);
    ASSERT_TRUE(read.ok()) << c.what << ": " << read.error();
    EXPECT_EQ(read.value().bytes.toStdString(), c.served) << c.what;
    EXPECT_EQ(read.value().replaced, c.replaced) << c.what;
  }
}

TEST(ReadUtf8File, NamesThePathAndTheSystemsReason) {
  TempFolder folder;
  const std::string missing = (folder.path() / "missing.tvl").string();
  auto read = read_utf8_file(missing);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "failed to read " + missing + ": No such file or directory");

  const std::string directory = folder.path().string();
  read = read_utf8_file(directory);
  ASSERT_FALSE(read.ok());
  EXPECT_TRUE(read.error().starts_with("failed to read " + directory + ": ")) << read.error();
}

TEST(DocumentTextStore, HandsATextOutOnceUnderItsOwnToken) {
  DocumentTextStore store;
  const std::string token = store.keep(QByteArray("[1]"));
  EXPECT_EQ(token.size(), 32u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;

  EXPECT_FALSE(store.take("0123456789abcdef0123456789abcdef"));
  EXPECT_FALSE(store.take(""));
  EXPECT_FALSE(store.take(token.substr(0, 31)));
  const auto text = store.take(token);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, QByteArray("[1]"));
  EXPECT_FALSE(store.take(token));

  std::set<std::string> tokens;
  for (int i = 0; i < 100; ++i) tokens.insert(store.keep(QByteArray()));
  EXPECT_EQ(tokens.size(), 100u);
}

TEST(DocumentTextStore, DropsATextThatWaitedTooLongOrWasFollowedByAnother) {
  auto now = std::chrono::steady_clock::time_point{};
  DocumentTextStore store(std::chrono::seconds(60), [&now] { return now; });

  const std::string first = store.keep(QByteArray("first"));
  const std::string second = store.keep(QByteArray("second"));
  EXPECT_FALSE(store.take(first));
  now += std::chrono::seconds(59);
  EXPECT_EQ(store.take(second), QByteArray("second"));

  const std::string late = store.keep(QByteArray("late"));
  now += std::chrono::seconds(60);
  EXPECT_FALSE(store.take(late));
}

// A read ahead answers the next read of its path once; a later read, or one of another path,
// sees the file as it is then.
TEST(DocumentTextStore, GivesAReadAheadOnceAndOnlyForItsPath) {
  TempFolder folder;
  const std::string path = (folder.path() / "start.tvl").string();
  const std::string other = (folder.path() / "other.tvl").string();
  const auto read = [](DocumentTextStore& store, const std::string& path) {
    const auto text = store.read(path);
    return text.ok() ? text.value().bytes.toStdString() : text.error();
  };
  DocumentTextStore store;

  write_file(path, "[1]");
  store.read_ahead(path);
  EXPECT_EQ(read(store, path), "[1]");
  write_file(path, "[2]");
  EXPECT_EQ(read(store, path), "[2]");

  write_file(other, "[]");
  store.read_ahead(path);
  EXPECT_EQ(read(store, other), "[]");
  write_file(path, "[3]");
  EXPECT_EQ(read(store, path), "[3]");

  // A failure read ahead is given as the read gives it.
  const std::string missing = (folder.path() / "missing.tvl").string();
  store.read_ahead(missing);
  EXPECT_EQ(read(store, missing), "failed to read " + missing + ": No such file or directory");
}

// The text of a name that is not UTF-8 may name another file, here one whose name holds a real
// U+FFFD: a refused path is never read, ahead or not, and every read says why.
TEST(DocumentTextStore, RefusesATextStandingForANameNotUtf8) {
  TempFolder folder;
  write_file(folder.path() / "caf\xE9.tvl", "[\"the named file\"]");
  const std::string text = (folder.path() / "caf\uFFFD.tvl").string();
  write_file(text, "[\"another file\"]");
  DocumentTextStore store;
  store.refuse_not_text(text);
  store.read_ahead(text);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto read = store.read(text);
    ASSERT_FALSE(read.ok()) << read.value().bytes.toStdString();
    EXPECT_EQ(read.error(), "failed to read " + text + ": the file name is not UTF-8 text");
  }
  EXPECT_TRUE(store.read((folder.path() / "caf\xE9.tvl").string()).ok());
}

TEST(OpenDocumentText, ReadsUnderTheReadPermissionAndAnswersTheAddressOfTheKeptText) {
  TempFolder folder;
  const std::string path = (folder.path() / "doc.tvl").string();
  write_file(path, "\xEF\xBB\xBF[{\"id\":\"a\"}]");
  const std::string broken = (folder.path() / "latin1.tvl").string();
  write_file(broken, "caf\xE9");
  const auto run_now = [](CommandRouter::Task task) { task(); };
  const auto ask = [](const CommandRouter& router, const nlohmann::json& args) {
    std::optional<Answer> answer;
    router.handle(CommandRequest{"open_document_text", args}, [&answer](const Answer& a) { answer = a; });
    return answer.value_or(Answer::failure("no answer"));
  };

  const auto texts = std::make_shared<DocumentTextStore>();
  CommandRouter router(Permissions({"plugin:fs|read_text_file"}), run_now, run_now);
  install_document_open(router, Permissions({"plugin:fs|read_text_file"}), texts, std::make_shared<DocumentVersions>());
  install_file_system_service(router);
  const Answer opened = ask(router, {{"path", path}});
  ASSERT_TRUE(opened.ok()) << opened.error();
  const std::string address = opened.value().get<std::string>();
  ASSERT_TRUE(address.starts_with(document_text_path)) << address;
  EXPECT_EQ(texts->take(address.substr(document_text_path.size())), QByteArray("\xEF\xBB\xBF[{\"id\":\"a\"}]"));
  // The whole-text reader gives the same file as text, without its byte order mark.
  std::optional<Answer> read;
  router.handle(CommandRequest{"plugin:fs|read_text_file", {{"path", path}}}, [&read](const Answer& a) { read = a; });
  ASSERT_TRUE(read && read->ok());
  EXPECT_EQ(read->value(), "[{\"id\":\"a\"}]");

  // A file that is not UTF-8 opens with its bytes replaced, and its address says so.
  const Answer replaced = ask(router, {{"path", broken}});
  ASSERT_TRUE(replaced.ok()) << replaced.error();
  const std::string marked = replaced.value().get<std::string>();
  ASSERT_TRUE(marked.ends_with(replaced_bytes_mark)) << marked;
  const std::string token =
      marked.substr(document_text_path.size(), marked.size() - document_text_path.size() - replaced_bytes_mark.size());
  EXPECT_EQ(texts->take(token), QByteArray("caf" REPLACED));
  read.reset();
  router.handle(CommandRequest{"plugin:fs|read_text_file", {{"path", broken}}}, [&read](const Answer& a) { read = a; });
  ASSERT_TRUE(read && read->ok());
  EXPECT_EQ(read->value(), "caf" REPLACED);

  const struct {
    nlohmann::json args;
    std::string error;
  } refusals[] = {
      {{{"path", 7}},
       "invalid args `path` for command `open_document_text`: invalid type: integer `7`, expected a string"},
  };
  for (const auto& refusal : refusals) {
    const Answer answer = ask(router, refusal.args);
    ASSERT_FALSE(answer.ok()) << refusal.args.dump();
    EXPECT_EQ(answer.error(), refusal.error);
  }

  CommandRouter unpermitted(Permissions({}), run_now, run_now);
  install_document_open(unpermitted, Permissions({}), texts, std::make_shared<DocumentVersions>());
  const Answer refused = ask(unpermitted, {{"path", path}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Command plugin:fs|read_text_file not allowed by ACL");
}

}  // namespace
}  // namespace tv
