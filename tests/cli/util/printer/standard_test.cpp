// The standard printer writes exactly one line per call, and nothing when
// a value cannot be encoded.
#include "cli/util/printer/standard.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "tests/support/captured_file.hpp"

namespace orsolan::cli::util::printer {
namespace {

struct Account {
  std::string name;
  std::vector<int> indices;
  std::map<std::string, std::string> tags;
};

void to_json(nlohmann::ordered_json& j, const Account& a) {
  j = nlohmann::ordered_json{{"name", a.name}, {"indices", a.indices}, {"tags", a.tags}};
}

class StandardPrinterTest : public ::testing::Test {
 protected:
  tests::CapturedFile out;
  StandardPrinter printer{out.File()};
};

TEST_F(StandardPrinterTest, TextAddsOneLineBreak) {
  printer.Text("abc");
  printer.Text("");
  EXPECT_EQ(out.Text(), "abc\n\n");
}

TEST_F(StandardPrinterTest, ErrorWritesPrefixedLineAndNothingForNull) {
  printer.Error(nullptr);
  EXPECT_EQ(out.Text(), "");
  const lib::error::Error err("failed to x: cause");
  printer.Error(&err);
  EXPECT_EQ(out.Text(), "Error: failed to x: cause\n");
}

TEST_F(StandardPrinterTest, JsonIndentsEachLevelByTwoSpaces) {
  const Account account{"main", {1, 2}, {{"kind", "validator"}}};
  ASSERT_TRUE(printer.JSON(account));
  EXPECT_EQ(out.Text(),
            "{\n"
            "  \"name\": \"main\",\n"
            "  \"indices\": [\n"
            "    1,\n"
            "    2\n"
            "  ],\n"
            "  \"tags\": {\n"
            "    \"kind\": \"validator\"\n"
            "  }\n"
            "}\n");
}

TEST_F(StandardPrinterTest, JsonEscapesHtmlCharactersInKeysAndValues) {
  const std::map<std::string, std::string> value{{"<k>", "a&b <c>"}};
  ASSERT_TRUE(printer.JSON(value));
  EXPECT_EQ(out.Text(), "{\n  \"\\u003ck\\u003e\": \"a\\u0026b \\u003cc\\u003e\"\n}\n");
}

TEST_F(StandardPrinterTest, JsonOfScalarsAndEmptyContainers) {
  ASSERT_TRUE(printer.JSON(std::string("x")));
  ASSERT_TRUE(printer.JSON(std::vector<int>{}));
  ASSERT_TRUE(printer.JSON(42));
  EXPECT_EQ(out.Text(), "\"x\"\n[]\n42\n");
}

TEST_F(StandardPrinterTest, JsonOfInvalidUtf8FailsAndWritesNothing) {
  const auto result = printer.JSON(std::string("ok\xff"));
  ASSERT_FALSE(result);
  EXPECT_EQ(out.Text(), "");
  EXPECT_TRUE(result.error().Text().starts_with("failed to marshal the given object with type std::string: "))
      << result.error().Text();
  EXPECT_NE(result.error().Text().find("invalid UTF-8"), std::string::npos) << result.error().Text();
}

TEST_F(StandardPrinterTest, JsonErrorNamesTheValuesType) {
  const Account account{"bad\xc3", {}, {}};
  const auto result = printer.JSON(account);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().Text().starts_with(
      "failed to marshal the given object with type orsolan::cli::util::printer::(anonymous namespace)::Account: "))
      << result.error().Text();
}

}  // namespace
}  // namespace orsolan::cli::util::printer
