/*
 * Compares the password hashing of the PostgreSQL protocol with known answers: plain MD5 digests,
 * the salted MD5 answer to a server's request, and the traditional Unix crypt. Whole results are
 * compared, so a single wrong bit fails, and no test depends on another.
 */
#include "data/postgresql/protocol/PgPasswordHashing.h"

#include <gtest/gtest.h>

namespace tervane {
namespace pg_password_hashing_test {
namespace {

TEST(PgPasswordHashing, Md5DigestsOfTheRfcSuite) {
  // MD5 pads to blocks of 64 bytes and needs nine of them for a marker and the length. The last
  // two texts, 62 and 80 bytes long, therefore take a second block.
  const struct {
    const char* text;
    const char* digest;
  } cases[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
               {"a", "0cc175b9c0f1b6a831c399e269772661"},
               {"abc", "900150983cd24fb0d6963f7d28e17f72"},
               {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
               {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
               {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
               {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& c : cases) {
    EXPECT_EQ(TMD5::HexDigest(TBytes::FromString(c.text)), c.digest) << c.text;
    EXPECT_EQ(TMD5::ComputeHash(TBytes::FromString(c.text)).Length(), 16u);
  }
}

TEST(PgPasswordHashing, Md5AnswerHashesPasswordUserAndSalt) {
  // 250 does not fit a signed char, so the salt has to be hashed as raw bytes. The call takes the
  // user before the password, though the hash takes the password first.
  const Byte salt[4] = {1, 2, 3, 250};
  EXPECT_EQ(MakeMD5Password("rqvt", "wfxo3962", salt), "mdd84cedeb6456a7e958f2a18363f334cec");
}

TEST(PgPasswordHashing, UnixCryptMatchesTheSystemCrypt) {
  // Vectors from the system's crypt(3).
  const struct {
    const char* salt;
    const char* password;
    // Thirteen characters: the two of the salt, then eleven for the hash.
    const char* result;
  } cases[] = {{"ab", "password", "abJnggxhB/yWI"},
               {"AA", "", "AA0iBY3PDwjYo"},
               {"", "", "AA0iBY3PDwjYo"},  // an empty salt is "AA"
               {"zz", "passwordLONGER", "zzXUHfURnGg8I"},
               {"zz", "password", "zzXUHfURnGg8I"},  // only 8 characters count
               {"./", "x", "./7H4fGCYxIHQ"},
               {"A.", "\xC3\xA4hm", "A.2OS1kao1ce6"}};
  for (const auto& c : cases) EXPECT_EQ(TUnixCrypt::Crypt(c.salt, c.password), c.result) << c.salt << " " << c.password;
  // A one-character salt is completed with "A": the whole result is the system's for that salt.
  EXPECT_EQ(TUnixCrypt::Crypt("A", ""), "AA0iBY3PDwjYo");
  EXPECT_EQ(TUnixCrypt::Crypt("q", "some password"), "qAGmYCWV9Qbpg");
}

}  // namespace
}  // namespace pg_password_hashing_test
}  // namespace tervane
