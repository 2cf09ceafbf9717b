// The field encryptor: key derivation, the stored envelope's layout and sizes, round trips through
// every value form, and stored values that are damaged, forged or not encrypted at all.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/crypto/Blowfish.h"
#include "data/crypto/Cast128.h"
#include "data/crypto/Des.h"
#include "data/crypto/Encryptor.h"
#include "data/crypto/Rc4.h"
#include "data/crypto/Rijndael.h"
#include "data/crypto/tests/CountingRandom.h"
#include "data/crypto/tests/CryptoTestSupport.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"

namespace tervane {
namespace {

using test::Bytes;
using test::FromHex;

using test::CountingRandom;

// The layout test loops over these three lists, so a value added here also needs its case in
// FactsOf, NewCipher or HashLength.
constexpr TCREncryptionAlgorithm AllAlgorithms[] = {
    TCREncryptionAlgorithm::eaTripleDES, TCREncryptionAlgorithm::eaBlowfish, TCREncryptionAlgorithm::eaAES128,
    TCREncryptionAlgorithm::eaAES192,    TCREncryptionAlgorithm::eaAES256,   TCREncryptionAlgorithm::eaCast128,
    TCREncryptionAlgorithm::eaRC4};
constexpr TCRHashAlgorithm AllHashes[] = {TCRHashAlgorithm::haSHA1, TCRHashAlgorithm::haMD5};
constexpr TCREncDataHeader AllHeaders[] = {TCREncDataHeader::ehTagAndHash, TCREncDataHeader::ehTag,
                                           TCREncDataHeader::ehNone};

// Both are in bytes. The key length is how much of the 36-byte key material the cipher is keyed
// with.
struct CipherFacts {
  Integer blockSize;
  Integer keyLength;
};

// The block size drives the padding arithmetic, so RC4 has one too, although it is a stream
// cipher. An algorithm without a case would give a block size of 0 and a division by zero in the
// layout test.
CipherFacts FactsOf(TCREncryptionAlgorithm algorithm) {
  switch (algorithm) {
    case TCREncryptionAlgorithm::eaTripleDES: return {8, 24};
    case TCREncryptionAlgorithm::eaBlowfish: return {8, 32};
    case TCREncryptionAlgorithm::eaAES128: return {16, 16};
    case TCREncryptionAlgorithm::eaAES192: return {16, 24};
    case TCREncryptionAlgorithm::eaAES256: return {16, 32};
    case TCREncryptionAlgorithm::eaCast128: return {8, 16};
    case TCREncryptionAlgorithm::eaRC4: return {32, 32};
  }
  return {};
}

// The three AES variants share the default case, because the length later passed to SetKey chooses
// between them. The caller must set the key before using the cipher.
std::unique_ptr<TSymmetricAlgorithm> NewCipher(TCREncryptionAlgorithm algorithm) {
  switch (algorithm) {
    case TCREncryptionAlgorithm::eaTripleDES: return std::make_unique<TCipher_3DES>();
    case TCREncryptionAlgorithm::eaBlowfish: return std::make_unique<TCipher_Blowfish>();
    case TCREncryptionAlgorithm::eaCast128: return std::make_unique<TCipher_Cast128>();
    case TCREncryptionAlgorithm::eaRC4: return std::make_unique<TCipher_RC4>();
    default: return std::make_unique<TCipher_Rijndael>();
  }
}

Bytes Digest(TCRHashAlgorithm hash, const Bytes& data) {
  std::unique_ptr<THashAlgorithm> hasher;
  if (hash == TCRHashAlgorithm::haSHA1) hasher = std::make_unique<TSHA1CryptoServiceProvider>();
  else hasher = std::make_unique<TMD5CryptoServiceProvider>();
  hasher->HashCorePtr(data.data(), static_cast<Integer>(data.size()));
  TBytes digest = hasher->HashFinal();
  return Bytes(digest.Data(), digest.Data() + digest.Length());
}

// The number of digest bytes at the end of a stored value, which is 0 unless the header asks for a
// hash.
Integer HashLength(TCREncDataHeader header, TCRHashAlgorithm hash) {
  if (header != TCREncDataHeader::ehTagAndHash) return 0;
  return hash == TCRHashAlgorithm::haSHA1 ? 20 : 16;
}

// A fixed pattern (3, 10, 17 and so on) in which neighbouring bytes differ, so a shifted or
// swapped byte shows up in a comparison.
Bytes Plain(std::size_t length) {
  Bytes plain(length);
  for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<Byte>(i * 7 + 3);
  return plain;
}

Bytes ToBytes(const TBytes& bytes) { return Bytes(bytes.Data(), bytes.Data() + bytes.Length()); }

// The encryptor is given a pointer to the member random, which is declared first so that it is
// built before the encryptor and destroyed after it. Copying a Fixture would leave the copy's
// encryptor drawing from the original's random.
struct Fixture {
  CountingRandom random;
  TCREncryptor encryptor;
  explicit Fixture(TCREncryptionAlgorithm algorithm = TCREncryptionAlgorithm::eaBlowfish,
                   TCRHashAlgorithm hash = TCRHashAlgorithm::haSHA1,
                   TCREncDataHeader header = TCREncDataHeader::ehTagAndHash) {
    encryptor.SetRandomSource(&random);
    encryptor.SetEncryptionAlgorithm(algorithm);
    encryptor.SetHashAlgorithm(hash);
    encryptor.SetDataHeader(header);
    encryptor.SetPassword("secret");
  }
  // The size goes in as the plain length and must come back as the stored length. A null result,
  // as for empty input without a header, is returned as an empty vector and so must report size 0.
  Bytes EncryptBytes(const Bytes& plain) {
    Cardinal size = static_cast<Cardinal>(plain.size());
    Variant result;
    encryptor.EncryptValue(plain.data(), dtBytes, size, result);
    Bytes stored = VarIsNull(result) ? Bytes() : ToBytes(result.AsBytes());
    EXPECT_EQ(size, stored.size());
    return stored;
  }
};

// Splits the bytes into pieces of pieceLength, the last one holding the rest: 30 bytes in fours
// give seven full pieces and one of 2. The piece length must not be 0, or the loop would not
// advance. The caller releases the blob.
TBlob* BlobOf(const Bytes& stored, std::size_t pieceLength) {
  auto* blob = new TBlob(false);
  for (std::size_t at = 0; at < stored.size(); at += pieceLength) {
    std::size_t n = std::min(pieceLength, stored.size() - at);
    PieceHeader* piece = TBlob::AllocPiece(static_cast<Integer>(n));
    std::memcpy(BlobPiece::Data(piece), stored.data() + at, n);
    BlobPiece::SetUsed(piece, static_cast<Integer>(n));
    blob->AppendPiece(piece);
  }
  return blob;
}

Bytes BlobBytes(TBlob& blob) {
  Bytes bytes(blob.GetSize());
  if (!bytes.empty()) blob.Read(0, static_cast<Cardinal>(bytes.size()), bytes.data());
  return bytes;
}

// Worked out once outside the project (Python hashlib: SHA-1 then MD5 of the UTF-16LE password);
// the passwords are code page 949 bytes, so this also proves the conversion on each build.
TEST(Encryptor, KeyMaterialOfPasswords) {
  // The expected material is 36 bytes, 20 of SHA-1 and then 16 of MD5. The first password's
  // literal is split before 123 because a hex escape would otherwise take those digits as its own.
  struct Case {
    const char* password;
    const char* keyMaterial;
  } cases[] = {
      {"\xba\xf1\xb9\xd0\xb9\xf8\xc8\xa3" "123",  // 비밀번호123
       "730d18294be2b2cfc2f55aba54063951b8206ad603bc1a99be368d5746ee0d4bf288a4c2"},
      {"\xc7\xd1\xb1\xdb\xbe\xcf\xc8\xa3",  // 한글암호
       "7835329e29840e209fead051dc114dddafa77cf1c9031558be1866f966bf447b58cca3ca"},
      {"secret", "9adee6f1ec070e3419bfe8a1fe5fdd0b6ee49d8e7ae217d4bfe5a32f4d3f7bb90aa70f60"},
  };
  for (const Case& c : cases) {
    TCREncryptor encryptor;
    encryptor.SetPassword(c.password);
    EXPECT_EQ(ToBytes(encryptor.KeyMaterial()), FromHex(c.keyMaterial)) << c.keyMaterial;
  }
}

// Every algorithm, hash and header: the stored value has the documented size and layout (checked
// by deciphering it with a separate cipher keyed with the key material's prefix) and reads back
// through every value form.
TEST(Encryptor, EnvelopeLayoutAndRoundTrips) {
  for (TCREncryptionAlgorithm algorithm : AllAlgorithms) {
    for (TCRHashAlgorithm hash : AllHashes) {
      for (TCREncDataHeader header : AllHeaders) {
        for (std::size_t length : {0u, 1u, 5u, 31u, 32u, 33u, 100u}) {
          SCOPED_TRACE(testing::Message() << "algorithm " << int(algorithm) << " hash " << int(hash) << " header "
                                          << int(header) << " length " << length);
          Fixture f(algorithm, hash, header);
          const CipherFacts facts = FactsOf(algorithm);
          const Integer h = HashLength(header, hash);
          const Bytes plain = Plain(length);
          // Read before encrypting, since the encryption moves the counter on; the IV and padding
          // checks below count from this value.
          const Byte firstRandom = f.random.next_;
          Bytes stored = f.EncryptBytes(plain);
          // Without a header, empty input has nothing to store, so there is no value to decipher
          // either.
          if (header == TCREncDataHeader::ehNone && length == 0) {
            EXPECT_TRUE(stored.empty());
            continue;
          }

          // A second cipher object, keyed from the same material, so that the layout is checked
          // without using DecryptValue.
          auto reference = NewCipher(algorithm);
          reference->SetKey(f.encryptor.KeyMaterial().Data(), facts.keyLength);
          // With no header there is no place for an IV, so the reference deciphers straight after
          // SetKey and the stored length equals the plain length.
          if (header == TCREncDataHeader::ehNone) {
            ASSERT_EQ(stored.size(), length);
            Bytes deciphered = stored;
            reference->DecryptInPlace(deciphered.data(), static_cast<Integer>(deciphered.size()));
            EXPECT_EQ(deciphered, plain);
          } else {
            // The 8 covers the marker and the length word. For RC4 with SHA-1 and 100 bytes, 128 /
            // 32 + 1 = 5 blocks give p = 160 and 184 bytes stored, although 128 was already a
            // multiple of 32.
            const std::size_t p = facts.blockSize * ((length + 8 + h) / facts.blockSize + 1);
            ASSERT_EQ(stored.size(), p + 24);
            EXPECT_EQ(0, std::memcmp(stored.data(), EncryptedValueTag, 16));
            for (int i = 0; i < 8; ++i) EXPECT_EQ(stored[16 + i], Byte(firstRandom + i));
            // The IV is the eight bytes at offset 16, right behind the tag. It must be set before
            // the body is deciphered, because the first block depends on it.
            reference->SetIV(stored.data(), 16, 8);
            // The hash is stored in the clear, so it is cut off before deciphering. The body that
            // remains need not be a whole number of blocks.
            Bytes body(stored.begin() + 24, stored.end() - h);
            reference->DecryptInPlace(body.data(), static_cast<Integer>(body.size()));
            Bytes head = FromHex("0df0adba");
            for (int i = 0; i < 4; ++i) head.push_back(Byte(length >> (8 * i)));
            EXPECT_EQ(Bytes(body.begin(), body.begin() + 8), head) << "marker and length";
            EXPECT_EQ(Bytes(body.begin() + 8, body.begin() + 8 + length), plain);
            // Padding carries on from the IV's last random byte. With Blowfish, SHA-1 and 5 plain
            // bytes the body is 20 bytes: 8 of head, 5 of text and 7 of padding, 0x18 to 0x1E.
            for (std::size_t i = 8 + length; i < body.size(); ++i)
              EXPECT_EQ(body[i], Byte(firstRandom + 8 + (i - 8 - length))) << "padding at " << i;
            if (h > 0) {
              // The digest is taken over the plain text, not over the enciphered bytes or the
              // padding.
              EXPECT_EQ(Bytes(stored.end() - h, stored.end()), Digest(hash, plain));
            }
          }

          // Bytes, 8-bit and wide hex text, and a blob in 3-byte pieces.
          Bytes copy = stored;
          // DecryptValue works in place and size comes back as the plain length. Deciphering a
          // copy keeps stored intact for the blob check at the end.
          Cardinal size = static_cast<Cardinal>(copy.size());
          EXPECT_TRUE(f.encryptor.DecryptValue(copy.data(), dtBytes, size));
          EXPECT_EQ(Bytes(copy.begin(), copy.begin() + size), plain);

          // The size was overwritten by the earlier call's kind of in-out use, so a separate
          // variable starts again from the plain length. The random source has moved on, so this
          // hex differs from stored under a header, and only its round trip is checked.
          Cardinal textSize = static_cast<Cardinal>(length);
          Variant text;
          f.encryptor.EncryptValue(plain.data(), dtString, textSize, text);
          AnsiString hex = text.AsString();
          EXPECT_EQ(textSize, hex.size());
          EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), AnsiString::npos);
          // Here size still holds the plain length from the previous call. Text is measured by its
          // own length, so that does not matter.
          EXPECT_TRUE(f.encryptor.DecryptValue(hex.data(), dtString, size));
          EXPECT_EQ(Bytes(hex.data(), hex.data() + size), plain);
          // The plain bytes replace the front of the hex text, and a zero must follow them to end
          // the string.
          EXPECT_EQ(hex[size], '\0');

          Variant wide;
          textSize = static_cast<Cardinal>(length);
          f.encryptor.EncryptValue(plain.data(), dtWideString, textSize, wide);
          WideString wideHex = wide.AsWideString();
          // For wide text the size counts characters, not bytes.
          EXPECT_EQ(textSize, wideHex.size());
          // The deciphered bytes are packed at the front of the wide buffer, one after another, so
          // they are read through a byte pointer. Two zero bytes follow, a whole wide terminator
          // even when the plain length is odd.
          Byte* wideBytes = reinterpret_cast<Byte*>(wideHex.data());
          EXPECT_TRUE(f.encryptor.DecryptValue(wideHex.data(), dtWideString, size));
          EXPECT_EQ(Bytes(wideBytes, wideBytes + size), plain);
          EXPECT_EQ(wideBytes[size], 0);
          EXPECT_EQ(wideBytes[size + 1], 0);

          // Three divides none of the block sizes 8, 16 and 32, so cipher blocks, the tag and the
          // length word all straddle piece borders.
          TBlob* blob = BlobOf(stored, 3);
          EXPECT_TRUE(f.encryptor.DecryptValue(blob, dtBlob, size));
          EXPECT_EQ(size, length);
          EXPECT_EQ(BlobBytes(*blob), plain);
          blob->Release();
        }
      }
    }
  }
}

