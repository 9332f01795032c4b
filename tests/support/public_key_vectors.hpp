// The secret keys whose public keys are known, from the vectors in
// tests/data: the published single keys (bls12-381-public-keys.json: the
// EIP-2335 test secret, 1 and r - 1) and every signing and withdrawal key of the
// EIP-2334 wallets (eip2334-paths.json). Header only, for the reference's own
// test and for the tests of lib/bls alike.
#pragma once

#include <string>
#include <vector>

#include "tests/support/vectors.hpp"

namespace orsolan::tests {

struct PublicKeyVector {
  std::string name;
  std::string sk;  // 64 hex digits
  std::string pk;  // 96 hex digits
};

inline std::vector<PublicKeyVector> PublicKeyVectors() {
  std::vector<PublicKeyVector> all;
  const auto single = LoadVectors("bls12-381-public-keys.json");
  const auto paths = LoadVectors("eip2334-paths.json");
  for (const auto& c : single.at("cases")) {
    all.push_back({c.at("name"), c.at("secret"), c.at("pubkey")});
  }
  for (const auto& wallet : paths.at("wallets")) {
    for (const auto& key : wallet.at("keys")) {
      for (const std::string kind : {"signing", "withdrawal"}) {
        all.push_back({wallet.at("name").get<std::string>() + " " + key.at(kind + "_path").get<std::string>(),
                       key.at(kind + "_sk"), key.at(kind + "_pk")});
      }
    }
  }
  return all;
}

}  // namespace orsolan::tests
