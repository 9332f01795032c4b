#include "orsolan.hpp"

#include "lib/bip39/bip39.hpp"

namespace orsolan {

// ---- BLS set-up and account keys ------------------------------------------

// ---- Seeds and mnemonics ---------------------------------------------------

Result<Seed> GenerateNewSeed() {
  Seed seed;
  if (auto filled = lib::bip39::FillEntropy(seed.span()); !filled) return lib::error::Fail(filled.error());
  return seed;
}

Result<lib::secret::String> SeedToMnemonic(std::span<const std::uint8_t> seed) {
  return lib::bip39::EntropyToMnemonic(seed);
}

}  // namespace orsolan
