// Every cipher against OpenSSL: whole-block CBC against OpenSSL's CBC, and the partial-tail and
// chaining-across-calls rules against the same rules written over OpenSSL's single-block ECB.
// 1,000 random cases of each kind per cipher.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "data/crypto/Blowfish.h"
#include "data/crypto/Cast128.h"
#include "data/crypto/Des.h"
#include "data/crypto/Rc4.h"
#include "data/crypto/Rijndael.h"
#include "data/crypto/tests/OpenSslOracle.h"

namespace tervane {
namespace {

using test::Bytes;
using test::RandomBytes;
using test::RandomInt;
using test::ToHex;

constexpr int Cases = 1000;

// One row of the table. Key limits are in bytes, and equal limits fix the length; the label
// appears in failure messages and, cut down, in the test name.
struct OracleCipherCase {
  const char* label;
  std::function<std::unique_ptr<TSymmetricAlgorithm>()> create;
  const char* cbcName;
  const char* ecbName;
  int minKey;
  int maxKey;
};

// Returns the base class so that factories for different ciphers fit the same field of the table.
template <class Cipher>
std::unique_ptr<TSymmetricAlgorithm> Make() {
  return std::make_unique<Cipher>();
}

// OpenSSL's AES and triple-DES names depend on the key length, so those ciphers take one row per
// length. Blowfish and CAST keep one name while the length varies from case to case.
const OracleCipherCase BlockCiphers[] = {
    {"Blowfish", Make<TCipher_Blowfish>, "BF-CBC", "BF-ECB", 4, 56},
    {"AES-128", Make<TCipher_Rijndael>, "AES-128-CBC", "AES-128-ECB", 16, 16},
    {"AES-192", Make<TCipher_Rijndael>, "AES-192-CBC", "AES-192-ECB", 24, 24},
    {"AES-256", Make<TCipher_Rijndael>, "AES-256-CBC", "AES-256-ECB", 32, 32},
    {"DES", Make<TCipher_1DES>, "DES-CBC", "DES-ECB", 8, 8},
    {"3DES two keys", Make<TCipher_3DES>, "DES-EDE-CBC", "DES-EDE", 16, 16},
    {"3DES three keys", Make<TCipher_3DES>, "DES-EDE3-CBC", "DES-EDE3", 24, 24},
    {"CAST-128", Make<TCipher_Cast128>, "CAST5-CBC", "CAST5-ECB", 5, 16},
};

class BlockCipherOracle : public ::testing::TestWithParam<OracleCipherCase> {};

TEST_P(BlockCipherOracle, WholeBlocksEqualOpenSslCbc) {
  const OracleCipherCase& c = GetParam();
  // A fixed seed makes the case number in a failure message enough to find that case again.
  std::mt19937 random(20240611);
  // One object is keyed again for every case, so state left over from an earlier key would show up
  // as a mismatch.
  auto cipher = c.create();
  const int block = cipher->BlockSize();
  for (int n = 0; n < Cases; ++n) {
    Bytes key = RandomBytes(random, static_cast<std::size_t>(RandomInt(random, c.minKey, c.maxKey)));
    Bytes iv = RandomBytes(random, static_cast<std::size_t>(block));
    // Always 1 to 40 whole blocks: the tail rule never runs, and plain CBC is a fair comparison.
    Bytes plain = RandomBytes(random, static_cast<std::size_t>(block * RandomInt(random, 1, 40)));
    cipher->SetKey(key.data(), static_cast<Integer>(key.size()));
    cipher->SetIV(iv.data(), 0, block);
    Bytes data = plain;
    cipher->EncryptInPlace(data.data(), static_cast<Integer>(data.size()));
    Bytes expected = test::OpenSslCipher(c.cbcName, key, iv, plain, true);
    ASSERT_EQ(ToHex(data), ToHex(expected)) << c.label << " case " << n << ", key " << ToHex(key);

    // Enciphering left the last cipher block in the feedback, so the chain has to restart from the
    // IV.
    cipher->SetIV(iv.data(), 0, block);
    cipher->DecryptInPlace(data.data(), static_cast<Integer>(data.size()));
    ASSERT_EQ(data, plain) << c.label << " case " << n;
  }
}

// The chained mode written out from its definition over single blocks of the oracle.
class ModeModel {
 public:
  // The IV must be one full block, because its length serves as the block size from here on. The
  // block cipher is held by reference and has to outlive the model.
  ModeModel(test::OpenSslBlocks& blocks, const Bytes& iv) : blocks_(blocks), feedback_(iv) {}

  void Encrypt(std::uint8_t* data, std::size_t size) {
    const std::size_t b = feedback_.size();
    for (; size >= b; size -= b, data += b) {
      for (std::size_t i = 0; i < b; ++i) data[i] ^= feedback_[i];
      blocks_.Encrypt(data);
      std::copy(data, data + b, feedback_.begin());
    }
    Tail(data, size);
  }

