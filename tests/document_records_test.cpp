#include "documents/document_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv {
namespace {

DocumentChanges changes(std::vector<std::pair<std::int64_t, std::string>> changed,
                        std::vector<std::int64_t> removed = {}, bool reset = false, bool write = true) {
  return DocumentChanges{.reset = reset, .removed = std::move(removed), .changed = std::move(changed), .write = write};
}

TEST(DocumentRecords, KeepsRecordsInRankOrderThroughChangesRemovalsAndResets) {
  struct Step {
    DocumentChanges changes;
    std::string text;
  };
  const std::vector<Step> steps = {
      {changes({}), "[]"},
      {changes({{2, "{\"b\":1}"}, {0, "{\"a\":1}"}}), "[{\"a\":1},{\"b\":1}]"},
      {changes({{1, "{\"c\":1}"}}), "[{\"a\":1},{\"c\":1},{\"b\":1}]"},
      {changes({{1, "{\"c\":2}"}}, {0}), "[{\"c\":2},{\"b\":1}]"},
      // A rank that is not there is nothing to remove.
      {changes({}, {7}), "[{\"c\":2},{\"b\":1}]"},
      {changes({{9, "{\"d\":1}"}}, {}, true), "[{\"d\":1}]"},
      {changes({}, {9}), "[]"},
  };
  DocumentRecords records;
  for (const auto& step : steps) {
    records.apply(step.changes);
    EXPECT_EQ(records.text(), step.text);
  }
}

TEST(DocumentRecordStore, WritesOnlyKnownPathsAndOnlyWhenAsked) {
  DocumentRecordStore store;
  std::vector<std::string> written;
  auto write = [&written](const std::string& text) {
    written.push_back(text);
    return success();
  };
  Status unknown = store.apply("/doc.tvl", changes({{0, "{}"}}), write);
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().find("not known"), std::string::npos);

  ASSERT_TRUE(store.apply("/doc.tvl", changes({{0, "{\"a\":1}"}}, {}, true, false), write));
  ASSERT_TRUE(store.apply("/doc.tvl", changes({{3, "{\"b\":1}"}}, {}, false, true), write));
  ASSERT_TRUE(store.apply("/other.tvl", changes({}, {}, true, true), write));
  EXPECT_EQ(written, (std::vector<std::string>{"[{\"a\":1},{\"b\":1}]", "[]"}));

  store.forget("/doc.tvl");
  EXPECT_FALSE(store.apply("/doc.tvl", changes({}), write));
}

TEST(DocumentRecordStore, ReportsTheWritersFailureAndKeepsTheRecords) {
  DocumentRecordStore store;
  int calls = 0;
  auto failing = [&calls](const std::string&) {
    ++calls;
    return Status::failure("disk full");
  };
  Status saved = store.apply("/doc.tvl", changes({{0, "{}"}}, {}, true, true), failing);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "disk full");
  std::string text;
  ASSERT_TRUE(store.apply("/doc.tvl", changes({}), [&text](const std::string& t) {
    text = t;
    return success();
  }));
  EXPECT_EQ(text, "[{}]");
  EXPECT_EQ(calls, 1);
}

TEST(ReadDocumentChanges, ReadsTheMessageAndRefusesMalformedOnes) {
  const CommandRequest good{"save_document_changes",
                            nlohmann::json::parse(R"({"filePath":"/d","reset":true,"removed":[1,2],
                               "changed":[[3,"{}"]],"write":true})")};
  auto read = read_document_changes(good);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read.value().reset);
  EXPECT_TRUE(read.value().write);
  EXPECT_EQ(read.value().removed, (std::vector<std::int64_t>{1, 2}));
  ASSERT_EQ(read.value().changed.size(), 1u);
  EXPECT_EQ(read.value().changed[0].second, "{}");

  for (const char* args :
       {R"({"removed":"1"})", R"({"removed":[1.5]})", R"({"changed":[[1]]})", R"({"changed":[["1","{}"]]})",
        R"({"changed":[[1,{}]]})", R"({"changed":{}})", R"({"reset":"yes"})", R"({"write":1})"}) {
    EXPECT_FALSE(read_document_changes({"save_document_changes", nlohmann::json::parse(args)})) << args;
  }
}

}  // namespace
}  // namespace tv
