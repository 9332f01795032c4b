#include "cli/util/secretinput/seed.hpp"

#include "cli/util/secretinput/secretinput.hpp"

namespace orsolan::cli::util::secretinput {

lib::error::Result<lib::secret::String> ReadSeedFromStandardInput() {
  auto text = ReadLineFromStandardInput("Seed: ");
  if (!text) return lib::error::Fail(lib::error::Wrap("failed to read the seed from standard input", text.error()));
  return text;
}

}  // namespace orsolan::cli::util::secretinput