TEST(Encryptor, SizesOfTheWorkedExamples) {
  // Stored size is the rounded part plus 24 bytes of tag and IV. The first case is (5 + 8 + 20) /
  // 8 + 1 = 5 blocks, 40 + 24 = 64. The second is 29 / 16 + 1 = 2 blocks, 32 + 24. Empty input
  // gives 28 / 8 + 1 = 4 blocks, 32 + 24 = 56.
  struct Case {
    TCREncryptionAlgorithm algorithm;
    TCRHashAlgorithm hash;
    std::size_t length;
    std::size_t stored;
  } cases[] = {
      {TCREncryptionAlgorithm::eaBlowfish, TCRHashAlgorithm::haSHA1, 5, 64},
      {TCREncryptionAlgorithm::eaAES128, TCRHashAlgorithm::haMD5, 5, 32 + 24},
      {TCREncryptionAlgorithm::eaBlowfish, TCRHashAlgorithm::haSHA1, 0, 56},
  };
  for (const Case& c : cases) {
    Fixture f(c.algorithm, c.hash);
    EXPECT_EQ(f.EncryptBytes(Plain(c.length)).size(), c.stored);
    Cardinal size = static_cast<Cardinal>(c.length);
    Variant text;
    f.encryptor.EncryptValue(Plain(c.length).data(), dtString, size, text);
    // Hex text spends two characters on every stored byte.
    EXPECT_EQ(size, 2 * c.stored);
  }
}

