// What the tests of both EIP-2333 revisions share: their vector files and
// keys read from and written as the files' hex.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lib/eip2333/eip2333.hpp"
#include "tests/support/hex.hpp"
#include "tests/support/vectors.hpp"

namespace orsolan::lib::eip2333::testing {

inline const nlohmann::json& DraftVectors() {
  static const nlohmann::json vectors = tests::LoadVectors("eip2333-draft.json");
  return vectors;
}

inline const nlohmann::json& CurrentVectors() {
  static const nlohmann::json vectors = tests::LoadVectors("eip2333-current.json");
  return vectors;
}

template <std::size_t N>
std::string ToHex(const secret::Array<N>& bytes) {
  return tests::HexOf(bytes.span());
}

inline SecretKey KeyFromHex(std::string_view hex) {
  const auto bytes = tests::BytesFromVectorHex(hex);
  EXPECT_EQ(bytes.size(), kSecretKeySize);
  SecretKey key;
  std::copy_n(bytes.begin(), std::min(bytes.size(), kSecretKeySize), key.data());
  return key;
}

}  // namespace orsolan::lib::eip2333::testing
