// The fast paths of the ciphers and of SHA-1 against the generic code on the same inputs: the
// processor's AES and SHA instructions (masked off for the reference) and the ciphers' own loops
// over whole chained blocks (against the framework's block-by-block chaining through Encode).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "data/crypto/Blowfish.h"
#include "data/crypto/Cast128.h"
#include "data/crypto/Des.h"
#include "data/crypto/Rc4.h"
#include "data/crypto/Rijndael.h"
#include "data/crypto/Sha1.h"
#include "data/crypto/tests/CryptoTestSupport.h"
#include "platform/system/CpuFeatures.h"

namespace tervane {
namespace {

using test::Bytes;
using test::RandomBytes;
using test::ToHex;

// The cipher with the framework's own chaining, one Encode or Decode call per block.
template <class Cipher>
class BlockByBlock : public Cipher {
 public:
  using Cipher::Cipher;

 protected:
  // The qualified call bypasses virtual dispatch, so the framework's chaining runs even where
  // Cipher brings its own loop. Without the TSymmetricAlgorithm prefix the override would call
  // itself without end.
  void EncodeBlocks(Byte* data, Integer blocks, Byte* chain) override {
    TSymmetricAlgorithm::EncodeBlocks(data, blocks, chain);
  }
  void DecodeBlocks(Byte* data, Integer blocks, Byte* chain) override {
    TSymmetricAlgorithm::DecodeBlocks(data, blocks, chain);
  }
};

// One row of the table. Each make call returns a new object, so no chaining state passes from one
// run to the next; true gives the BlockByBlock variant and false the cipher as it ships. keyLength
// counts bytes.
struct CipherCase {
  std::string name;
  std::function<std::unique_ptr<TSymmetricAlgorithm>(bool blockByBlock)> make;
  Integer keyLength;
};

// Fixes the cipher type inside the lambda, so ciphers of unrelated classes fit in one vector of
// CipherCase.
template <class Cipher>
std::function<std::unique_ptr<TSymmetricAlgorithm>(bool)> Maker() {
  return [](bool blockByBlock) -> std::unique_ptr<TSymmetricAlgorithm> {
    if (blockByBlock) return std::make_unique<BlockByBlock<Cipher>>();
    return std::make_unique<Cipher>();
  };
}

const TCpuFeatures kNoExtensions{};

// Enciphers `message` in the given pieces with a fresh cipher keyed by `key` and `iv`.
Bytes Encipher(TSymmetricAlgorithm& cipher, const Bytes& key, const Bytes& iv, Bytes message,
               std::initializer_list<std::size_t> pieces) {
  // The message arrives by value, so working in place changes only this copy, which is then
  // returned.
  cipher.SetKey(key.data(), static_cast<Integer>(key.size()));
  cipher.SetIV(iv.data(), 0, cipher.BlockSize());
  std::size_t done = 0;
  for (std::size_t piece : pieces) {
    // Clamping lets one list of pieces serve any length. With a 16-byte block and the pieces 32, 3
    // and 16, a 53-byte message leaves 2 bytes for the call after the loop, while a 1-byte message
    // gives 1, 0, 0 and then 0.
    piece = std::min(piece, message.size() - done);
    cipher.EncryptInPlace(message.data() + done, static_cast<Integer>(piece));
    done += piece;
  }
  // Takes whatever the pieces left, which is the whole message when the list is empty.
  cipher.EncryptInPlace(message.data() + done, static_cast<Integer>(message.size() - done));
  return message;
}

Bytes Decipher(TSymmetricAlgorithm& cipher, const Bytes& key, const Bytes& iv, Bytes message) {
  cipher.SetKey(key.data(), static_cast<Integer>(key.size()));
  cipher.SetIV(iv.data(), 0, cipher.BlockSize());
  cipher.DecryptInPlace(message.data(), static_cast<Integer>(message.size()));
  return message;
}

TEST(CipherFastPaths, WholeBlocksAndInstructionsMatchTheGenericCode) {
  const std::vector<CipherCase> cases = {
      {"Rijndael-128", Maker<TCipher_Rijndael>(), 16}, {"Rijndael-192", Maker<TCipher_Rijndael>(), 24},
      {"Rijndael-256", Maker<TCipher_Rijndael>(), 32}, {"Blowfish", Maker<TCipher_Blowfish>(), 16},
      {"CAST-128 (12 rounds)", Maker<TCipher_Cast128>(), 10}, {"CAST-128", Maker<TCipher_Cast128>(), 16},
      {"RC4", Maker<TCipher_RC4>(), 16},
  };
  // The fixed seed makes a failing case come back on the next run.
  std::mt19937 random(30);
  for (const CipherCase& c : cases) {
    const int block = c.make(false)->BlockSize();
    // For a 16-byte block these are 0, 1, 15, 16, 53 and 4103 bytes: nothing, a part of a block,
    // exactly one block, and whole blocks with a tail. The last is 256 blocks and 7 bytes, long
    // enough to keep a multi-block loop busy.
    for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t(block - 1), std::size_t(block),
                               std::size_t(3 * block + 5), std::size_t{4096 + 7}}) {
      SCOPED_TRACE(c.name + ", " + std::to_string(length) + " bytes");
      const Bytes key = RandomBytes(random, static_cast<std::size_t>(c.keyLength));
      const Bytes iv = RandomBytes(random, static_cast<std::size_t>(block));
      const Bytes message = RandomBytes(random, length);

      Bytes expected;
      {
        // The mask is confined to these braces, so only the reference is made without the
        // processor's instructions; the comparisons below run after it has gone.
        TCpuFeatureMask generic(kNoExtensions);
        expected = Encipher(*c.make(true), key, iv, message, {});
        // The reference has to undo itself before it is used to judge the fast code.
        EXPECT_EQ(Decipher(*c.make(true), key, iv, expected), message);
      }
      // One call, and pieces that cut blocks and the chain anywhere.
      EXPECT_EQ(ToHex(Encipher(*c.make(false), key, iv, message, {})), ToHex(expected));
      // Pieces are compared with the same pieces, not with the one-call result, so the test does
      // not assume that cutting inside a block leaves the ciphertext unchanged.
      EXPECT_EQ(ToHex(Encipher(*c.make(false), key, iv, message, {std::size_t(2 * block), 3, std::size_t(block)})),
                ToHex(Encipher(*c.make(true), key, iv, message, {std::size_t(2 * block), 3, std::size_t(block)})));
      // Deciphers the reference's output rather than the fast path's own, so matching mistakes in
      // the two fast directions cannot cancel out.
      EXPECT_EQ(ToHex(Decipher(*c.make(false), key, iv, expected)), ToHex(message));
    }
  }
}