TEST(Encryptor, FreshIVAndPaddingEveryTime) {
  TCREncryptor encryptor;  // the shared generator
  encryptor.SetPassword("secret");
  const Bytes plain = Plain(10);
  Variant a, b;
  // Each call replaces its size with the stored length, so the two encryptions cannot share one
  // variable.
  Cardinal sizeA = 10, sizeB = 10;
  encryptor.EncryptValue(plain.data(), dtBytes, sizeA, a);
  encryptor.EncryptValue(plain.data(), dtBytes, sizeB, b);
  Bytes first = ToBytes(a.AsBytes()), second = ToBytes(b.AsBytes());
  EXPECT_NE(first, second);
  for (Bytes* stored : {&first, &second}) {
    Cardinal size = static_cast<Cardinal>(stored->size());
    EXPECT_TRUE(encryptor.DecryptValue(stored->data(), dtBytes, size));
    EXPECT_EQ(Bytes(stored->begin(), stored->begin() + size), plain);
  }
}

// RC4 is keyed again for every value, so a zero-IV value always enciphers the same way.
TEST(Encryptor, RC4RestartsItsKeyStreamForEachValue) {
  // Leaving out the header matters, because a new IV and new padding would make the two results
  // differ anyway. Forty bytes also run past RC4's 32-byte block, so the second block is covered.
  Fixture f(TCREncryptionAlgorithm::eaRC4, TCRHashAlgorithm::haSHA1, TCREncDataHeader::ehNone);
  EXPECT_EQ(f.EncryptBytes(Plain(40)), f.EncryptBytes(Plain(40)));
}

