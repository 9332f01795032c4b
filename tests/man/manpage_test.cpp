// The generator program and the page the build made with it: the page
// renders with groff and man without a single warning, and the generator
// dates it from SOURCE_DATE_EPOCH or the release date, rejects a malformed
// SOURCE_DATE_EPOCH and leaves nothing behind when it fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/process.hpp"

namespace orsolan::tests {
namespace {

namespace fs = std::filesystem;

const std::string kGenerator = ORSOLAN_MANPAGE_GENERATOR;
const std::string kBuiltPage = ORSOLAN_MAN_PAGE;
const std::string kVersion = ORSOLAN_VERSION;
const std::string kReleaseDate = ORSOLAN_RELEASE_DATE;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The .TH line of a page.
std::string Header(const std::string& page) {
  const std::size_t begin = page.find("\n.TH ");
  if (begin == std::string::npos) return "";
  return page.substr(begin + 1, page.find('\n', begin + 1) - begin - 1);
}

std::string HeaderFor(const std::string& date) {
  return ".TH ORSOLAN\\-CLI 1 " + date + " \"orsolan\\-cli " + kVersion + "\" \"User Commands\"";
}

class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "orsolan-manpage-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs the generator with the given environment entries ("NAME=value").
  ProcessResult Generate(const std::vector<std::string>& environment, const std::string& date,
                         const fs::path& output) const {
    std::vector<std::string> args = environment;
    const std::vector<std::string> generator = BuiltProgramCommand(kGenerator);
    args.insert(args.end(), generator.begin(), generator.end());
    args.insert(args.end(), {output.string(), kVersion, date});
    return RunHostProcess("/usr/bin/env", args);
  }

  fs::path Output() const { return dir_ / "orsolan-cli.1"; }

  fs::path dir_;
};

TEST_F(Generator, DatesThePageFromTheReleaseDateOrSourceDateEpoch) {
  const struct {
    std::string name;
    std::vector<std::string> environment;
    std::string date;
  } rows[] = {
      {"unset", {}, kReleaseDate},
      {"empty counts as unset", {"SOURCE_DATE_EPOCH="}, kReleaseDate},
      {"the epoch", {"SOURCE_DATE_EPOCH=0"}, "1970-01-01"},
      {"a day later", {"SOURCE_DATE_EPOCH=86400"}, "1970-01-02"},
      {"a recent second", {"SOURCE_DATE_EPOCH=1797854399"}, "2026-12-21"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ProcessResult r = Generate(row.environment, kReleaseDate, Output());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(Header(ReadFile(Output())), HeaderFor(row.date));
  }
}

TEST_F(Generator, RefusesBadInputAndLeavesNoFile) {
  const struct {
    std::string name;
    std::vector<std::string> environment;
    std::string date;
    fs::path output;
    std::string err;
  } rows[] = {
      {"malformed SOURCE_DATE_EPOCH",
       {"SOURCE_DATE_EPOCH=soon"},
       "2026-12-21",
       Output(),
       "orsolan-manpage: SOURCE_DATE_EPOCH is not a number of seconds since 1970: \"soon\"\n"},
      {"SOURCE_DATE_EPOCH beyond 9999",
       {"SOURCE_DATE_EPOCH=253402300800"},
       "2026-12-21",
       Output(),
       "orsolan-manpage: SOURCE_DATE_EPOCH is after 9999-12-31: \"253402300800\"\n"},
      {"release date not YYYY-MM-DD", {}, "21.12.2026", Output(), "orsolan-manpage: DATE must be YYYY-MM-DD, not 21.12.2026\n"},
      {"output folder missing",
       {},
       "2026-12-21",
       dir_ / "missing" / "orsolan-cli.1",
       "orsolan-manpage: cannot write " + (dir_ / "missing" / "orsolan-cli.1").string() + "\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ProcessResult r = Generate(row.environment, row.date, row.output);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(fs::is_empty(dir_)) << "left behind: " << fs::directory_iterator(dir_)->path();
  }
}

TEST_F(Generator, RefusesAWrongNumberOfArguments) {
  const ProcessResult r = RunProcess(kGenerator, {Output().string()});
  EXPECT_EQ(r.err, "orsolan-manpage: usage: orsolan-manpage OUTPUT VERSION DATE\n");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_TRUE(fs::is_empty(dir_));
}

// The build ran the same generator with the release date (or with the
// SOURCE_DATE_EPOCH of the build): its page is what the generator writes
// for that date.
TEST_F(Generator, BuiltPageIsTheGeneratorsPage) {
  const std::string built = ReadFile(kBuiltPage);
  const std::string header = Header(built);
  ASSERT_TRUE(header.starts_with(".TH ORSOLAN\\-CLI 1 ")) << header;
  const std::string date = header.substr(std::string(".TH ORSOLAN\\-CLI 1 ").size(), 10);
  const ProcessResult r = Generate({}, date, Output());
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(ReadFile(Output()), built);
}

// What groff or man writes for the built page: everything on standard error
// is a warning.
ProcessResult Render(const std::vector<std::string>& command) {
  std::vector<std::string> args = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "MANWIDTH=80"};
  args.insert(args.end(), command.begin(), command.end());
  return RunHostProcess("/usr/bin/env", args);
}

TEST(BuiltPage, RendersWithoutWarnings) {
  const struct {
    std::string name;
    std::vector<std::string> command;
  } renderers[] = {
      {"groff with every warning", {"groff", "-man", "-Tutf8", "-ww", "-P-cbou", kBuiltPage}},
      {"man, as a reader opens it", {"man", "--warnings=w", "-l", kBuiltPage}},
  };
  for (const auto& renderer : renderers) {
    SCOPED_TRACE(renderer.name);
    const ProcessResult r = Render(renderer.command);
    ASSERT_NE(r.exitStatus, 127) << renderer.command[0] << " is not installed: " << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 0);
    for (const char* text :
         {"orsolan-cli - make wallet seeds and derive validator account keys",
          "orsolan-cli portfolio account create --index INDEX --seed HEX|-",
          "orsolan-cli portfolio seed generate [--mnemonic] [--output FILE]",
          "orsolan-cli portfolio keystore verify [--password-file FILE|-] FILE...", "[--kdf scrypt|pbkdf2]",
          "EXIT STATUS", "COMPATIBILITY", "1.  Derivation revision.", "2.  Path.", "3.  Seed.", "SECURITY"}) {
      EXPECT_NE(r.out.find(text), std::string::npos) << "missing: " << text << "\n" << r.out;
    }
  }
}

}  // namespace
}  // namespace orsolan::tests