// With no pieces the message goes in with a single Calc; otherwise the last Calc feeds the rest,
// which may be empty.
std::string Sha1Hex(const Bytes& message, std::initializer_list<std::size_t> pieces = {}) {
  THash_SHA1 hash;
  hash.Init();
  std::size_t done = 0;
  for (std::size_t piece : pieces) {
    piece = std::min(piece, message.size() - done);
    hash.Calc(message.data() + done, static_cast<Integer>(piece));
    done += piece;
  }
  hash.Calc(message.data() + done, static_cast<Integer>(message.size() - done));
  hash.Done();
  return ToHex(hash.DigestKey(), static_cast<std::size_t>(hash.DigestKeySize()));
}

TEST(HashFastPaths, Sha1InstructionsMatchTheGenericCode) {
  // Without the instructions both sides would run the same code and the comparison would show
  // nothing.
  if (!CpuFeatures().Sha) GTEST_SKIP() << "the processor has no SHA instructions";
  std::mt19937 random(31);
  // Padding adds one marker byte and an 8-byte length, so 55 bytes still fit one 64-byte block (55
  // + 1 + 8) and 56 need a second. 119 is the same limit one block later.
  for (std::size_t length : {0, 1, 55, 56, 63, 64, 65, 119, 128, 1000, 100000}) {
    SCOPED_TRACE(std::to_string(length) + " bytes");
    const Bytes message = RandomBytes(random, length);
    std::string expected;
    {
      TCpuFeatureMask generic(kNoExtensions);
      expected = Sha1Hex(message);
    }
    EXPECT_EQ(Sha1Hex(message), expected);
    // The first 7 bytes leave a part-filled block, so the later pieces start off the block
    // boundary. At 119 bytes the feeds are 7, 64, 48 and 0.
    EXPECT_EQ(Sha1Hex(message, {7, 64, 100}), expected);
  }
  // The loop shows only that the two paths agree; this published digest ties the instruction path
  // to SHA-1 itself.
  EXPECT_EQ(Sha1Hex(test::FromText("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace
}  // namespace tervane
