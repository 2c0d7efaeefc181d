#include <gtest/gtest.h>

#include "logging/debug_form.h"

namespace tv {
namespace {

using namespace std::string_literals;

struct QuoteCase {
  std::string text;
  const char* path;
  const char* plain;
};

void PrintTo(const QuoteCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.text);
}

class DebugQuoting : public testing::TestWithParam<QuoteCase> {};

TEST_P(DebugQuoting, EscapesWhatDoesNotPrint) {
  const auto& c = GetParam();
  EXPECT_EQ(debug_quoted(c.text, DebugForm::Path), c.path);
  EXPECT_EQ(debug_quoted(c.text, DebugForm::Text), c.plain);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DebugQuoting,
    testing::Values(
        QuoteCase{"C:\\docs\\plan.tvl", R"("C:\\docs\\plan.tvl")", R"("C:\\docs\\plan.tvl")"},
        QuoteCase{"say \"hi\"", R"("say \"hi\"")", R"("say \"hi\"")"}, QuoteCase{"it's", R"("it\'s")", R"("it's")"},
        QuoteCase{"a\tb\rc\nd", R"("a\tb\rc\nd")", R"("a\tb\rc\nd")"}, QuoteCase{"nul\0"s, R"("nul\0")", R"("nul\0")"},
        QuoteCase{"bell\x07 del\x7F", R"("bell\u{7} del\u{7f}")", R"("bell\u{7} del\u{7f}")"},
        QuoteCase{"no\u00A0break\u200Bzero", R"("no\u{a0}break\u{200b}zero")", R"("no\u{a0}break\u{200b}zero")"},
        QuoteCase{"e\u0301", R"("e\u{301}")", R"("e\u{301}")"},
        QuoteCase{"🖥️ desk", R"("🖥\u{fe0f} desk")", R"("🖥\u{fe0f} desk")"},
        QuoteCase{"café 日本 😀 \uFFFD", "\"café 日本 😀 \uFFFD\"", "\"café 日本 😀 \uFFFD\""},
        QuoteCase{"", R"("")", R"("")"}));

TEST(DebugOption, IsNoneOrSomeOfTheQuotedValue) {
  EXPECT_EQ(debug_option(std::nullopt, DebugForm::Path), "None");
  EXPECT_EQ(debug_option("tvl", DebugForm::Path), R"(Some("tvl"))");
  EXPECT_EQ(debug_option("it's", DebugForm::Text), R"(Some("it's"))");
}

}  // namespace
}  // namespace tv
