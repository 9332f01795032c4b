// The JSON form of a keystore: its encoding and its strict parser.
#include <exception>
#include <limits>
#include <new>
#include <string>

#include "lib/hex/hex.hpp"
#include "lib/keystore/keystore.hpp"

namespace orsolan::lib::keystore {
namespace {

using error::Fail;
using error::Result;
using error::Status;
using Json = nlohmann::json;

// A keystore nests four levels deep; anything much deeper is not one, and is
// refused before the JSON parser sees it.
constexpr int kMaxDepth = 16;

Status checkDepth(std::string_view text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxDepth) return Fail("nested too deeply");
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return {};
}

std::string hexOf(std::span<const std::uint8_t> bytes) { return hex::EncodeToString(bytes); }

std::string fieldName(std::string_view parent, std::string_view name) {
  return parent.empty() ? std::string(name) : std::string(parent) + "." + std::string(name);
}

// A member of an object, or an error naming it.
Result<const Json*> member(const Json& object, std::string_view parent, std::string_view name, Json::value_t type) {
  const std::string field = fieldName(parent, name);
  const auto found = object.find(name);
  if (found == object.end()) return Fail(field + ": missing");
  const Json& value = *found;
  switch (type) {
    case Json::value_t::object:
      if (!value.is_object()) return Fail(field + ": must be an object");
      break;
    case Json::value_t::string:
      if (!value.is_string()) return Fail(field + ": must be a string");
      break;
    default:  // an integer of no sign
      if (!value.is_number_unsigned()) return Fail(field + ": must be a non-negative integer");
      break;
  }
  return &value;
}

Result<std::uint64_t> unsignedMember(const Json& object, std::string_view parent, std::string_view name) {
  auto value = member(object, parent, name, Json::value_t::number_unsigned);
  if (!value) return Fail(value.error());
  return (*value)->get<std::uint64_t>();
}

Result<std::string> stringMember(const Json& object, std::string_view parent, std::string_view name) {
  auto value = member(object, parent, name, Json::value_t::string);
  if (!value) return Fail(value.error());
  return (*value)->get<std::string>();
}

Result<const Json*> objectMember(const Json& object, std::string_view parent, std::string_view name) {
  return member(object, parent, name, Json::value_t::object);
}

// Hex of exactly out.size() bytes, either case.
Status hexInto(std::string_view field, std::string_view text, std::span<std::uint8_t> out) {
  if (text.size() != 2 * out.size()) {
    return Fail(std::string(field) + ": must be " + std::to_string(2 * out.size()) + " hex digits");
  }
  const auto decoded = hex::DecodeInto(text, out);
  if (!decoded) return Fail(error::Wrap(field, decoded.error()));
  return {};
}

template <std::size_t N>
Status hexMember(const Json& object, std::string_view parent, std::string_view name, std::array<std::uint8_t, N>& out) {
  auto text = stringMember(object, parent, name);
  if (!text) return Fail(text.error());
  return hexInto(fieldName(parent, name), *text, out);
}

Status functionIs(const Json& module, std::string_view parent, std::string_view expected) {
  auto function = stringMember(module, parent, "function");
  if (!function) return Fail(function.error());
  if (*function != expected) return Fail(std::string(parent) + ".function: must be \"" + std::string(expected) + "\"");
  return {};
}

Status emptyMessage(const Json& module, std::string_view parent) {
  auto message = stringMember(module, parent, "message");
  if (!message) return Fail(message.error());
  if (!message->empty()) return Fail(std::string(parent) + ".message: must be empty");
  return {};
}

Result<std::uint32_t> smallUnsigned(const Json& params, std::string_view name) {
  auto value = unsignedMember(params, "crypto.kdf.params", name);
  if (!value) return Fail(value.error());
  if (*value > std::numeric_limits<std::uint32_t>::max()) {
    return Fail("crypto.kdf.params." + std::string(name) + ": too large");
  }
  return static_cast<std::uint32_t>(*value);
}

Result<KdfParams> parseKdf(const Json& crypto) {
  auto kdf = objectMember(crypto, "crypto", "kdf");
  if (!kdf) return Fail(kdf.error());
  auto function = stringMember(**kdf, "crypto.kdf", "function");
  if (!function) return Fail(function.error());
  auto params = objectMember(**kdf, "crypto.kdf", "params");
  if (!params) return Fail(params.error());
  const Json& p = **params;
  constexpr std::string_view kParams = "crypto.kdf.params";

  KdfParams out;
  if (*function == "scrypt") {
    out.function = Kdf::Scrypt;
    auto n = unsignedMember(p, kParams, "n");
    if (!n) return Fail(n.error());
    out.n = *n;
    auto r = smallUnsigned(p, "r");
    if (!r) return Fail(r.error());
    out.r = *r;
    auto pp = smallUnsigned(p, "p");
    if (!pp) return Fail(pp.error());
    out.p = *pp;
  } else if (*function == "pbkdf2") {
    out.function = Kdf::Pbkdf2;
    auto c = unsignedMember(p, kParams, "c");
    if (!c) return Fail(c.error());
    out.c = *c;
    auto prf = stringMember(p, kParams, "prf");
    if (!prf) return Fail(prf.error());
    if (*prf != "hmac-sha256") return Fail("crypto.kdf.params.prf: must be \"hmac-sha256\"");
  } else {
    return Fail("crypto.kdf.function: must be \"scrypt\" or \"pbkdf2\"");
  }
  auto dklen = unsignedMember(p, kParams, "dklen");
  if (!dklen) return Fail(dklen.error());
  if (*dklen != kDerivedKeySize) return Fail("crypto.kdf.params.dklen: must be 32");

  auto salt = stringMember(p, kParams, "salt");
  if (!salt) return Fail(salt.error());
  if (salt->size() % 2 != 0 || salt->size() < 2 * kMinSaltSize || salt->size() > 2 * kMaxSaltSize) {
    return Fail("crypto.kdf.params.salt: must be " + std::to_string(2 * kMinSaltSize) + " to " +
                std::to_string(2 * kMaxSaltSize) + " hex digits, an even number");
  }
  out.salt.resize(salt->size() / 2);
  if (auto decoded = hexInto("crypto.kdf.params.salt", *salt, out.salt); !decoded) return Fail(decoded.error());
  if (auto message = emptyMessage(**kdf, "crypto.kdf"); !message) return Fail(message.error());
  // Bounds before anyone can run them.
  if (auto checked = CheckKdfParams(out); !checked) return Fail(checked.error());
  return out;
}

bool isUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

// "" or "m" and components of decimal digits below 2^32, each after a "/"
// (EIP-2334's form). A path is not covered by the checksum, so this is the
// only check a damaged one meets.
bool isPath(std::string_view text) {
  if (text.empty()) return true;
  if (text[0] != 'm') return false;
  text.remove_prefix(1);
  while (!text.empty()) {
    if (text[0] != '/') return false;
    text.remove_prefix(1);
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(text[digits] - '0');
      if (++digits > 10 || value > 0xffffffffU) return false;
    }
    if (digits == 0 || (digits > 1 && text[0] == '0')) return false;
    text.remove_prefix(digits);
  }
  return true;
}

