// Published single-block vectors of each cipher, run through the cipher's own block operations,
// and the block-size behaviours that vectors alone do not show.

#include <gtest/gtest.h>

#include <memory>

#include "data/crypto/Blowfish.h"
#include "data/crypto/Cast128.h"
#include "data/crypto/Des.h"
#include "data/crypto/Rc4.h"
#include "data/crypto/Rijndael.h"
#include "data/crypto/tests/CryptoTestSupport.h"

namespace tervane {
namespace {

using test::Bytes;
using test::FromHex;
using test::ToHex;

struct BlockVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Enciphers and deciphers each vector's block with a fresh key, as ECB.
void CheckBlockVectors(TSymmetricAlgorithm& algorithm, std::initializer_list<BlockVector> vectors) {
  for (const BlockVector& v : vectors) {
    SCOPED_TRACE(std::string("key ") + v.key + ", plain " + v.plain);
    Bytes key = FromHex(v.key);
    algorithm.SetKey(key.data(), static_cast<Integer>(key.size()));
    Bytes block = FromHex(v.plain);
    ASSERT_EQ(block.size(), static_cast<std::size_t>(algorithm.BlockSize()));
    algorithm.Encode(block.data(), 0, 0);
    EXPECT_EQ(ToHex(block), ToHex(FromHex(v.cipher)));
    algorithm.Decode(block.data(), 0, 0);
    EXPECT_EQ(ToHex(block), ToHex(FromHex(v.plain)));
  }
}

TEST(CipherVectors, RijndaelFips197) {
  TCipher_Rijndael aes;
  CheckBlockVectors(aes, {
      // Appendix B
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
      // Appendix C.1 to C.3
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
       "8ea2b7ca516745bfeafc49904b496089"},
  });
}

TEST(CipherVectors, RijndaelRoundsFollowTheKeyLength) {
  TCipher_Rijndael aes;
  for (auto [length, rounds] : {std::pair{16, 10}, {24, 12}, {32, 14}}) {
    aes.SetKey(Bytes(static_cast<std::size_t>(length), 7).data(), length);
    EXPECT_EQ(aes.Rounds(), rounds);
  }
}

TEST(CipherVectors, Des) {
  TCipher_1DES des;
  CheckBlockVectors(des, {
      // FIPS 81, appendix B: "Now is t" under 0123456789abcdef
      {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
      {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
      // SP 800-17 known-answer tests: variable plain text and variable key
      {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
      {"0101010101010101", "4000000000000000", "dd7f121ca5015619"},
      {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
      {"4001010101010101", "0000000000000000", "0eec1487dd8c26d5"},
  });
}

TEST(CipherVectors, DesParityBitsAreIgnored) {
  TCipher_1DES des;
  Bytes block = FromHex("4e6f772069732074");
  Bytes key = FromHex("0123456789abcdef");
  for (auto& b : key) b ^= 1;  // flip every parity bit
  des.SetKey(key.data(), 8);
  des.Encode(block.data(), 0, 0);
  EXPECT_EQ(ToHex(block), "3fa40e8a984d4815");
}

TEST(CipherVectors, TripleDesSp80067) {
  TCipher_3DES tdes;
  Bytes key = FromHex("0123456789abcdef 23456789abcdef01 456789abcdef0123");
  tdes.SetKey(key.data(), 24);
  Bytes text = test::FromText("The qufck brown fox jump");
  for (std::size_t i = 0; i < text.size(); i += 8) tdes.Encode(text.data() + i, 0, 0);
  EXPECT_EQ(ToHex(text), "a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900");
  for (std::size_t i = 0; i < text.size(); i += 8) tdes.Decode(text.data() + i, 0, 0);
  EXPECT_EQ(text, test::FromText("The qufck brown fox jump"));
}

TEST(CipherVectors, TripleDesWithOneKeyEqualsDes) {
  // K1 = K2 = K3 collapses EDE to one DES pass.
  TCipher_3DES tdes;
  tdes.SetKey(FromHex("0123456789abcdef0123456789abcdef0123456789abcdef").data(), 24);
  Bytes block = FromHex("4e6f772069732074");
  tdes.Encode(block.data(), 0, 0);
  EXPECT_EQ(ToHex(block), "3fa40e8a984d4815");
}

TEST(CipherVectors, TripleDesSixteenByteKeyRepeatsTheFirstKey) {
  Bytes key24 = FromHex("0123456789abcdef 23456789abcdef01 0123456789abcdef");
  TCipher_3DES two;
  TCipher_3DES three;
  two.SetKey(key24.data(), 16);
  three.SetKey(key24.data(), 24);
  Bytes a = FromHex("5468652071756663");
  Bytes b = a;
  two.Encode(a.data(), 0, 0);
  three.Encode(b.data(), 0, 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(two.KeySize(), 16);
}

TEST(CipherVectors, BlowfishEcbSet) {
  TCipher_Blowfish blowfish;
  CheckBlockVectors(blowfish, {
      {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
      {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
      {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
      {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
      {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
      {"1111111111111111", "0123456789abcdef", "7d0cc630afda1ec7"},
      {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
      {"7ca110454a1a6e57", "01a1d6d039776742", "59c68245eb05282b"},
  });
}

TEST(CipherVectors, BlowfishVariableKeyLengths) {
  // The set's key-length series: prefixes of one key, enciphering FEDCBA9876543210 (lengths
  // below 4 bytes are not legal keys here).
  const Bytes fullKey = FromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f0011223344556677");
  const char* expected[] = {
      "be1e639408640f05", "b39e44481bdb1e6e", "9457aa83b1928c0d", "8bb77032f960629d", "e87a244e2cc85e82",
      "15750e7a4f4ec577", "122ba70b3ab64ae0", "3a833c9affc537f6", "9409da87a90f6bf2", "884f80625060b8b4",
      "1f85031c19e11968", "79d9373a714ca34f", "93142887ee3be15c", "03429e838ce2d14b", "a4299e27469ff67b",
      "afd5aed1c1bc96a8", "10851c0e3858da9f", "e6f51ed79b9db21f", "64a6e14afd36b46f", "80c7d7d45a5479ad",
      "05044b62fa52d080"};
  TCipher_Blowfish blowfish;
  for (int length = 4; length <= 24; ++length) {
    blowfish.SetKey(fullKey.data(), length);
    Bytes block = FromHex("fedcba9876543210");
    blowfish.Encode(block.data(), 0, 0);
    EXPECT_EQ(ToHex(block), expected[length - 4]) << "key length " << length;
  }
}

TEST(CipherVectors, Cast128Rfc2144) {
  TCipher_Cast128 cast;
  CheckBlockVectors(cast, {
      {"0123456712345678234567893456789a", "0123456789abcdef", "238b4fe5847e44b2"},
      {"01234567123456782345", "0123456789abcdef", "eb6a711a2c02271b"},
      {"0123456712", "0123456789abcdef", "7ac816d16e9b302e"},
  });
}

TEST(CipherVectors, Cast128RoundsFollowTheKeyLength) {
  TCipher_Cast128 cast;
  Bytes key(16, 0x5A);
  cast.SetKey(key.data(), 10);
  EXPECT_EQ(cast.Rounds(), 12);
  cast.SetKey(key.data(), 11);
  EXPECT_EQ(cast.Rounds(), 16);
}

// The RFC's full maintenance test: a million steps of four encryptions, with keys that change at
// every step, so it exercises the key schedule as much as the rounds.
TEST(CipherVectors, Cast128MaintenanceTest) {
  Bytes a = FromHex("0123456712345678234567893456789a");
  Bytes b = a;
  TCipher_Cast128 withA;
  TCipher_Cast128 withB;
  for (int i = 0; i < 1000000; ++i) {
    withB.SetKey(b.data(), 16);
    withB.Encode(a.data(), 0, 0);
    withB.Encode(a.data(), 2, 0);
    withA.SetKey(a.data(), 16);
    withA.Encode(b.data(), 0, 0);
    withA.Encode(b.data(), 2, 0);
  }
  EXPECT_EQ(ToHex(a), "eea9d0a249fd3ba6b3436fb89d6dca92");
  EXPECT_EQ(ToHex(b), "b2c95eb00c31ad7180ac05b8e83d696e");
}

// The RFC's S-boxes are built from bent functions: each of the 32 output bits of every box, as a
// function of the input byte, has a Walsh spectrum of ±16 everywhere. A wrong digit anywhere in a
// box breaks that for the bits it touches.
#include "data/crypto/Cast128Tables.inc"

TEST(CipherVectors, Cast128SBoxColumnsAreBent) {
  for (int box = 0; box < 8; ++box) {
    for (int bit = 0; bit < 32; ++bit) {
      int spectrum[256];
      for (int x = 0; x < 256; ++x) spectrum[x] = ((kSBoxes[box][x] >> bit) & 1) ? -1 : 1;
      for (int half = 1; half < 256; half *= 2) {
        for (int i = 0; i < 256; i += 2 * half) {
          for (int j = i; j < i + half; ++j) {
            int u = spectrum[j];
            int v = spectrum[j + half];
            spectrum[j] = u + v;
            spectrum[j + half] = u - v;
          }
        }
      }
      for (int value : spectrum) {
        ASSERT_EQ(value * value, 256) << "S" << box + 1 << ", output bit " << bit;
      }
    }
  }
}

// RC4's raw key stream (RFC 6229): the cipher's block operation XORs zeros with it.
TEST(CipherVectors, Rc4KeyStreamRfc6229) {
  struct StreamVector {
    const char* key;
    const char* first32;
  };
  const StreamVector vectors[] = {
      {"0102030405", "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"},
      {"0102030405060708", "97ab8a1bf0afb96132f2f67258da15a88263efdb45c4a18684ef87e6b19e5b09"},
      {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c"},
  };
  TCipher_RC4 rc4;
  for (const auto& v : vectors) {
    Bytes key = FromHex(v.key);
    rc4.SetKey(key.data(), static_cast<Integer>(key.size()));
    Bytes stream(32, 0);
    rc4.Encode(stream.data(), 0, 0);
    EXPECT_EQ(ToHex(stream), ToHex(FromHex(v.first32))) << "key " << v.key;
  }
}

TEST(CipherVectors, NewCiphersStartWithTheirLargestKeySize) {
  EXPECT_EQ(TCipher_Blowfish().KeySize(), 56);
  EXPECT_EQ(TCipher_Rijndael().KeySize(), 32);
  EXPECT_EQ(TCipher_1DES().KeySize(), 8);
  EXPECT_EQ(TCipher_3DES().KeySize(), 24);
  EXPECT_EQ(TCipher_Cast128().KeySize(), 16);
  EXPECT_EQ(TCipher_RC4().KeySize(), 256);
  EXPECT_EQ(TCipher_RC4().BlockSize(), 32);
  EXPECT_EQ(TCipher_Blowfish().ContextSize(), 4168);
}

}  // namespace
}  // namespace tervane
