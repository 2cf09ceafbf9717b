// Published digests of each hash, the block-boundary lengths, and the two entry families.

#include <gtest/gtest.h>

#include <string>

#include "data/crypto/Blowfish.h"
#include "data/crypto/HashProviders.h"
#include "data/crypto/Md4.h"
#include "data/crypto/Md5.h"
#include "data/crypto/Ripemd160.h"
#include "data/crypto/Sha1.h"
#include "data/crypto/tests/CryptoTestSupport.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

using test::ToHex;

// Starts with Init, which is what lets CheckVectors run a whole list through one object.
std::string Digest(THash_MD4& hash, const std::string& message) {
  hash.Init();
  hash.Calc(message.data(), static_cast<Integer>(message.size()));
  hash.Done();
  return ToHex(hash.DigestKey(), static_cast<std::size_t>(hash.DigestKeySize()));
}

std::string MillionA(THash_MD4& hash) {
  const std::string chunk(1000, 'a');
  hash.Init();
  // 1000 is 15 blocks of 64 and 40 bytes over, so the feeds begin at shifting places in the block
  // buffer rather than always on a boundary.
  for (int i = 0; i < 1000; ++i) hash.Calc(chunk.data(), 1000);
  hash.Done();
  return ToHex(hash.DigestKey(), static_cast<std::size_t>(hash.DigestKeySize()));
}

const std::string Alphabet = "abcdefghijklmnopqrstuvwxyz";
const std::string AlphaNumeric = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const std::string Digits80 = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
// These 56 bytes, like the 62 of AlphaNumeric, leave no room for the 9 bytes of marker and length,
// so the padding spills into a second block. Digits80 instead fills one block and leaves 16 bytes.
const std::string Overlapping = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

struct DigestVector {
  std::string message;
  const char* digest;
};

void CheckVectors(THash_MD4& hash, std::initializer_list<DigestVector> vectors) {
  for (const auto& v : vectors) EXPECT_EQ(Digest(hash, v.message), v.digest) << '"' << v.message << '"';
}