  void Decrypt(std::uint8_t* data, std::size_t size) {
    const std::size_t b = feedback_.size();
    for (; size >= b; size -= b, data += b) {
      // Saved first because decryption overwrites the block in place, and the next block needs the
      // cipher text as its feedback.
      Bytes saved(data, data + b);
      blocks_.Decrypt(data);
      for (std::size_t i = 0; i < b; ++i) data[i] ^= feedback_[i];
      feedback_ = saved;
    }
    Tail(data, size);
  }

  const Bytes& Feedback() const { return feedback_; }

 private:
  // Shared by both directions, which is why it always encrypts. An empty tail leaves the feedback
  // alone; otherwise a tail of 5 bytes in an 8-byte block changes 5 data bytes but all 8 feedback
  // bytes.
  void Tail(std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    Bytes w = feedback_;
    blocks_.Encrypt(w.data());
    for (std::size_t i = 0; i < size; ++i) data[i] ^= w[i];
    for (std::size_t i = 0; i < w.size(); ++i) feedback_[i] ^= w[i];
  }

  test::OpenSslBlocks& blocks_;
  Bytes feedback_;
};

// Random cut points of a buffer into one to five calls.
std::vector<std::size_t> RandomPieces(std::mt19937& random, std::size_t size) {
  std::vector<std::size_t> pieces;
  int calls = RandomInt(random, 1, 5);
  for (int i = 1; i < calls && size > 0; ++i) {
    std::size_t piece = static_cast<std::size_t>(RandomInt(random, 0, static_cast<int>(size)));
    pieces.push_back(piece);
    size -= piece;
  }
  pieces.push_back(size);
  return pieces;
}

TEST_P(BlockCipherOracle, TailsAndChainingAcrossCallsEqualTheEcbModel) {
  const OracleCipherCase& c = GetParam();
  std::mt19937 random(19970101);
  auto cipher = c.create();
  const int block = cipher->BlockSize();
  for (int n = 0; n < Cases; ++n) {
    Bytes key = RandomBytes(random, static_cast<std::size_t>(RandomInt(random, c.minKey, c.maxKey)));
    Bytes iv = RandomBytes(random, static_cast<std::size_t>(block));
    Bytes plain = RandomBytes(random, static_cast<std::size_t>(RandomInt(random, 0, 8 * block + 7)));
    std::vector<std::size_t> pieces = RandomPieces(random, plain.size());

    test::OpenSslBlocks blocks(c.ecbName, key);
    ModeModel model(blocks, iv);
    cipher->SetKey(key.data(), static_cast<Integer>(key.size()));
    cipher->SetIV(iv.data(), 0, block);
    Bytes ours = plain;
    Bytes theirs = plain;
    std::size_t at = 0;
    for (std::size_t piece : pieces) {
      cipher->EncryptInPlace(ours.data() + at, static_cast<Integer>(piece));
      model.Encrypt(theirs.data() + at, piece);
      at += piece;
    }
    ASSERT_EQ(ToHex(ours), ToHex(theirs)) << c.label << " case " << n;
    // The feedback is compared as well as the text, since an error made by the last tail would
    // otherwise surface only in a call that never comes.
    ASSERT_EQ(ToHex(cipher->FeedbackRegister(), static_cast<std::size_t>(block)), ToHex(model.Feedback()))
        << c.label << " case " << n;

    // Deciphering in the same pieces restores the text and ends with the same feedback; in other
    // pieces it still follows the model.
    cipher->SetIV(iv.data(), 0, block);
    at = 0;
    for (std::size_t piece : pieces) {
      cipher->DecryptInPlace(ours.data() + at, static_cast<Integer>(piece));
      at += piece;
    }
    ASSERT_EQ(ours, plain) << c.label << " case " << n;
    ASSERT_EQ(ToHex(cipher->FeedbackRegister(), static_cast<std::size_t>(block)), ToHex(model.Feedback()));

    // ours now holds plain text, so it is reloaded from the cipher text in theirs. The fresh model
    // can share blocks, which works on single blocks and keeps no chain.
    ours = theirs;
    ModeModel decipherModel(blocks, iv);
    cipher->SetIV(iv.data(), 0, block);
    at = 0;
    // New cut points generally do not give the text back, so the result is compared with the model
    // and not with plain.
    for (std::size_t piece : RandomPieces(random, theirs.size())) {
      cipher->DecryptInPlace(ours.data() + at, static_cast<Integer>(piece));
      decipherModel.Decrypt(theirs.data() + at, piece);
      at += piece;
    }
    ASSERT_EQ(ToHex(ours), ToHex(theirs)) << c.label << " case " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Ciphers, BlockCipherOracle, ::testing::ValuesIn(BlockCiphers),
                         [](const ::testing::TestParamInfo<OracleCipherCase>& info) {
                           std::string name;
                           // Test names may hold only letters, digits and underscores, so "3DES
                           // two keys" becomes "3DEStwokeys". Labels must still differ once the
                           // other characters are gone.
                           for (const char* p = info.param.label; *p; ++p) {
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           }
                           return name;
                         });

// RC4 in 32-byte units over OpenSSL's key stream: a whole unit is P ^ chain ^ KS, a tail of r bytes
// P ^ F[0..r) ^ KS, after which F is those r key stream bytes and zeros.
class Rc4Model {
 public:
  Rc4Model(const Bytes& key, const Bytes& iv) : stream_(key), feedback_(iv) {}

  // Encrypting and decrypting both use up key stream, so one model object follows a single pass in
  // one direction.
  void Code(std::uint8_t* data, std::size_t size, bool encrypt) {
    for (; size >= 32; size -= 32, data += 32) {
      Bytes ks = stream_.Next(32);
      Bytes cipherUnit(32);
      for (std::size_t i = 0; i < 32; ++i) {
        std::uint8_t out = data[i] ^ feedback_[i] ^ ks[i];
        // Keeps the cipher text for either direction: the output when encrypting, the input when
        // decrypting. It must be read before the next line overwrites it.
        cipherUnit[i] = encrypt ? out : data[i];
        data[i] = out;
      }
      feedback_ = cipherUnit;
    }
    if (size == 0) return;
    Bytes ks = stream_.Next(size);
    for (std::size_t i = 0; i < size; ++i) data[i] ^= feedback_[i] ^ ks[i];
    // The old feedback has just been used on the tail, so it can be cleared now; clearing after
    // the copy would wipe the key stream bytes too.
    std::fill(feedback_.begin(), feedback_.end(), 0);
    std::copy(ks.begin(), ks.end(), feedback_.begin());
  }

  const Bytes& Feedback() const { return feedback_; }

 private:
  test::OpenSslKeyStream stream_;
  Bytes feedback_;
};

TEST(Rc4Oracle, KeyStreamEqualsOpenSsl) {
  std::mt19937 random(7);
  TCipher_RC4 rc4;
  for (int n = 0; n < Cases; ++n) {
    Bytes key = RandomBytes(random, static_cast<std::size_t>(RandomInt(random, 5, 256)));
    rc4.SetKey(key.data(), static_cast<Integer>(key.size()));
    test::OpenSslKeyStream stream(key);
    Bytes ours(96, 0);
    rc4.Encode(ours.data(), 0, 0);
    // The offset counts 4-byte words: 0, 8 and 16 are bytes 0, 32 and 64, so three whole units
    // fill the 96 zero bytes with bare key stream.
    rc4.Encode(ours.data(), 8, 0);
    rc4.Encode(ours.data(), 16, 0);
    ASSERT_EQ(ToHex(ours), ToHex(stream.Next(96))) << "key " << ToHex(key);
  }
}

TEST(Rc4Oracle, UnitsTailsAndChainingEqualTheModel) {
  std::mt19937 random(11);
  TCipher_RC4 rc4;
  for (int n = 0; n < Cases; ++n) {
    Bytes key = RandomBytes(random, static_cast<std::size_t>(RandomInt(random, 5, 256)));
    Bytes iv = RandomBytes(random, 32);
    Bytes plain = RandomBytes(random, static_cast<std::size_t>(RandomInt(random, 0, 300)));
    std::vector<std::size_t> pieces = RandomPieces(random, plain.size());

    rc4.SetKey(key.data(), static_cast<Integer>(key.size()));
    rc4.SetIV(iv.data(), 0, 32);
    Rc4Model model(key, iv);
    Bytes ours = plain;
    Bytes theirs = plain;
    std::size_t at = 0;
    for (std::size_t piece : pieces) {
      rc4.EncryptInPlace(ours.data() + at, static_cast<Integer>(piece));
      model.Code(theirs.data() + at, piece, true);
      at += piece;
    }
    ASSERT_EQ(ToHex(ours), ToHex(theirs)) << "case " << n;
    ASSERT_EQ(ToHex(rc4.FeedbackRegister(), 32), ToHex(model.Feedback())) << "case " << n;

    // Restores the IV and restarts the key stream without a new SetKey. The model cannot rewind,
    // so a new one is built.
    rc4.ResetFeedback();
    Rc4Model decipherModel(key, iv);
    at = 0;
    for (std::size_t piece : pieces) {
      rc4.DecryptInPlace(ours.data() + at, static_cast<Integer>(piece));
      decipherModel.Code(theirs.data() + at, piece, false);
      at += piece;
    }
    ASSERT_EQ(ours, plain) << "case " << n;
    ASSERT_EQ(theirs, plain) << "case " << n;
  }
}

}  // namespace
}  // namespace tervane
