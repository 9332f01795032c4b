// The project's SHA-256, HMAC-SHA256 and HKDF-SHA256 against OpenSSL's EVP
// interfaces, through the test reference. One input gives a message cut into
// up to eight pieces at arbitrary places, a key, an info string and an output
// length, and every check runs on them:
//   - SHA-256 of the pieces fed one by one, of the whole at once, and of the
//     message again through the same object after Final;
//   - HMAC of the pieces under the key (any length, longer than a block
//     included), and of the message again through a clone of the keyed object;
//   - HKDF-Extract with the key as salt (empty meaning 32 zero bytes) and the
//     message as input key material;
//   - HKDF-Expand of the key as PRK with the info for every length from 0 to
//     past 8160 bytes, which must fail and leave its output untouched;
//   - the compression kernel's lanes: four messages made from the message
//     (the lane's number, then the message from a place of its own), each
//     padded and carried in a state of its own, which starts 0 to 3 blocks
//     into its message (so no two lanes start from the same state, and the
//     kernel cannot take one lane's state or block for another's unseen);
//     the lanes advance together, 4, 3, 2 and then 1 at a time as the
//     shorter messages end, in positions that turn from call to call.
// Built once for each SHA-256 kernel forced (fuzz_sha256_openssl,
// fuzz_sha256_shani) as well as on the CPU's choice.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/sha256/compress.hpp"
#include "lib/sha256/hkdf.hpp"
#include "lib/sha256/hmac.hpp"
#include "lib/sha256/sha256.hpp"
#include "tests/support/hkdf.hpp"
#include "tests/support/reference.hpp"

