// The stored envelope built independently from OpenSSL's digests and single-block ciphers (the
// chained mode written out from its definition) equals the encryptor's, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "data/crypto/Encryptor.h"
#include "data/crypto/tests/CountingRandom.h"
#include "data/crypto/tests/OpenSslOracle.h"
#include "data/memory/store/DataTypes.h"

namespace tervane {
namespace {

using test::Bytes;
using test::ToHex;

// Whole blocks are XORed with the feedback, enciphered, and become the next feedback. A shorter
// tail is XORed with the enciphered feedback, so the length never grows: 20 bytes in 8-byte blocks
// are two chained blocks and a 4-byte tail. The feedback's size sets the block size, so it must
// match the cipher's.
void ChainedEncrypt(test::OpenSslBlocks& blocks, Bytes feedback, std::uint8_t* data, std::size_t size) {
  const std::size_t b = feedback.size();
  for (; size >= b; size -= b, data += b) {
    for (std::size_t i = 0; i < b; ++i) data[i] ^= feedback[i];
    blocks.Encrypt(data);
    std::copy(data, data + b, feedback.begin());
  }
  if (size == 0) return;
  blocks.Encrypt(feedback.data());
  for (std::size_t i = 0; i < size; ++i) data[i] ^= feedback[i];
}

// Returns the tag (16 bytes), the IV (8), the enciphered part, then the digest of the plain text,
// itself not enciphered. The enciphered part holds a marker, the length, the plain text and
// padding.
Bytes Envelope(const char* ecbName, std::size_t keyLength, const char* digestName, bool withHash, Byte firstRandom,
               const Bytes& plain) {
  const Bytes password = {'s', 0, 'e', 0, 'c', 0, 'r', 0, 'e', 0, 't', 0};  // UTF-16LE
  // SHA-1 gives 20 bytes and MD5 16, so a 32-byte key takes all of SHA-1 and the first 12 bytes of
  // MD5.
  Bytes material = test::OpenSslDigest("SHA1", password);
  Bytes md5 = test::OpenSslDigest("MD5", password);
  material.insert(material.end(), md5.begin(), md5.end());
  test::OpenSslBlocks blocks(ecbName, Bytes(material.begin(), material.begin() + keyLength));
  const std::size_t b = static_cast<std::size_t>(blocks.BlockSize());
  const Bytes digest = withHash ? test::OpenSslDigest(digestName, plain) : Bytes();
  // The digest counts towards the rounding although it stays outside the cipher. With 5 plain
  // bytes, SHA-1 and 8-byte blocks, 33 / 8 + 1 = 5 blocks, so p is 40. An exact multiple still
  // gains a whole block.
  const std::size_t p = b * ((plain.size() + 8 + digest.size()) / b + 1);

  Bytes envelope(EncryptedValueTag, EncryptedValueTag + 16);
  Byte next = firstRandom;
  // The IV takes the first eight random bytes and the padding goes on from there, so this order
  // must match the encryptor's draws.
  for (int i = 0; i < 8; ++i) envelope.push_back(next++);
  for (Byte byte : {0x0D, 0xF0, 0xAD, 0xBA}) envelope.push_back(byte);
  // The length is written low byte first: 333 becomes 4D 01 00 00.
  for (int i = 0; i < 4; ++i) envelope.push_back(static_cast<Byte>(plain.size() >> (8 * i)));
  envelope.insert(envelope.end(), plain.begin(), plain.end());
  while (envelope.size() < 24 + p - digest.size()) envelope.push_back(next++);
  // Eight IV bytes are stored whatever the cipher; a 16-byte block gets zeros for the other half.
  Bytes iv(envelope.begin() + 16, envelope.begin() + 24);
  iv.resize(b, 0);
  ChainedEncrypt(blocks, iv, envelope.data() + 24, p - digest.size());
  envelope.insert(envelope.end(), digest.begin(), digest.end());
  return envelope;
}

TEST(EncryptorOracle, EnvelopesEqualTheOpenSslModel) {
  struct Case {
    TCREncryptionAlgorithm algorithm;
    const char* ecbName;
    std::size_t keyLength;
  } cases[] = {
      {TCREncryptionAlgorithm::eaTripleDES, "DES-EDE3", 24}, {TCREncryptionAlgorithm::eaBlowfish, "BF-ECB", 32},
      {TCREncryptionAlgorithm::eaAES128, "AES-128-ECB", 16}, {TCREncryptionAlgorithm::eaAES192, "AES-192-ECB", 24},
      {TCREncryptionAlgorithm::eaAES256, "AES-256-ECB", 32}, {TCREncryptionAlgorithm::eaCast128, "CAST5-ECB", 16},
  };
  for (const Case& c : cases) {
    for (TCRHashAlgorithm hash : {TCRHashAlgorithm::haSHA1, TCRHashAlgorithm::haMD5}) {
      for (TCREncDataHeader header : {TCREncDataHeader::ehTagAndHash, TCREncDataHeader::ehTag}) {
        for (std::size_t length : {0u, 5u, 17u, 64u, 333u}) {
          // The start value must equal the firstRandom passed to Envelope below, or the IV and
          // padding would differ. From 0xF0 the IV ends at 0xF7, and longer padding wraps from
          // 0xFF to 0.
          test::CountingRandom random(0xF0);
          TCREncryptor encryptor;
          encryptor.SetRandomSource(&random);
          encryptor.SetEncryptionAlgorithm(c.algorithm);
          encryptor.SetHashAlgorithm(hash);
          encryptor.SetDataHeader(header);
          encryptor.SetPassword("secret");
          Bytes plain(length);
          for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<Byte>(i * 13 + 1);
          Cardinal size = static_cast<Cardinal>(length);
          Variant result;
          encryptor.EncryptValue(plain.data(), dtBytes, size, result);
          TBytes stored = result.AsBytes();
          Bytes expected = Envelope(c.ecbName, c.keyLength, hash == TCRHashAlgorithm::haSHA1 ? "SHA1" : "MD5",
                                    header == TCREncDataHeader::ehTagAndHash, 0xF0, plain);
          EXPECT_EQ(ToHex(stored.Data(), stored.Length()), ToHex(expected))
              << c.ecbName << " hash " << int(hash) << " header " << int(header) << " length " << length;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tervane
