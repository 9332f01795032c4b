// The path walk of the key derivation, on short paths so each run stays
// cheap. The first input byte is the seed's length (0 to 255 bytes), the
// seed's bytes follow, and the rest is the path. The walk never crashes, and
// it fails exactly where and how a plain reading of its rules says: "no path"
// for an empty path, then "seed must be at least 128 bits" before any
// component, then per component, in order, "no entry", "invalid master",
// "not master" or "invalid index %q", each "at path component %d". A path
// that walks gives exactly the key of the test reference (the derivation
// written again on OpenSSL alone), and a path whose indices are written
// another way ("+7", "007", "-0") gives the same key as the plain decimal
// form. For one key in eight (chosen by the key's last byte, so that a
// finding repeats), the key's public key from lib/bls is the reference's too
// (its plain double-and-add on BIGNUM, some 15 ms a key: checking every key
// would slow the walk sevenfold), or, for a key of zero, the error that says
// it has none. Built once for each SHA-256 kernel forced (fuzz_path_openssl,
// fuzz_path_shani) as well as on the CPU's choice. Both revisions of the
// derivation walk every input: the draft under its 128-bit seed rule, the
// 17 September 2020 form under its 256-bit one, each against the reference's
// functions of that revision.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/bls/bls.hpp"
#include "lib/eip2333/eip2333.hpp"
#include "lib/text/text.hpp"
#include "tests/support/reference.hpp"

namespace {

namespace reference = orsolan::tests::reference;

// The code under test.
using orsolan::lib::eip2333::DeriveSkAlongPath;
using orsolan::lib::eip2333::Revision;

// What differs between the revisions: the shortest seed, and the reference.
struct Form {
  Revision revision;
  std::size_t minSeed;
  const char* shortSeed;
  std::optional<reference::Bytes> (*walk)(reference::ByteView, std::span<const std::uint32_t>);
};
constexpr std::array<Form, 2> kForms = {{
    {Revision::kDraft, 16, "seed must be at least 128 bits", &reference::DeriveAlongPath},
    {Revision::kSep2020, 32, "seed must be at least 256 bits", &reference::DeriveAlongPathSep2020},
}};

// Keeps a run to a few derivation steps.
constexpr std::size_t kMaxComponents = 6;
constexpr std::size_t kMaxPath = 96;

// The order r, big-endian.
constexpr std::array<std::uint8_t, 32> kOrder = {0x73, 0xed, 0xa7, 0x53, 0x29, 0x9d, 0x7d, 0x48, 0x33, 0x39, 0xd8,
                                                 0x08, 0x09, 0xa1, 0xd8, 0x05, 0x53, 0xbd, 0xa4, 0x02, 0xff, 0xfe,
                                                 0x5b, 0xfe, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01};

// A component below the master: decimal, optional sign, fitting 31 bits.
std::optional<std::uint32_t> index(std::string_view c) {
  bool negative = false;
  if (!c.empty() && (c[0] == '+' || c[0] == '-')) {
    negative = c[0] == '-';
    c.remove_prefix(1);
  }
  if (c.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char ch : c) {
    if (ch < '0' || ch > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(ch - '0');
    if (v > 2147483647U) return std::nullopt;
  }
  if (negative && v != 0) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

// The error the walk must give, or none when it must succeed.
std::optional<std::string> expectedError(const Form& form, std::size_t seedSize, std::string_view path) {
  if (path.empty()) return "no path";
  if (seedSize < form.minSeed) return form.shortSeed;
  const auto parts = split(path);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string at = " at path component " + std::to_string(i);
    if (parts[i].empty()) return "no entry" + at;
    if (parts[i] == "m") {
      if (i != 0) return "invalid master" + at;
      continue;
    }
    if (i == 0) return "not master" + at;
    if (!index(parts[i])) return "invalid index " + orsolan::lib::text::Quote(parts[i]) + at;
  }
  return std::nullopt;
}

[[noreturn]] void broken(const char* rule, std::string_view path, const std::string& got) {
  std::fprintf(stderr, "contract broken: %s\npath: %s\ngot: %s\n", rule, orsolan::lib::text::Quote(path).c_str(),
               got.c_str());
  std::abort();
}

// The public key lib/bls gives the key, against the reference's.
void checkPublicKey(std::string_view path, const reference::Bytes& key) {
  const auto sk = orsolan::lib::bls::SecretKeyFromBytes(key);
  if (!sk) broken("the key is a BLS secret key", path, sk.error().Text());
  const auto got = orsolan::lib::bls::PublicKeyOf(*sk);
  const bool zero = std::all_of(key.begin(), key.end(), [](std::uint8_t b) { return b == 0; });
  if (zero) {
    if (got) broken("the zero key has no public key", path, "one");
    if (got.error().Text() != "failed to compute public key: secret key is zero") {
      broken("the zero key's error", path, got.error().Text());
    }
    return;
  }
  if (!got) broken("the key has a public key", path, got.error().Text());
  const reference::Bytes pk(got->begin(), got->end());
  const reference::Bytes want = reference::G1Multiply(key);
  if (pk != want) {
    broken("the public key is the reference's", path, reference::Hex(pk) + ", not " + reference::Hex(want));
  }
}

void check(const Form& form, std::span<const std::uint8_t> seed, std::string_view path) {
  const auto want = expectedError(form, seed.size(), path);
  const auto got = DeriveSkAlongPath(seed, path, form.revision);
  if (want) {
    if (got) broken("the walk fails", path, "a key");
    if (got.error().Text() != *want) broken("the walk fails with the expected text", path, got.error().Text());
    return;
  }
  if (!got) broken("the walk succeeds", path, got.error().Text());
  if (!std::lexicographical_compare(got->data(), got->data() + 32, kOrder.begin(), kOrder.end())) {
    broken("the key is below the group order", path, "");
  }

  std::string plain = "m";
  std::vector<std::uint32_t> indices;
  const auto parts = split(path);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    indices.push_back(*index(parts[i]));
    plain += "/" + std::to_string(indices.back());
  }
  const auto wantKey = form.walk(seed, indices);
  const reference::Bytes key(got->span().begin(), got->span().end());
  if (!wantKey || key != *wantKey) {
    const std::string wanted = wantKey ? reference::Hex(*wantKey) : "none";
    broken("the key is the reference's", path, reference::Hex(key) + ", not " + wanted);
  }
  if (key.back() % 8 == 0) checkPublicKey(path, key);

  // The same indices written plainly lead to the same key.
  if (plain != path) {
    const auto again = DeriveSkAlongPath(seed, plain, form.revision);
    if (!again || !(*again == *got)) broken("another spelling of the indices gives the same key", path, plain);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  if (!orsolan::lib::bls::Init(orsolan::lib::bls::kCurveBls12_381)) {
    std::fputs("the BLS library does not initialise\n", stderr);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t seedSize = data[0];
  if (size < 1 + seedSize) return 0;
  const std::span<const std::uint8_t> seed(data + 1, seedSize);
  const std::string_view path(reinterpret_cast<const char*>(data + 1 + seedSize), size - 1 - seedSize);
  if (path.size() > kMaxPath || split(path).size() > kMaxComponents) return -1;  // not worth keeping

  for (const Form& form : kForms) check(form, seed, path);
  return 0;
}