namespace {

namespace reference = orsolan::tests::reference;
using reference::Bytes;
using Pieces = std::vector<std::span<const std::uint8_t>>;

// ---- The code under test -----------------------------------------------------
namespace under_test {

namespace sha = orsolan::lib::sha256;

// The digest of the pieces, then of their concatenation through the same
// object, which Final must have left ready for a new message.
std::pair<Bytes, Bytes> Sha256(const Pieces& pieces, std::span<const std::uint8_t> whole) {
  sha::Sha256 hash;
  Bytes first(sha::kDigestSize);
  Bytes second(sha::kDigestSize);
  for (const auto piece : pieces) hash.Update(piece);
  hash.Final(std::span<std::uint8_t, sha::kDigestSize>(first.data(), sha::kDigestSize));
  hash.Update(whole);
  hash.Final(std::span<std::uint8_t, sha::kDigestSize>(second.data(), sha::kDigestSize));
  return {first, second};
}

Bytes Sha256OneShot(std::span<const std::uint8_t> data) {
  Bytes out(sha::kDigestSize);
  sha::Sha256::Hash(data, std::span<std::uint8_t, sha::kDigestSize>(out.data(), sha::kDigestSize));
  return out;
}

// The MAC of the pieces, then of the whole through a clone made after it.
std::pair<Bytes, Bytes> Hmac(std::span<const std::uint8_t> key, const Pieces& pieces,
                             std::span<const std::uint8_t> whole) {
  sha::HmacSha256 mac(key);
  Bytes first(sha::kDigestSize);
  Bytes second(sha::kDigestSize);
  for (const auto piece : pieces) mac.Update(piece);
  mac.Final(std::span<std::uint8_t, sha::kDigestSize>(first.data(), sha::kDigestSize));
  sha::HmacSha256 clone = mac.Clone();
  clone.Update(whole);
  clone.Final(std::span<std::uint8_t, sha::kDigestSize>(second.data(), sha::kDigestSize));
  return {first, second};
}

Bytes HkdfExtract(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm) {
  Bytes prk(sha::kDigestSize);
  sha::HkdfExtract(salt, ikm, std::span<std::uint8_t, sha::kDigestSize>(prk.data(), sha::kDigestSize));
  return prk;
}

// None when it refuses; a refusal must leave the output as it was.
std::optional<Bytes> HkdfExpand(std::span<const std::uint8_t> prk, std::span<const std::uint8_t> info,
                                std::size_t length) {
  Bytes out(length, 0xa5);
  if (!orsolan::tests::HkdfExpandAnyLength(prk, info, out)) {
    if (std::any_of(out.begin(), out.end(), [](std::uint8_t b) { return b != 0xa5; })) return Bytes{0xa5};
    return std::nullopt;
  }
  return out;
}

// The digest of each message, each in a lane of its own: lane n first takes
// its first n blocks alone, then every lane that has blocks left advances by
// one in each call, the lanes turned by `turn` plus the call's number.
std::vector<Bytes> LaneDigests(const std::vector<Bytes>& padded, std::size_t turn) {
  std::vector<SHA256_CTX> states(padded.size());
  std::vector<std::size_t> next(padded.size());
  for (std::size_t n = 0; n < padded.size(); ++n) {
    sha::StartState(states[n]);
    next[n] = std::min(n, padded[n].size() / sha::kBlockSize);
    if (next[n] > 0) sha::CompressBlocks(states[n], padded[n].data(), next[n]);
  }
  for (std::size_t call = 0;; ++call) {
    std::vector<sha::Lane> lanes;
    for (std::size_t n = 0; n < padded.size(); ++n) {
      if (next[n] * sha::kBlockSize < padded[n].size()) {
        lanes.push_back({&states[n], padded[n].data() + next[n] * sha::kBlockSize});
        ++next[n];
      }
    }
    if (lanes.empty()) break;
    std::rotate(lanes.begin(), lanes.begin() + static_cast<std::ptrdiff_t>((turn + call) % lanes.size()), lanes.end());
    sha::CompressLanes(lanes);
  }
  std::vector<Bytes> digests;
  for (const SHA256_CTX& state : states) {
    Bytes digest(sha::kDigestSize);
    sha::WriteDigest(state, digest.data());
    digests.push_back(digest);
  }
  return digests;
}

}  // namespace under_test

// A message with SHA-256's padding: 0x80, zeros, the bit length.
Bytes Padded(Bytes message) {
  const std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
  message.push_back(0x80);
  while (message.size() % 64 != 56) message.push_back(0);
  for (int shift = 56; shift >= 0; shift -= 8) message.push_back(static_cast<std::uint8_t>(bits >> shift));
  return message;
}
// -------------------------------------------------------------------------------

[[noreturn]] void Broken(const char* what, const Bytes& want, const Bytes& got) {
  std::fprintf(stderr, "%s differs from OpenSSL\nwant %s\ngot  %s\n", what, reference::Hex(want).c_str(),
               reference::Hex(got).c_str());
  std::abort();
}

void Expect(const char* what, const Bytes& want, const Bytes& got) {
  if (got != want) Broken(what, want, got);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const Bytes key = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 160));
  const Bytes info = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 80));
  const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 8200);
  std::vector<std::size_t> cuts(in.ConsumeIntegralInRange<std::size_t>(0, 7));
  for (std::size_t& cut : cuts) cut = in.ConsumeIntegral<std::uint16_t>();
  std::array<std::size_t, orsolan::lib::sha256::kMaxLanes> laneStarts{};
  for (std::size_t& start : laneStarts) start = in.ConsumeIntegral<std::uint16_t>();
  const std::size_t turn = in.ConsumeIntegral<std::uint8_t>();
  const Bytes message = in.ConsumeRemainingBytes<std::uint8_t>();

  // Cut places within the message, in order; repeats give empty pieces.
  for (std::size_t& cut : cuts) cut %= message.size() + 1;
  std::sort(cuts.begin(), cuts.end());
  cuts.push_back(message.size());
  Pieces pieces;
  std::size_t at = 0;
  for (const std::size_t cut : cuts) {
    pieces.emplace_back(message.data() + at, cut - at);
    at = cut;
  }

  const Bytes digest = reference::Sha256(message);
  const auto [piecewise, again] = under_test::Sha256(pieces, message);
  Expect("SHA-256 of the pieces", digest, piecewise);
  Expect("SHA-256 after Final", digest, again);
  Expect("SHA-256 at once", digest, under_test::Sha256OneShot(message));

  const Bytes mac = reference::HmacSha256(key, message);
  const auto [macOfPieces, macOfClone] = under_test::Hmac(key, pieces, message);
  Expect("HMAC of the pieces", mac, macOfPieces);
  Expect("HMAC through a clone", mac, macOfClone);

  Expect("HKDF-Extract", reference::HkdfExtract(key, message), under_test::HkdfExtract(key, message));

  const auto expanded = reference::HkdfExpand(key, info, length);
  const auto got = under_test::HkdfExpand(key, info, length);
  if (expanded.has_value() != got.has_value()) {
    std::fprintf(stderr, "HKDF-Expand of %zu bytes: OpenSSL %s, the code under test %s\n", length,
                 expanded ? "gives them" : "refuses", got ? "gives them" : "refuses");
    std::abort();
  }
  if (expanded) Expect("HKDF-Expand", *expanded, *got);

  std::vector<Bytes> laneMessages;
  std::vector<Bytes> padded;
  for (std::size_t n = 0; n < laneStarts.size(); ++n) {
    Bytes m{static_cast<std::uint8_t>(n)};
    m.insert(m.end(), message.begin() + static_cast<std::ptrdiff_t>(laneStarts[n] % (message.size() + 1)),
             message.end());
    padded.push_back(Padded(m));
    laneMessages.push_back(std::move(m));
  }
  const auto laneDigests = under_test::LaneDigests(padded, turn);
  for (std::size_t n = 0; n < laneMessages.size(); ++n) {
    const std::string what = "SHA-256 in lane " + std::to_string(n);
    Expect(what.c_str(), reference::Sha256(laneMessages[n]), laneDigests[n]);
  }
  return 0;
}