// The AES key lengths are prefixes of the same key material: a 16-byte explicit key equal to the
// material's first bytes reads what AES-128 with the password wrote.
TEST(Encryptor, KeysArePrefixesOfTheKeyMaterial) {
  // Sixteen bytes lie wholly within the SHA-1 part of the material. The reader sets neither hash
  // nor header, so the test also depends on its defaults being able to read the writer's SHA-1
  // value.
  Fixture writer(TCREncryptionAlgorithm::eaAES128);
  Bytes stored = writer.EncryptBytes(Plain(20));
  TCREncryptor reader;
  reader.SetEncryptionAlgorithm(TCREncryptionAlgorithm::eaAES128);
  reader.SetKey(TBytes(writer.encryptor.KeyMaterial().Data(), 16));
  Cardinal size = static_cast<Cardinal>(stored.size());
  EXPECT_TRUE(reader.DecryptValue(stored.data(), dtBytes, size));
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + size), Plain(20));
}

TEST(Encryptor, ValuesWithoutTheTagAreLeftAsTheyAre) {
  Fixture f;
  // The cases are text that is not hex, valid hex without the tag, a tag one byte short, and a tag
  // whose 32nd character is not a hex digit, followed by enough text to look like a full value.
  for (AnsiString text : {AnsiString("plain text"), AnsiString(40, 'A'),
                          AnsiString("C544E5292C9C42A5B94FE279127029"),  // 30 characters of the tag
                          AnsiString("C544E5292C9C42A5B94FE2791270290G") + AnsiString(40, '0')}) {
    AnsiString before = text;
    // Starting from 0 shows that size is set to the text's length even when nothing is deciphered.
    Cardinal size = 0;
    EXPECT_FALSE(f.encryptor.DecryptValue(text.data(), dtString, size)) << before;
    EXPECT_EQ(text, before);
    EXPECT_EQ(size, before.size());
  }
  // One byte less than the tag's 16, so there is not enough to compare.
  Bytes bytes = Plain(15);
  Cardinal size = 15;
  EXPECT_FALSE(f.encryptor.DecryptValue(bytes.data(), dtBytes, size));
  EXPECT_EQ(bytes, Plain(15));
  // Thirty bytes are long enough for a tag, so here the content decides, gathered across 4-byte
  // pieces.
  TBlob* blob = BlobOf(Plain(30), 4);
  EXPECT_FALSE(f.encryptor.DecryptValue(blob, dtBlob, size));
  EXPECT_EQ(BlobBytes(*blob), Plain(30));
  blob->Release();
}

