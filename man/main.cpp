// Writes the manual page of orsolan-cli, generated from the program's own
// command tree, to the file named by its first argument:
//
//   orsolan-manpage OUTPUT VERSION DATE
//
// The page is dated from SOURCE_DATE_EPOCH when that is set and not empty,
// else DATE (the release date of VERSION), never from the clock, so that a
// build gives the same page whenever it runs. A malformed SOURCE_DATE_EPOCH
// is an error. The page is written to a temporary file that is renamed over
// OUTPUT, so a failed run leaves no partial page behind.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/cmd/root.hpp"
#include "cli/startup.hpp"
#include "man/page.hpp"
#include "man/roff.hpp"

namespace {

int fail(const std::string& text) {
  std::fprintf(stderr, "orsolan-manpage: %s\n", text.c_str());
  return EXIT_FAILURE;
}

// YYYY-MM-DD, digits where digits belong.
bool isDate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i != 4 && i != 7 && (s[i] < '0' || s[i] > '9')) return false;
  }
  return true;
}

bool writeFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return fail("usage: orsolan-manpage OUTPUT VERSION DATE");
  const std::string output = argv[1];
  orsolan::man::PageInfo info{.version = argv[2], .date = argv[3]};
  if (!isDate(info.date)) return fail("DATE must be YYYY-MM-DD, not " + info.date);

  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    auto date = orsolan::man::DateFromSourceDateEpoch(epoch);
    if (!date) return fail(date.error().Text());
    info.date = *date;
  }

  orsolan::cli::startUp();
  const std::string page = orsolan::man::OrsolanCliPage(orsolan::cli::cmd::RootCmd, info);

  const std::string temporary = output + ".tmp";
  if (!writeFile(temporary, page) || std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::remove(temporary.c_str());
    return fail("cannot write " + output);
  }
  return EXIT_SUCCESS;
}
