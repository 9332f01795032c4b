#include "cli/util/argvscrub/argvscrub.hpp"

#include <string_view>

#include "cli/util/secretflag/secretflag.hpp"
#include "lib/command/flagword.hpp"

namespace orsolan::cli::util::argvscrub {

bool ReadSecretFlagWord(const char* word, std::size_t& valueAt, bool& terminator) noexcept {
  const std::string_view text = word;
  const lib::command::FlagWord read = lib::command::ReadFlagWord(text);
  terminator = read.form == lib::command::WordForm::Terminator;
  // Whatever its number of dashes: "-seed" and "---seed" are slips for
  // "--seed" that fail, but their values still stand on the command line.
  if (read.form == lib::command::WordForm::Positional || terminator || !secretflag::IsSecret(read.spelled)) {
    return false;
  }
  valueAt = read.hasValue ? static_cast<std::size_t>(read.value.data() - text.data()) : 0;
  return true;
}

void ScrubSecretValues(int argc, char** argv) noexcept {
  ForEachSecretValue(argc, argv, [argv](int i, std::size_t offset) {
    for (char* c = argv[i] + offset; *c != '\0'; ++c) *c = 'x';
  });
}

}  // namespace orsolan::cli::util::argvscrub