// A fixed-width byte column pads the value with zero bytes; a value cut short must not be
// rounded up past its end.
TEST(Encryptor, ZeroPaddedAndCutByteValues) {
  Fixture f;
  Bytes stored = f.EncryptBytes(Plain(5));
  Bytes padded = stored;
  // The stored value is 64 bytes and grows to 101, which is not a multiple of the block size. The
  // hash can no longer be found by counting back from the end, so its place has to follow from the
  // length word.
  padded.resize(stored.size() + 37, 0);
  Cardinal size = static_cast<Cardinal>(padded.size());
  EXPECT_TRUE(f.encryptor.DecryptValue(padded.data(), dtBytes, size));
  EXPECT_EQ(Bytes(padded.begin(), padded.begin() + size), Plain(5));

  // Of 64 bytes, 63, 57 and 55 remain, so the part after tag and IV shrinks from 40 to 39, 33 and
  // 31. Rounding 39 or 33 up to whole blocks would give 40 again and reach past the buffer.
  for (std::size_t cut : {1u, 7u, 9u}) {
    Bytes shortValue(stored.begin(), stored.end() - cut);
    size = static_cast<Cardinal>(shortValue.size());
    try {
      f.encryptor.DecryptValue(shortValue.data(), dtBytes, size);
      ADD_FAILURE() << "no error for a value cut by " << cut;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid encrypted data size");
    }
  }

  // The tag marks the value as encrypted, but no IV or body follows, so this is an error and not a
  // value to leave alone.
  Bytes tagOnly(EncryptedValueTag, EncryptedValueTag + 16);
  size = 16;
  EXPECT_THROW(f.encryptor.DecryptValue(tagOnly.data(), dtBytes, size), Exception);
}