TEST(HashVectors, Md4Rfc1320) {
  THash_MD4 md4;
  CheckVectors(md4, {{"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
                     {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
                     {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
                     {"message digest", "d9130a8164549fe818874806e1c7014b"},
                     {Alphabet, "d79e1c308aa5bbcdeea8ed63df412da9"},
                     {AlphaNumeric, "043f8582f241db351ce627e153e7f0e4"},
                     {Digits80, "e33b4ddc9c38f2199c3e7b164fcc0536"}});
}

TEST(HashVectors, Md5Rfc1321) {
  THash_MD5 md5;
  CheckVectors(md5, {{"", "d41d8cd98f00b204e9800998ecf8427e"},
                     {"a", "0cc175b9c0f1b6a831c399e269772661"},
                     {"abc", "900150983cd24fb0d6963f7d28e17f72"},
                     {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                     {Alphabet, "c3fcd3d76192e4007dfb496cca67e13b"},
                     {AlphaNumeric, "d174ab98d277d9f5a5611c2c9f419d9f"},
                     {Digits80, "57edf4a22be3c955ac49da2e2107b67a"}});
}

TEST(HashVectors, Ripemd160) {
  THash_RipeMD160 ripemd;
  CheckVectors(ripemd, {{"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
                        {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
                        {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
                        {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
                        {Alphabet, "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
                        {Overlapping, "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
                        {AlphaNumeric, "b0e20b6e3116640286ed3a87a5713079b21f5189"},
                        {Digits80, "9b752e45573d4b39f4dbd3323cab82bf63326bfb"}});
  EXPECT_EQ(MillionA(ripemd), "52783243c1697bdbe16d37f97f68f08325dc1528");
}

TEST(HashVectors, Sha1Fips180_1) {
  THash_SHA1 sha1;
  CheckVectors(sha1, {{"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
                      {Overlapping, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
                      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"}});
  EXPECT_EQ(MillionA(sha1), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// SHA-0 differs from SHA-1 only in lacking the one-bit rotation in the message schedule, so the
// same messages must give other digests than in the SHA-1 test.
TEST(HashVectors, ShaWithoutRotationIsSha0) {
  THash_SHA sha;
  EXPECT_FALSE(sha.RotateFlag());
  CheckVectors(sha, {{"abc", "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880"},
                     {Overlapping, "d2516ee1acfa5baf33dfc1c471e438449ef134c8"}});
  EXPECT_EQ(MillionA(sha), "3232affa48628a26653b5aaa44541fd90d690603");
}

TEST(HashFramework, DigestSizes) {
  // GetHashSize counts bits while DigestKeySize counts bytes: SHA-1's 160 bits are 20 bytes.
  EXPECT_EQ(TSHA1CryptoServiceProvider().GetHashSize(), 160);
  EXPECT_EQ(TMD5CryptoServiceProvider().GetHashSize(), 128);
  EXPECT_EQ(THash_MD4().DigestKeySize(), 16);
  EXPECT_EQ(THash_RipeMD160().DigestKeySize(), 20);
}

TEST(HashFramework, PiecesAcrossTheBlockBufferGiveTheSameDigest) {
  // Every split of a 130-byte message into two feeds: partial buffer fills, straight blocks,
  // leftovers.
  std::string message(130, '\0');
  // The factor 13 is odd, so the 130 bytes all differ modulo 256, and a lost, doubled or swapped
  // byte changes the message.
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>(i * 13 + 5);
  THash_MD5 whole;
  const std::string expected = Digest(whole, message);
  // Splits 0 and 130 make one feed empty. At 70 the first feed hashes one block and keeps 6 bytes;
  // the second fills the buffer with 58 and leaves 2.
  for (Integer split = 0; split <= 130; ++split) {
    THash_MD5 md5;
    md5.Init();
    md5.Calc(message.data(), split);
    md5.Calc(message.data() + split, 130 - split);
    md5.Done();
    EXPECT_EQ(ToHex(md5.DigestKey(), 16), expected) << "split at " << split;
  }
}

TEST(HashFramework, ComputeHashTwiceGivesTheSameDigest) {
  TSHA1CryptoServiceProvider sha1;
  TBytes abc = TBytes::FromString("abc");
  TBytes first = sha1.ComputeHash(abc);
  TBytes second = sha1.ComputeHash(abc);
  EXPECT_EQ(ToHex(first.Data(), first.Length()), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_TRUE(first.SameContent(second));
  // The provider keeps the last digest, so Hash can be read after ComputeHash has returned.
  EXPECT_TRUE(sha1.Hash().SameContent(second));

  TMD5CryptoServiceProvider md5;
  TBytes range = TBytes::FromString("xxabcxx");
  // Offset 2 and count 3 select "abc", so the surrounding x's must not enter the digest.
  TBytes digest = md5.ComputeHash(range, 2, 3);
  EXPECT_EQ(ToHex(digest.Data(), digest.Length()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(HashFramework, TransformsKeepTheStateUntilTheFinalBlock) {
  TMD5CryptoServiceProvider md5;
  // There is no digest to read until a message has been finished.
  EXPECT_TRUE(md5.Hash().IsEmpty());
  TBytes message = TBytes::FromString("message digest");
  md5.TransformBlock(message, 0, 7);
  // State is 1 while a message is open and returns to 0 with the final block. The message goes in
  // as 7 + 4 + 3 bytes.
  EXPECT_EQ(md5.State(), 1);
  TBytes copy(14);
  // Hashes the four bytes and also copies them to the given offset of the target, returning how
  // many were taken.
  EXPECT_EQ(md5.TransformBlockCopy(message, 7, 4, copy, 0), 4);
  EXPECT_EQ(copy.ToString().substr(0, 4), " dig");
  md5.TransformFinalBlock(message, 11, 3);
  EXPECT_EQ(md5.State(), 0);
  EXPECT_EQ(ToHex(md5.Hash().Data(), md5.Hash().Length()), "f96b697d7cb7938d525a2f31aaf161d0");

  // The road the encryptor takes: raw memory, then an empty final block.
  TSHA1CryptoServiceProvider sha1;
  sha1.Initialize();
  // Only feeds the bytes, despite its name; the digest appears once TransformFinalBlock closes the
  // message.
  sha1.ComputeHashPtr("abc", 3);
  sha1.TransformFinalBlock(TBytes(), 0, 0);
  EXPECT_EQ(ToHex(sha1.Hash().Data(), sha1.Hash().Length()), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(HashFramework, RangesOutsideTheArrayAreRefused) {
  TMD5CryptoServiceProvider md5;
  TBytes small(4);
  // The range 2 + 3 ends at 5, one past the 4-byte array; the next call fails on its negative
  // offset.
  EXPECT_THROW(md5.ComputeHash(small, 2, 3), EAssertionFailed);
  EXPECT_THROW(md5.TransformBlock(small, -1, 2), EAssertionFailed);
}

TEST(HashFramework, BaseClassFeedsAreNotProvided) {
  THash_MD4 md4;
  // A plain THash_MD4 refuses all four entries, whereas TSHA1CryptoServiceProvider accepts
  // Initialize and ComputeHashPtr in the test above.
  EXPECT_THROW(md4.HashCore(TBytes(4), 0, 4), EAssertionFailed);
  EXPECT_THROW(md4.HashFinal(), EAssertionFailed);
  EXPECT_THROW(md4.Initialize(), EAssertionFailed);
  EXPECT_THROW(md4.ComputeHashPtr("x", 1), EAssertionFailed);
}

TEST(HashFramework, CodeFinishesTheDigestOnlyWhenTheStateIsKept) {
  THash_MD5 md5;
  Byte ignored[4] = {};
  md5.Calc("abc", 3);
  md5.Code(ignored, 4, TProtectionAction::KeepState);  // Init first, so "abc" is dropped
  // This is MD5's digest of the empty message, so the four bytes handed to Code do not enter the
  // hash either.
  EXPECT_EQ(ToHex(md5.DigestKey(), 16), "d41d8cd98f00b204e9800998ecf8427e");
  md5.Code(ignored, 4, TProtectionAction::Encipher);  // ends with Init: the initial state
  // MD5's first initial word, 0x67452301, is stored low byte first and so reads 01234567.
  EXPECT_EQ(ToHex(md5.DigestKey(), 16), "0123456789abcdeffedcba9876543210");
}

TEST(HashFramework, ChainedCipherEnciphersTheDigest) {
  TCipher_Blowfish cipher;
  cipher.SetKey(TBytes::FromString("digest key"));
  TSHA1CryptoServiceProvider sha1;
  // The hash is handed a plain pointer to the cipher. The cipher is declared first and therefore
  // outlives it.
  sha1.SetChain(&cipher);
  TBytes digest = sha1.ComputeHash(TBytes::FromString("abc"));

  test::Bytes expected = test::FromHex("a9993e364706816aba3e25717850c26c9cd0d89d");
  // The same cipher object enciphered the digest inside ComputeHash, so the match also relies on
  // both runs starting from the same chaining state. The 20 bytes are two 8-byte blocks and a
  // 4-byte tail.
  cipher.Code(expected.data(), 20, TProtectionAction::Encipher);
  EXPECT_EQ(ToHex(digest.Data(), digest.Length()), ToHex(expected));
}

// Messages past 4 GiB keep their full bit length in the padding; hashing that much in a test
// takes too long, so the count is moved on by 4 GiB behind the engine's back.
class CapturingMd5 : public THash_MD5 {
 public:
  // The count is in bytes, and 2^32 is a multiple of 64, so the position within the current block
  // stays as it was.
  void SkipFourGiB() { count_ += UInt64{1} << 32; }
  test::Bytes lastBlock;

 protected:
  // Each call overwrites the copy, so after Done it holds the final padded block.
  void Transform(const Byte* block) override {
    lastBlock.assign(block, block + BlockSize);
    THash_MD5::Transform(block);
  }
};

TEST(HashFramework, LengthCountIsSixtyFourBits) {
  CapturingMd5 md5;
  md5.Init();
  md5.Calc("abc", 3);
  md5.SkipFourGiB();
  md5.Done();
  // Must stop the test on failure, because the next check reads the 8 bytes from offset 56.
  ASSERT_EQ(md5.lastBlock.size(), 64u);
  // (2^32 + 3) × 8 bits, little-endian.
  EXPECT_EQ(ToHex(md5.lastBlock.data() + 56, 8), "1800000008000000");
}

TEST(HashFramework, DoneTwicePadsTwice) {
  THash_MD5 md5;
  md5.Init();
  md5.Done();
  const std::string once = ToHex(md5.DigestKey(), 16);
  // Done does not reset the state: a second call pads and hashes on from the finished digest. Read
  // the digest after one Done, and call Init before the next message.
  md5.Done();
  EXPECT_NE(ToHex(md5.DigestKey(), 16), once);
}

}  // namespace
}  // namespace tervane
