// Uses the installed vault core: the account key and the mnemonic of the
// seed given as the first argument (hex), and a new seed, one result a line.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orsolan.hpp"

namespace {

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view hex) {
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]);
    const int lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return bytes;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "consumer: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: consumer SEED_HEX");
  const auto seed = fromHex(argv[1]);
  if (!seed) return fail("not lower-case hex");

  if (const orsolan::Status init = orsolan::initBLS(); !init) return fail(init.error().Text());

  const auto key = orsolan::CreateAccount(std::span<const std::uint8_t>(*seed), 0);
  if (!key) return fail(key.error().Text());
  std::printf("key %s\n", toHex(key->span()).c_str());

  const auto words = orsolan::SeedToMnemonic(*seed);
  if (!words) return fail(words.error().Text());
  std::printf("mnemonic %.*s\n", static_cast<int>(words->view().size()), words->view().data());

  const auto first = orsolan::GenerateNewSeed();
  const auto second = orsolan::GenerateNewSeed();
  if (!first || !second) return fail("no new seed");
  std::printf("new seed %zu bytes, %s\n", first->size(), *first == *second ? "repeated" : "fresh");

  const auto missing = orsolan::CreateAccount(std::nullopt, 0);
  std::printf("without a seed: %s\n", missing ? "a key" : missing.error().Text().c_str());
  return 0;
}
