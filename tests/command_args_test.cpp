/*
 * Checks how command arguments are read from JSON: byte lists, required texts and optional texts.
 * The byte list cases are rows of a table, each run as a test of its own, while the other tests
 * build their requests directly. Error texts are compared in full, so a change of wording in the
 * readers has to be matched here.
 */
#include <gtest/gtest.h>

#include "bridge/command_args.h"

namespace tv {
namespace {

// One row of the table. A null error marks a row that must succeed; when an error is set, the
// bytes are not looked at.
struct ByteListCase {
  const char* args;
  std::vector<std::uint8_t> bytes;  // expected on success
  const char* error;                // expected rejection, or nullptr
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type. Failures then show the JSON text instead of the raw bytes of the struct.
void PrintTo(const ByteListCase& c, std::ostream* out) {
  *out << testing::PrintToString(std::string(c.args));
}

class ByteListTest : public testing::TestWithParam<ByteListCase> {};

TEST_P(ByteListTest, ReadsDataOfPrint) {
  const auto& c = GetParam();
  // The row's text must be valid JSON, as parse throws otherwise; wrong types and missing keys are
  // the readers' business.
  const CommandRequest request{"print", nlohmann::json::parse(c.args)};
  // The printer is read first and its error wins, as in a command that takes its arguments in
  // order. That is why the row with no keys at all expects the complaint about the printer and
  // none about the data.
  auto printer = read_text(request, "printer");
  auto result =
      printer ? read_byte_list(request, "data") : Expected<std::vector<std::uint8_t>>::failure(printer.error());
  if (c.error) {
    ASSERT_FALSE(result.ok()) << c.args;
    EXPECT_EQ(result.error(), c.error);
  } else {
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value(), c.bytes);
  }
}

// The rows fix several edges. Both 0 and 255 are accepted, 256 and -1 are not, and an unknown key
// is ignored. In [300,"x"] the first bad element decides the error. A number written as 5.0 or 1e2
// is a floating point value even though it is whole, and 99999999999999999999 becomes one because
// it does not fit 64 bits. Arguments that are an array count as lacking the key. The last
// parameter names the tests row0, row1 and so on, so inserting a row renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, ByteListTest,
    testing::Values(
        ByteListCase{R"({"printer":"P","data":[27,64]})", {0x1b, 0x40}, nullptr},
        ByteListCase{R"({"printer":"P","data":[]})", {}, nullptr},
        ByteListCase{R"({"printer":"P","data":[0,255],"copies":2})", {0, 255}, nullptr},
        ByteListCase{
            R"({})", {}, "invalid args `printer` for command `print`: command print missing required key printer"},
        ByteListCase{
            R"([1,2])", {}, "invalid args `printer` for command `print`: command print missing required key printer"},
        ByteListCase{R"({"printer":"P"})",
                     {},
                     "invalid args `data` for command `print`: command print missing required key data"},
        ByteListCase{R"({"printer":7,"data":[]})",
                     {},
                     "invalid args `printer` for command `print`: invalid type: integer `7`, expected a string"},
        ByteListCase{R"({"printer":"P","data":[256]})",
                     {},
                     "invalid args `data` for command `print`: invalid value: integer `256`, expected u8"},
        ByteListCase{R"({"printer":"P","data":[-1]})",
                     {},
                     "invalid args `data` for command `print`: invalid value: integer `-1`, expected u8"},
        ByteListCase{R"({"printer":"P","data":[300,"x"]})",
                     {},
                     "invalid args `data` for command `print`: invalid value: integer `300`, expected u8"},
        ByteListCase{R"({"printer":"P","data":[1.5]})",
                     {},
                     "invalid args `data` for command `print`: invalid type: floating point `1.5`, expected u8"},
        ByteListCase{R"({"printer":"P","data":[5.0]})",
                     {},
                     "invalid args `data` for command `print`: invalid type: floating point `5.0`, expected u8"},
        ByteListCase{R"({"printer":"P","data":[1e2]})",
                     {},
                     "invalid args `data` for command `print`: invalid type: floating point `100.0`, expected u8"},
        ByteListCase{R"({"printer":"P","data":[99999999999999999999]})",
                     {},
                     "invalid args `data` for command `print`: invalid type: floating point "
                     "`100000000000000000000.0`, expected u8"},
        ByteListCase{R"({"printer":"P","data":["x"]})",
                     {},
                     "invalid args `data` for command `print`: invalid type: string \"x\", expected u8"},
        ByteListCase{R"({"printer":"P","data":[true]})",
                     {},
                     "invalid args `data` for command `print`: invalid type: boolean `true`, expected u8"},
        ByteListCase{R"({"printer":"P","data":"x"})",
                     {},
                     "invalid args `data` for command `print`: invalid type: string \"x\", expected a sequence"},
        ByteListCase{R"({"printer":"P","data":null})",
                     {},
                     "invalid args `data` for command `print`: invalid type: null, expected a sequence"}),
    [](const testing::TestParamInfo<ByteListCase>& info) { return "row" + std::to_string(info.index); });

TEST(CommandArgs, BytesPayloadFailsTheFirstKey) {
  // The third member marks a bytes payload. The arguments are null here, yet the expected error
  // names the payload and not a missing key.
  const CommandRequest request{"print", nullptr, true};
  EXPECT_EQ(read_text(request, "printer").error(),
            "invalid args `printer` for command `print`: command print expected a value for key printer but the "
            "IPC call used a bytes payload");
}

TEST(CommandArgs, OptionalTextTreatsNullAsAbsent) {
  struct Case {
    const char* args;
    std::optional<std::string> value;
    const char* error;
  };
  // An absent key and an explicit null must both give an empty optional, while a number is an
  // error and is not treated as absent.
  const Case cases[] = {
      {R"({})", std::nullopt, nullptr},
      {R"({"target":null})", std::nullopt, nullptr},
      {R"({"target":"linux-x86_64"})", std::string("linux-x86_64"), nullptr},
      {R"({"target":7})", std::nullopt,
       "invalid args `target` for command `check_for_update`: invalid type: integer `7`, expected a string"},
  };
  for (const auto& c : cases) {
    const CommandRequest request{"check_for_update", nlohmann::json::parse(c.args)};
    auto result = read_optional_text(request, "target");
    if (c.error) {
      ASSERT_FALSE(result.ok()) << c.args;
      EXPECT_EQ(result.error(), c.error);
    } else {
      ASSERT_TRUE(result.ok()) << c.args;
      // Compares whole optionals, so an empty result and an empty text would count as different.
      EXPECT_EQ(result.value(), c.value) << c.args;
    }
  }
}

TEST(CommandArgs, TextIsTakenUnchangedAndKeysAreCaseSensitive) {
  // The two keys differ only in the case of one letter and hold different values, so a lookup that
  // ignored case could return "x".
  const CommandRequest request{"atomic_write", nlohmann::json::parse(R"({"filePath":"","FilePath":"x"})")};
  // Empty text is a value like any other: the reader accepts it and leaves any judgement to the
  // command.
  EXPECT_EQ(read_text(request, "filePath").value(), "");
  // Reading one key leaves the request usable for the next, and the error names the key that was
  // asked for.
  EXPECT_EQ(read_text(request, "content").error(),
            "invalid args `content` for command `atomic_write`: command atomic_write missing required key content");
}

}  // namespace
}  // namespace tv