Result<Keystore> parseDocument(const Json& root) {
  if (!root.is_object()) return Fail("not a JSON object");
  Keystore keystore;

  auto version = unsignedMember(root, "", "version");
  if (!version) return Fail(version.error());
  if (*version != 4) return Fail("version: must be 4");

  auto crypto = objectMember(root, "", "crypto");
  if (!crypto) return Fail(crypto.error());
  auto kdf = parseKdf(**crypto);
  if (!kdf) return Fail(kdf.error());
  keystore.kdf = std::move(*kdf);

  auto checksum = objectMember(**crypto, "crypto", "checksum");
  if (!checksum) return Fail(checksum.error());
  if (auto f = functionIs(**checksum, "crypto.checksum", "sha256"); !f) return Fail(f.error());
  auto checksumParams = objectMember(**checksum, "crypto.checksum", "params");
  if (!checksumParams) return Fail(checksumParams.error());
  if (auto m = hexMember(**checksum, "crypto.checksum", "message", keystore.checksum); !m) return Fail(m.error());

  auto cipher = objectMember(**crypto, "crypto", "cipher");
  if (!cipher) return Fail(cipher.error());
  if (auto f = functionIs(**cipher, "crypto.cipher", "aes-128-ctr"); !f) return Fail(f.error());
  auto cipherParams = objectMember(**cipher, "crypto.cipher", "params");
  if (!cipherParams) return Fail(cipherParams.error());
  if (auto iv = hexMember(**cipherParams, "crypto.cipher.params", "iv", keystore.iv); !iv) return Fail(iv.error());
  if (auto m = hexMember(**cipher, "crypto.cipher", "message", keystore.cipherMessage); !m) return Fail(m.error());

  if (root.contains("pubkey")) {
    std::array<std::uint8_t, kPublicKeySize> pubkey{};
    if (auto decoded = hexMember(root, "", "pubkey", pubkey); !decoded) return Fail(decoded.error());
    keystore.pubkey = pubkey;
  }
  auto path = stringMember(root, "", "path");
  if (!path) return Fail(path.error());
  if (!isPath(*path)) return Fail("path: must be empty or m/ and numbers below 2^32, separated by /");
  keystore.path = std::move(*path);
  auto uuid = stringMember(root, "", "uuid");
  if (!uuid) return Fail(uuid.error());
  if (!isUuid(*uuid)) return Fail("uuid: must be a UUID (8-4-4-4-12 hex digits)");
  keystore.uuid = std::move(*uuid);
  if (root.contains("description")) {
    auto description = stringMember(root, "", "description");
    if (!description) return Fail(description.error());
    keystore.description = std::move(*description);
  }
  return keystore;
}

}  // namespace