TEST(Encryptor, DamagedHashAndForgedLength) {
  // Skipping the data reports false and size 0; ignoring the error still delivers all 12 plain
  // bytes and reports true.
  struct Case {
    TCRInvalidHashAction action;
    bool result;
    Cardinal size;
  } cases[] = {{TCRInvalidHashAction::ihSkipData, false, 0}, {TCRInvalidHashAction::ihIgnoreError, true, 12}};
  for (const Case& c : cases) {
    Fixture f;
    f.encryptor.SetInvalidHashAction(c.action);
    Bytes stored = f.EncryptBytes(Plain(12));
    // The last 20 bytes are the hash, so this flips one hash bit while the enciphered text stays
    // intact.
    stored[stored.size() - 3] ^= 1;
    // The blob must be filled before the next call, which may decipher stored in place.
    TBlob* blob = BlobOf(stored, 5);
    Cardinal size = static_cast<Cardinal>(stored.size());
    EXPECT_EQ(f.encryptor.DecryptValue(stored.data(), dtBytes, size), c.result);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(f.encryptor.DecryptValue(blob, dtBlob, size), c.result);
    EXPECT_EQ(size, c.size);
    blob->Release();
  }
  // No action is set here, so a wrong hash raises an exception by default.
  Fixture f;
  Bytes stored = f.EncryptBytes(Plain(12));
  stored[stored.size() - 1] ^= 0x80;
  Cardinal size = static_cast<Cardinal>(stored.size());
  EXPECT_THROW(f.encryptor.DecryptValue(stored.data(), dtBytes, size), EInvalidHash);

  // A length word beyond the enciphered part: re-encipher the body with a changed length.
  Fixture g(TCREncryptionAlgorithm::eaBlowfish, TCRHashAlgorithm::haSHA1, TCREncDataHeader::ehTag);
  // Without a hash a changed length cannot be caught by a digest mismatch, so the length check
  // itself has to refuse it. The value is 48 bytes: 24 of tag and IV, and 24 / 8 = 3 blocks of
  // body.
  stored = g.EncryptBytes(Plain(12));
  auto cipher = NewCipher(TCREncryptionAlgorithm::eaBlowfish);
  cipher->SetKey(g.encryptor.KeyMaterial().Data(), 32);
  cipher->SetIV(stored.data(), 16, 8);
  cipher->DecryptInPlace(stored.data() + 24, static_cast<Integer>(stored.size() - 24));
  // This is 16 below 2^31, so adding 16 or more to it in signed 32-bit arithmetic would overflow
  // and could slip under a simple limit check.
  const LongWord forged = 0x7FFFFFF0;
  // The body starts at 24 and its first four bytes are the marker, which puts the length word at
  // 28. The marker stays valid, leaving the length as the one thing wrong.
  std::memcpy(stored.data() + 28, &forged, 4);
  // Deciphering moved the chaining state on, so the IV is set again; otherwise the first block
  // would not decipher back to the marker.
  cipher->SetIV(stored.data(), 16, 8);
  cipher->EncryptInPlace(stored.data() + 24, static_cast<Integer>(stored.size() - 24));
  size = static_cast<Cardinal>(stored.size());
  EXPECT_THROW(g.encryptor.DecryptValue(stored.data(), dtBytes, size), EInvalidEncData);
}

