// parent_SK_to_lamport_PK as one schedule of SHA-256 compressions.
//
// A child step is 1,796 compressions before its HKDF_mod_r: the salt's two
// key blocks, two HMACs for the PRKs of the two lamport keys, their four key
// blocks, then two HKDF-Expand chains of 255 T(i) at two compressions each,
// 510 one-block hashes of the chunks, and the hash of the 510 digests (255
// blocks and the padding). Each chain is strictly sequential, and so is the
// public-key hash, but the two chains are independent of each other, chunk
// i can be hashed as soon as T(i+1) of its chain exists, and public-key block
// k needs only digests 2k and 2k+1. The compression kernels advance up to
// four independent chaining values in one call, which costs less than that
// many calls where the CPU's SHA unit has room for them (compress.hpp gives
// the measured figures of two kinds of CPU), so each step of the schedule
// below runs what is ready side by side:
//
//   - while the chains run, every compression of one chain is paired with the
//     same compression of the other, and beside them the next public-key
//     block when its two digests exist, else the oldest chunk not yet hashed;
//   - after the chains, the public-key blocks still to come run beside the
//     chunks still to hash, two lanes busy until the last block.
//
// Every decision depends only on counts, never on the data. Everything the
// step computes lives in one Scratch, wiped before the function returns.
#include <algorithm>
#include <array>
#include <cstring>

#include "lib/eip2333/eip2333.hpp"
#include "lib/secret/secret.hpp"
#include "lib/sha256/compress.hpp"
#include "lib/sha256/hmac.hpp"
#include "lib/sha256/sha256.hpp"