nlohmann::ordered_json ToJson(const Keystore& k) {
  nlohmann::ordered_json params;
  params["dklen"] = kDerivedKeySize;
  if (k.kdf.function == Kdf::Scrypt) {
    params["n"] = k.kdf.n;
    params["r"] = k.kdf.r;
    params["p"] = k.kdf.p;
  } else {
    params["c"] = k.kdf.c;
    params["prf"] = "hmac-sha256";
  }
  params["salt"] = hexOf(k.kdf.salt);

  nlohmann::ordered_json kdf;
  kdf["function"] = k.kdf.function == Kdf::Scrypt ? "scrypt" : "pbkdf2";
  kdf["params"] = std::move(params);
  kdf["message"] = "";
  nlohmann::ordered_json checksum;
  checksum["function"] = "sha256";
  checksum["params"] = nlohmann::ordered_json::object();
  checksum["message"] = hexOf(k.checksum);
  nlohmann::ordered_json cipher;
  cipher["function"] = "aes-128-ctr";
  cipher["params"] = {{"iv", hexOf(k.iv)}};
  cipher["message"] = hexOf(k.cipherMessage);

  nlohmann::ordered_json out;
  out["crypto"] = {{"kdf", std::move(kdf)}, {"checksum", std::move(checksum)}, {"cipher", std::move(cipher)}};
  out["description"] = k.description;
  if (k.pubkey) out["pubkey"] = hexOf(*k.pubkey);
  out["path"] = k.path;
  out["uuid"] = k.uuid;
  out["version"] = 4;
  return out;
}

Result<Keystore> Parse(std::string_view text) {
  if (text.size() > kMaxFileBytes) return Fail("more than " + std::to_string(kMaxFileBytes) + " bytes");
  if (auto depth = checkDepth(text); !depth) return Fail(depth.error());
  try {
    const Json root = Json::parse(text.begin(), text.end());
    return parseDocument(root);
  } catch (const Json::parse_error& e) {
    // Only the place: the parser's own text quotes what it last read, which
    // may be a secret when the file given is not a keystore at all.
    return Fail("not JSON (at byte " + std::to_string(e.byte) + ")");
  } catch (const std::bad_alloc&) {
    throw;  // the program's out-of-memory path
  } catch (const std::exception& e) {
    return Fail(std::string("not a keystore: ") + e.what());
  }
}

}  // namespace orsolan::lib::keystore
