// Every hash OpenSSL has against OpenSSL: 1,000 random messages each, fed in random pieces, and
// every length around the padding boundaries.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "data/crypto/HashProviders.h"
#include "data/crypto/Md4.h"
#include "data/crypto/Md5.h"
#include "data/crypto/Ripemd160.h"
#include "data/crypto/Sha1.h"
#include "data/crypto/tests/OpenSslOracle.h"

namespace tervane {
namespace {

using test::Bytes;
using test::RandomBytes;
using test::RandomInt;
using test::ToHex;

// A single pointer type serves every row because the hashes all convert to THash_MD4. The name is
// both the OpenSSL fetch name and the test's suffix.
struct HashCase {
  const char* name;  // OpenSSL's
  std::function<std::unique_ptr<THash_MD4>()> create;
};

template <class Hash>
std::unique_ptr<THash_MD4> MakeHash() {
  return std::make_unique<Hash>();
}

const HashCase Hashes[] = {
    {"MD4", MakeHash<THash_MD4>},
    {"MD5", MakeHash<THash_MD5>},
    {"RIPEMD160", MakeHash<THash_RipeMD160>},
    {"SHA1", MakeHash<THash_SHA1>},
};

class HashOracle : public ::testing::TestWithParam<HashCase> {};

std::string OurDigest(THash_MD4& hash, const Bytes& message, std::mt19937& random) {
  hash.Init();
  std::size_t at = 0;
  while (at < message.size()) {
    // The loop relies on RandomInt being able to return its upper bound: with one byte left the
    // range is 0 to 1, and only a 1 ends it. A drawn 0 makes an empty Calc, which must leave the
    // digest unchanged.
    std::size_t piece = static_cast<std::size_t>(RandomInt(random, 0, static_cast<int>(message.size() - at)));
    hash.Calc(message.data() + at, static_cast<Integer>(piece));
    at += piece;
  }
  hash.Done();
  return ToHex(hash.DigestKey(), static_cast<std::size_t>(hash.DigestKeySize()));
}

TEST_P(HashOracle, RandomMessagesEqualOpenSsl) {
  std::mt19937 random(31337);
  // One object hashes all the messages, so a state that Init failed to reset would show up in the
  // next case.
  auto hash = GetParam().create();
  for (int n = 0; n < 1000; ++n) {
    Bytes message = RandomBytes(random, static_cast<std::size_t>(RandomInt(random, 0, 1100)));
    // The same random source also cuts the pieces, so case n can be reproduced only by running
    // from the first case. ASSERT stops at the first mismatch instead of reporting up to a
    // thousand.
    ASSERT_EQ(OurDigest(*hash, message, random), ToHex(test::OpenSslDigest(GetParam().name, message)))
        << GetParam().name << " case " << n << ", " << message.size() << " bytes";
  }
}

TEST_P(HashOracle, LengthsAroundThePaddingBoundaries) {
  std::mt19937 random(5);
  auto hash = GetParam().create();
  // 55 and 119 are the longest lengths whose padding fits the current block, as 119 + 1 + 8 = 128;
  // the neighbours of 64 and 128 test a buffer that is just short, full or just begun.
  for (int length : {0, 1, 54, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129}) {
    Bytes message = RandomBytes(random, static_cast<std::size_t>(length));
    EXPECT_EQ(OurDigest(*hash, message, random), ToHex(test::OpenSslDigest(GetParam().name, message)))
        << GetParam().name << ", " << length << " bytes";
  }
}

// GoogleTest accepts only letters, digits and underscores in these suffixes, so a name with a
// hyphen, such as SHA-1, could not stand in the table.
INSTANTIATE_TEST_SUITE_P(Hashes, HashOracle, ::testing::ValuesIn(Hashes),
                         [](const ::testing::TestParamInfo<HashCase>& info) { return std::string(info.param.name); });

TEST(HashProvidersOracle, ComputeHashEqualsOpenSsl) {
  std::mt19937 random(99);
  TSHA1CryptoServiceProvider sha1;
  TMD5CryptoServiceProvider md5;
  // Both providers are reused for every message, so each ComputeHash must start from a fresh
  // state.
  for (int n = 0; n < 1000; ++n) {
    Bytes message = RandomBytes(random, static_cast<std::size_t>(RandomInt(random, 0, 300)));
    TBytes bytes(message.data(), message.size());
    TBytes a = sha1.ComputeHash(bytes);
    TBytes b = md5.ComputeHash(bytes);
    ASSERT_EQ(ToHex(a.Data(), a.Length()), ToHex(test::OpenSslDigest("SHA1", message))) << "case " << n;
    ASSERT_EQ(ToHex(b.Data(), b.Length()), ToHex(test::OpenSslDigest("MD5", message))) << "case " << n;
  }
}

}  // namespace
}  // namespace tervane