namespace orsolan::lib::eip2333 {
namespace {

using sha256::Lane;
using Block = std::array<std::uint8_t, sha256::kBlockSize>;

constexpr std::size_t kHashSize = sha256::kDigestSize;
constexpr std::size_t kChains = 2;
constexpr std::size_t kPkChunks = kChains * kLamportChunks;
constexpr std::size_t kPkSize = kPkChunks * kHashSize;
constexpr std::size_t kPkDataBlocks = kPkSize / sha256::kBlockSize;
static_assert(kPkSize % sha256::kBlockSize == 0, "the public key fills whole blocks, then one of padding");
static_assert(kLamportChunkSize == kHashSize, "a chunk's digest takes the chunk's place");

using sha256::detail::kInnerPad;
using sha256::detail::kLengthOffset;
using sha256::detail::kOuterPad;

// Lanes per step: while the chains run, their two and one more; after them,
// the public key's and one chunk's.
constexpr std::size_t kChainStepLanes = 3;
constexpr std::size_t kTailLanes = 2;
static_assert(kChainStepLanes <= sha256::kMaxLanes && kTailLanes <= sha256::kMaxLanes);

void StoreBitLength(Block& block, std::uint64_t bytes) noexcept {
  const std::uint64_t bits = bytes * 8;
  for (std::size_t i = 0; i < 8; ++i) block[kLengthOffset + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
}

// The block of a message of `size` bytes already in place at its start,
// after `before` bytes hashed: the 0x80 marker, zeros, the bit length.
void PadOneBlock(Block& block, std::size_t size, std::size_t before) noexcept {
  block[size] = 0x80;
  std::fill(block.begin() + static_cast<std::ptrdiff_t>(size) + 1, block.begin() + kLengthOffset, 0);
  StoreBitLength(block, before + size);
}

// The HMAC key block of a key of at most one block, XORed with a pad.
void KeyBlock(Block& block, std::span<const std::uint8_t> key, std::uint8_t pad) noexcept {
  std::fill(block.begin(), block.end(), pad);
  for (std::size_t i = 0; i < key.size(); ++i) block[i] = static_cast<std::uint8_t>(key[i] ^ pad);
}

struct Scratch {
  // The 510 lamport chunks, lamport_0's then lamport_1's; each one's digest
  // replaces it, so in the end this is the lamport public key.
  alignas(64) std::array<std::uint8_t, kPkSize> pk;
  // HMAC key states: the salt's, then each chain's PRK's.
  SHA256_CTX saltInner;
  SHA256_CTX saltOuter;
  std::array<SHA256_CTX, kChains> keyInner;
  std::array<SHA256_CTX, kChains> keyOuter;
  // Each chain's inner and outer hash of its current T(i), and their blocks:
  // T(i-1) | i | padding, and the inner digest | padding.
  std::array<SHA256_CTX, kChains> inner;
  std::array<SHA256_CTX, kChains> outer;
  alignas(16) std::array<Block, kChains> innerBlock;
  alignas(16) std::array<Block, kChains> outerBlock;
  // The chunk hashes of one step: chunk | padding.
  std::array<SHA256_CTX, sha256::kMaxLanes> chunk;
  alignas(16) std::array<Block, sha256::kMaxLanes> chunkBlock;
  SHA256_CTX pkHash;
  alignas(16) Block pkPadding;
  alignas(16) std::array<Block, 2 * kChains> keyBlocks;
  alignas(16) std::array<std::uint8_t, kChains * kHashSize> prk;
};

// Lanes gathered for one step, and what to do with their results.
class Step {
 public:
  void Add(SHA256_CTX& state, const std::uint8_t* block) noexcept { lanes_[count_++] = {&state, block}; }
  [[nodiscard]] std::size_t Count() const noexcept { return count_; }
  void Run() noexcept {
    sha256::CompressLanes(std::span<const Lane>(lanes_.data(), count_));
    count_ = 0;
  }

 private:
  std::array<Lane, sha256::kMaxLanes> lanes_{};
  std::size_t count_ = 0;
};

// The chunk hashes and public-key blocks, fed into steps as they become
// ready. Chunks are hashed in order within each chain.
class Background {
 public:
  explicit Background(Scratch& s) noexcept : s_(s) {
    for (Block& block : s_.chunkBlock) PadOneBlock(block, kHashSize, 0);
    PadOneBlock(s_.pkPadding, 0, kPkSize);
    sha256::StartState(s_.pkHash);
  }

  // Chain c's T(i) is now in its chunk's place.
  void Produced(std::size_t chain) noexcept { ++produced_[chain]; }

  [[nodiscard]] bool Done() const noexcept { return pkNext_ > kPkDataBlocks; }

  // Fills the step up to `lanes` lanes: first the next public-key block if
  // its digests exist, then the oldest chunks not yet hashed.
  void Fill(Step& step, std::size_t lanes) noexcept {
    pkInStep_ = false;
    chunksInStep_ = 0;
    if (!Done() && PkBlockReady(pkNext_) && step.Count() < lanes) {
      const std::uint8_t* block =
          pkNext_ < kPkDataBlocks ? s_.pk.data() + pkNext_ * sha256::kBlockSize : s_.pkPadding.data();
      step.Add(s_.pkHash, block);
      pkInStep_ = true;
    }
    std::array<std::size_t, kChains> next = hashed_;
    while (step.Count() < lanes) {
      const std::size_t chain = next[0] < produced_[0] ? 0 : 1;
      if (next[chain] >= produced_[chain]) break;
      const std::size_t slot = chain * kLamportChunks + next[chain]++;
      const std::size_t q = chunksInStep_++;
      std::memcpy(s_.chunkBlock[q].data(), s_.pk.data() + slot * kHashSize, kHashSize);
      sha256::StartState(s_.chunk[q]);
      chunkSlot_[q] = slot;
      step.Add(s_.chunk[q], s_.chunkBlock[q].data());
    }
  }

  // After the step has run: the digests go to their chunks' places.
  void Finish() noexcept {
    if (pkInStep_) ++pkNext_;
    for (std::size_t q = 0; q < chunksInStep_; ++q) {
      sha256::WriteDigest(s_.chunk[q], s_.pk.data() + chunkSlot_[q] * kHashSize);
      ++hashed_[chunkSlot_[q] / kLamportChunks];
    }
  }

 private:
  [[nodiscard]] bool DigestDone(std::size_t slot) const noexcept {
    return slot < kLamportChunks ? hashed_[0] > slot : hashed_[1] > slot - kLamportChunks;
  }
  [[nodiscard]] bool PkBlockReady(std::size_t k) const noexcept {
    return k == kPkDataBlocks || (DigestDone(2 * k) && DigestDone(2 * k + 1));
  }

  Scratch& s_;
  std::array<std::size_t, kChains> produced_{};
  std::array<std::size_t, kChains> hashed_{};
  std::size_t pkNext_ = 0;
  bool pkInStep_ = false;
  std::size_t chunksInStep_ = 0;
  std::array<std::size_t, sha256::kMaxLanes> chunkSlot_{};
};

// The salt's key states, then PRK_c = HMAC(salt, IKM_c) and its key states,
// for both chains at once.
void SetUpChains(Scratch& s, std::uint32_t index, const std::array<const SecretKey*, kChains>& ikms) noexcept {
  const std::array<std::uint8_t, 4> salt = {
      static_cast<std::uint8_t>(index >> 24U), static_cast<std::uint8_t>(index >> 16U),
      static_cast<std::uint8_t>(index >> 8U), static_cast<std::uint8_t>(index)};
  Step step;
  KeyBlock(s.keyBlocks[0], salt, kInnerPad);
  KeyBlock(s.keyBlocks[1], salt, kOuterPad);
  sha256::StartState(s.saltInner);
  sha256::StartState(s.saltOuter);
  step.Add(s.saltInner, s.keyBlocks[0].data());
  step.Add(s.saltOuter, s.keyBlocks[1].data());
  step.Run();

  for (std::size_t c = 0; c < kChains; ++c) {
    std::copy(ikms[c]->data(), ikms[c]->data() + kSecretKeySize, s.innerBlock[c].begin());
    PadOneBlock(s.innerBlock[c], kSecretKeySize, sha256::kBlockSize);
    sha256::CopyState(s.inner[c], s.saltInner);
    step.Add(s.inner[c], s.innerBlock[c].data());
  }
  step.Run();
  for (std::size_t c = 0; c < kChains; ++c) {
    sha256::WriteDigest(s.inner[c], s.outerBlock[c].data());
    PadOneBlock(s.outerBlock[c], kHashSize, sha256::kBlockSize);
    sha256::CopyState(s.outer[c], s.saltOuter);
    step.Add(s.outer[c], s.outerBlock[c].data());
  }
  step.Run();

  for (std::size_t c = 0; c < kChains; ++c) {
    const std::span<std::uint8_t, kHashSize> prk(s.prk.data() + c * kHashSize, kHashSize);
    sha256::WriteDigest(s.outer[c], prk.data());
    KeyBlock(s.keyBlocks[2 * c], prk, kInnerPad);
    KeyBlock(s.keyBlocks[2 * c + 1], prk, kOuterPad);
    sha256::StartState(s.keyInner[c]);
    sha256::StartState(s.keyOuter[c]);
    step.Add(s.keyInner[c], s.keyBlocks[2 * c].data());
    step.Add(s.keyOuter[c], s.keyBlocks[2 * c + 1].data());
  }
  step.Run();

  // T(1) = HMAC(PRK, 0x01): empty info, then the counter.
  for (std::size_t c = 0; c < kChains; ++c) {
    s.innerBlock[c][0] = 1;
    PadOneBlock(s.innerBlock[c], 1, sha256::kBlockSize);
  }
}

// Both HKDF-Expand chains, with the background work beside them.
void RunChains(Scratch& s, Background& background) noexcept {
  Step step;
  for (std::size_t i = 1; i <= kLamportChunks; ++i) {
    for (std::size_t c = 0; c < kChains; ++c) {
      sha256::CopyState(s.inner[c], s.keyInner[c]);
      step.Add(s.inner[c], s.innerBlock[c].data());
    }
    background.Fill(step, kChainStepLanes);
    step.Run();
    background.Finish();

    for (std::size_t c = 0; c < kChains; ++c) {
      sha256::WriteDigest(s.inner[c], s.outerBlock[c].data());
      sha256::CopyState(s.outer[c], s.keyOuter[c]);
      step.Add(s.outer[c], s.outerBlock[c].data());
    }
    background.Fill(step, kChainStepLanes);
    step.Run();
    background.Finish();

    // T(i) is chunk i-1 of its lamport key, and the start of T(i+1)'s block.
    for (std::size_t c = 0; c < kChains; ++c) {
      sha256::WriteDigest(s.outer[c], s.pk.data() + (c * kLamportChunks + i - 1) * kHashSize);
      sha256::WriteDigest(s.outer[c], s.innerBlock[c].data());
      s.innerBlock[c][kHashSize] = static_cast<std::uint8_t>(i + 1);
      if (i == 1) PadOneBlock(s.innerBlock[c], kHashSize + 1, sha256::kBlockSize);
      background.Produced(c);
    }
  }
}

}  // namespace

CompressedLamportPk ParentSkToLamportPk(const SecretKey& parent, std::uint32_t index) noexcept {
  Scratch s;
  SecretKey notIkm;
  for (std::size_t i = 0; i < kSecretKeySize; ++i) notIkm[i] = static_cast<std::uint8_t>(~parent[i]);

  SetUpChains(s, index, {&parent, &notIkm});
  Background background(s);
  RunChains(s, background);
  Step step;
  while (!background.Done()) {
    background.Fill(step, kTailLanes);
    step.Run();
    background.Finish();
  }

  CompressedLamportPk compressed;
  sha256::WriteDigest(s.pkHash, compressed.data());
  secret::Wipe(&s, sizeof s);
  return compressed;
}

}  // namespace orsolan::lib::eip2333
