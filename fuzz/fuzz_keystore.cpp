// The keystore parser: on any bytes it returns a keystore or an error, never
// crashes, and never accepts KDF parameters beyond the bounds. What it
// accepts agrees with a plain reading of the same JSON (version 4, the hex of
// each field, the KDF's numbers), and encodes to JSON that parses back to the
// same keystore. Nothing is decrypted: the bounds are what protect a reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/hex/hex.hpp"
#include "lib/keystore/keystore.hpp"

namespace {

namespace keystore = orsolan::lib::keystore;

[[noreturn]] void broken(const char* rule, std::string_view text) {
  std::fprintf(stderr, "contract broken: %s\ninput (%zu bytes): %.*s\n", rule, text.size(),
               static_cast<int>(text.size()), text.data());
  std::abort();
}

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = keystore::Parse(text);
  if (!parsed) {
    if (parsed.error().Text().empty()) broken("an error has a text", text);
    return 0;
  }
  const keystore::Keystore& k = *parsed;
  if (!keystore::CheckKdfParams(k.kdf)) broken("accepted parameters are within the bounds", text);
  if (keystore::KdfMemory(k.kdf) > keystore::kMaxScryptMemory) broken("scrypt memory at most 1 GiB", text);

  // The same text read plainly.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) broken("only JSON objects are accepted", text);
  if (j["version"] != 4) broken("version 4", text);
  const nlohmann::json& crypto = j["crypto"];
  namespace hex = orsolan::lib::hex;
  if (lower(crypto["cipher"]["message"].get<std::string>()) != hex::EncodeToString(k.cipherMessage)) {
    broken("the cipher message as written", text);
  }
  if (lower(crypto["checksum"]["message"].get<std::string>()) != hex::EncodeToString(k.checksum)) {
    broken("the checksum as written", text);
  }
  if (lower(crypto["cipher"]["params"]["iv"].get<std::string>()) != hex::EncodeToString(k.iv)) {
    broken("the iv as written", text);
  }
  const nlohmann::json& params = crypto["kdf"]["params"];
  if (lower(params["salt"].get<std::string>()) != hex::EncodeToString(k.kdf.salt)) broken("the salt as written", text);
  if (k.kdf.function == keystore::Kdf::Scrypt) {
    if (crypto["kdf"]["function"] != "scrypt" || params["n"] != k.kdf.n || params["r"] != k.kdf.r ||
        params["p"] != k.kdf.p) {
      broken("scrypt's parameters as written", text);
    }
  } else if (crypto["kdf"]["function"] != "pbkdf2" || params["c"] != k.kdf.c) {
    broken("pbkdf2's count as written", text);
  }
  if (j.contains("pubkey") != k.pubkey.has_value()) broken("a pubkey exactly when one is written", text);
  if (j["path"] != k.path || j["uuid"] != k.uuid) broken("path and uuid as written", text);

  // Its encoding parses back to the same keystore.
  const std::string again = keystore::ToJson(k).dump(2);
  const auto reparsed = keystore::Parse(again);
  if (!reparsed) broken("an encoded keystore parses", text);
  if (keystore::ToJson(*reparsed) != keystore::ToJson(k)) broken("an encoded keystore parses to itself", text);
  return 0;
}