TEST(Encryptor, KeyAndDataTypeErrors) {
  TCREncryptor encryptor;
  Bytes plain = Plain(4);
  Cardinal size = 4;
  Variant result;
  try {
    encryptor.EncryptValue(plain.data(), dtBytes, size, result);
    ADD_FAILURE() << "encrypted without a key";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Key is invalid. Set Key or Password first");
  }
  encryptor.SetPassword("secret");
  EXPECT_THROW(encryptor.SetPassword(""), Exception);

  // The password is set again so that the checks below do not depend on what the refused empty one
  // left behind.
  encryptor.SetPassword("secret");
  try {
    encryptor.EncryptValue(plain.data(), dtInt32, size, result);
    ADD_FAILURE() << "encrypted an integer";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), ("Data type cannot be encrypted: " + std::to_string(dtInt32)).c_str());
  }
  // A null pointer is refused when there are bytes to read, but accepted further down when the
  // size is 0.
  EXPECT_THROW(encryptor.EncryptValue(nullptr, dtBytes, size, result), EAssertionFailed);

  // With a header even empty input produces an envelope, so the null result needs ehNone.
  encryptor.SetDataHeader(TCREncDataHeader::ehNone);
  size = 0;
  encryptor.EncryptValue(nullptr, dtBytes, size, result);
  EXPECT_TRUE(VarIsNull(result));
  EXPECT_EQ(size, 0u);
}

}  // namespace
}  // namespace tervane
