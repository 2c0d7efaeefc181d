/*
 * Drives the two limits set on a transfer, the number and scheme of redirects and the size of a
 * body, through tables of cases. Each case builds a fresh RedirectBound or BodyLimit, since both
 * count across calls, and feeds it step by step until the first refusal. The step and its error
 * text are then folded into an Outcome, so one comparison fixes both where the refusal fell and
 * how it is worded.
 */
#include <gtest/gtest.h>

#include "updates/manifest.h"
#include "updates/transfer_bounds.h"

namespace tv {
namespace {

// What became of a request or a body: "followed" / "accepted", or where it was refused and why.
struct Outcome {
  std::string where;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << outcome.where << (outcome.error.empty() ? "" : ": " + outcome.error);
}

// The scheme is judged ahead of the count: an `http` address arriving as the sixth redirect is
// expected to fail for its scheme, although a sixth `https` one fails for the count. The row of
// seven still stops at redirect 6, as the first refusal ends the loop.
TEST(TransferBounds, RedirectsAreFollowedToHttpsFiveTimesAtMost) {
  const std::string too_many = "the server redirected the request more than 5 times";
  const std::string not_https = "the server redirected the request to an address that does not use `https`";
  const struct {
    const char* name;
    std::vector<std::string_view> schemes;
    Outcome outcome;
  } rows[] = {
      {"one", {"https"}, {"followed", ""}},
      {"five, the limit", {"https", "https", "https", "https", "https"}, {"followed", ""}},
      {"six, one past it", {"https", "https", "https", "https", "https", "https"}, {"at redirect 6", too_many}},
      {"seven", {"https", "https", "https", "https", "https", "https", "https"}, {"at redirect 6", too_many}},
      {"to http", {"http"}, {"at redirect 1", not_https}},
      {"to http after four to https", {"https", "https", "https", "https", "http"}, {"at redirect 5", not_https}},
      {"to http as the sixth", {"https", "https", "https", "https", "https", "http"}, {"at redirect 6", not_https}},
      {"to another scheme", {"ftp"}, {"at redirect 1", not_https}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RedirectBound redirects;
    Outcome outcome{"followed", ""};
    // `n` counts from zero while the outcomes count from one, hence the `n + 1` in the text.
    for (std::size_t n = 0; n < row.schemes.size(); ++n) {
      if (Status followed = redirects.follow(row.schemes[n]); !followed) {
        outcome = {"at redirect " + std::to_string(n + 1), followed.error()};
        break;
      }
    }
    EXPECT_EQ(outcome, row.outcome);
  }
}

TEST(TransferBounds, AManifestIsRefusedAtOneBytePastItsLimitWithOrWithoutContentLength) {
  // The rows below spell the limit out in digits, so a changed constant must stop the test here
  // instead of failing them one by one.
  ASSERT_EQ(max_manifest_size, 1'048'576u);
  const std::string too_large = "the manifest is larger than 1048576 bytes";
  const Outcome accepted{"accepted", ""};
  const Outcome by_length{"by its Content-Length", too_large};
  const auto at_chunk = [&](int n) { return Outcome{"at chunk " + std::to_string(n), too_large}; };
  const struct {
    const char* name;
    std::optional<std::string> content_length;
    std::vector<std::size_t> chunks;
    Outcome outcome;
  } rows[] = {
      {"no length, the limit in one chunk", std::nullopt, {1'048'576}, accepted},
      {"no length, one past in one chunk", std::nullopt, {1'048'577}, at_chunk(1)},
      {"no length, the limit in two chunks", std::nullopt, {1'048'575, 1}, accepted},
      {"no length, a chunk that straddles the limit", std::nullopt, {524'288, 524'289}, at_chunk(2)},
      {"no length, one byte after the limit was reached", std::nullopt, {1'048'576, 1}, at_chunk(2)},
      {"no length, an empty chunk at the limit", std::nullopt, {1'048'576, 0}, accepted},
      {"no length, the third chunk passes it", std::nullopt, {500'000, 500'000, 48'577}, at_chunk(3)},
      {"the limit announced and sent", "1048576", {1'048'576}, accepted},
      {"one past it announced", "1048577", {}, by_length},
      {"one past it announced with a plus", "+1048577", {}, by_length},
      {"less announced than sent", "10", {1'048'576, 1}, at_chunk(2)},
      {"an unreadable length is left to the bytes", "about a megabyte", {1'048'577}, at_chunk(1)},
      {"a length past 64 bits is left to the bytes", "18446744073709551616", {1'048'576}, accepted},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    BodyLimit limit("the manifest", max_manifest_size);
    Outcome outcome = accepted;
    // The announced length comes first, as it would in a response. It can refuse the body early
    // but never vouches for it: the row announcing 10 bytes is still refused at its second chunk.
    if (Status announced = limit.announced(row.content_length); !announced)
      outcome = {"by its Content-Length", announced.error()};
    // Stops once the outcome is no longer `accepted`. With chunks of 500,000, 500,000 and 48,577
    // the sum reaches 1,048,577 at the third, one past the limit.
    for (std::size_t n = 0; outcome == accepted && n < row.chunks.size(); ++n)
      if (Status taken = limit.take(row.chunks[n]); !taken)
        outcome = {"at chunk " + std::to_string(n + 1), taken.error()};
    EXPECT_EQ(outcome, row.outcome);
  }
}

}  // namespace
}  // namespace tv
