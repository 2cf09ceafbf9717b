// The protection chain, the key and IV rules, and the chained mode with its partial-block rule.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "data/crypto/Blowfish.h"
#include "data/crypto/CryptoRoutines.h"
#include "data/crypto/Des.h"
#include "data/crypto/Rc4.h"
#include "data/crypto/Rijndael.h"
#include "data/crypto/tests/CryptoTestSupport.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

using test::Bytes;
using test::FromHex;
using test::ToHex;
using ::testing::HasSubstr;

// Takes a snapshot of the live chain register, one block long, so a test can compare it after
// later calls have moved the register on.
Bytes Feedback(const TSymmetricAlgorithm& cipher) {
  return Bytes(cipher.FeedbackRegister(), cipher.FeedbackRegister() + cipher.BlockSize());
}

Bytes IV(const TSymmetricAlgorithm& cipher) {
  return Bytes(cipher.IVRegister(), cipher.IVRegister() + cipher.BlockSize());
}

// The order matters: SetKey zeroes the IV and the feedback, so an IV set before it would be lost.
// The IV bytes 1 to 8 are used again by tests that work out a first block by hand.
void KeyBlowfish(TCipher_Blowfish& cipher) {
  cipher.SetKey(FromHex("0123456789abcdeff0e1d2c3b4a59687").data(), 16);
  cipher.SetIV(TBytes{1, 2, 3, 4, 5, 6, 7, 8});
}

// --- Protection chain ---

class RecordingProtection : public TProtection {
 public:
  explicit RecordingProtection(bool failInBuffer = false) : failInBuffer_(failInBuffer) {}
  void CodeInit(TProtectionAction) override { log += "init "; }
  void CodeBuf(void*, Integer, TProtectionAction) override {
    log += "buf ";
    // The log entry is written before the throw, so a failing run still shows that the buffer step
    // was reached.
    if (failInBuffer_) throw Exception("buffer failed");
  }
  void CodeDone(TProtectionAction) override { log += "done "; }
  std::string log;

 private:
  bool failInBuffer_;
};

TEST(ProtectionChain, CodeRunsDoneAlsoWhenTheBufferFails) {
  RecordingProtection ok;
  Byte byte = 0;
  EXPECT_EQ(ok.Code(&byte, 1, TProtectionAction::Encipher), 1);
  EXPECT_EQ(ok.log, "init buf done ");

  RecordingProtection failing(true);
  // The exception must reach the caller, and the log must still end in "done": CodeDone runs on
  // the way out, after which the failure is passed on.
  EXPECT_THROW(failing.Code(&byte, 1, TProtectionAction::Encipher), Exception);
  EXPECT_EQ(failing.log, "init buf done ");
}

TEST(ProtectionChain, CircularChainIsRefusedAndLeavesTheChain) {
  TProtection a;
  // b is linked to a from the start, so linking a to b would close the loop.
  TProtection b(&a);
  try {
    a.SetChain(&b);
    // FAIL returns from the test function instead of throwing, so the handler below sees nothing
    // but the exception from SetChain.
    FAIL() << "A -> B -> A was accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Circular Protection detected, Protection Object is invalid");
  }
  // The loop has to be found before any link changes: a still has no chain and b keeps the one it
  // had. An object chained to itself, tried next, is the shortest loop.
  EXPECT_EQ(a.GetChain(), nullptr);
  EXPECT_EQ(b.GetChain(), &a);
  EXPECT_THROW(a.SetChain(&a), Exception);

  TProtection c;
  a.SetChain(&c);  // a chain that does not loop back is fine
  EXPECT_EQ(a.GetChain(), &c);
}

TEST(ProtectionChain, FreeingTheChainedObjectClearsTheLink) {
  TProtection user;
  {
    // This object dies at the closing brace while user still points to it. Unless its destruction
    // clears the link, user would be left with a dangling pointer.
    TProtection chained;
    user.SetChain(&chained);
    EXPECT_EQ(user.GetChain(), &chained);
  }
  EXPECT_EQ(user.GetChain(), nullptr);

  // And the other way round: a freed user no longer counts as one.
  TProtection chained;
  { TProtection gone(&chained); }
  // Declared after chained and therefore destroyed before it, so here the user goes first, the
  // reverse of the case at the top of the test.
  TProtection other(&chained);
  EXPECT_EQ(other.GetChain(), &chained);
}

TEST(ProtectionChain, ChainEnciphersInnermostFirstAndDeciphersInReverse) {
  TCipher_Rijndael inner;
  inner.SetKey(Bytes(16, 0x11).data(), 16);
  TCipher_Blowfish outer(&inner);
  outer.SetKey(Bytes(16, 0x22).data(), 16);

  // The length is a multiple of neither 16 nor 8, so both ciphers go through whole blocks and then
  // the tail rule.
  Bytes plain = test::FromText("chained protection, 37 bytes long...");
  Bytes data = plain;
  outer.Code(data.data(), static_cast<Integer>(data.size()), TProtectionAction::Encipher);

  Bytes expected = plain;
  // The same chain done by hand: inner over the whole buffer, then outer over the result. Using
  // inner again is possible because Code puts the feedback back to the IV when it ends, so this
  // pass starts where the chained one did.
  inner.Code(expected.data(), static_cast<Integer>(expected.size()), TProtectionAction::Encipher);
  // Without detaching inner, outer.Code would run it a second time over data it has already
  // enciphered.
  outer.SetChain(nullptr);
  outer.Code(expected.data(), static_cast<Integer>(expected.size()), TProtectionAction::Encipher);
  EXPECT_EQ(data, expected);

  outer.SetChain(&inner);
  outer.Code(data.data(), static_cast<Integer>(data.size()), TProtectionAction::Decipher);
  EXPECT_EQ(data, plain);
}

// --- Key sizes and keys ---

TEST(CipherFramework, LegalKeySizes) {
  // Sizes are in bits, as minimum, maximum and step.
  struct Case {
    TKeySizes sizes;
    Integer bits;
    bool legal;
  };
  const TKeySizes blowfish = TCipher_Blowfish::GetContext().KeySizes;
  const TKeySizes des = TCipher_1DES::GetContext().KeySizes;
  const TKeySizes aes = TCipher_Rijndael::GetContext().KeySizes;
  // A legal size lies within the bounds and a whole number of steps above the minimum. Blowfish
  // refuses 36 since 36 - 32 = 4 is not a multiple of 8; AES refuses 160 since 160 - 128 = 32 is
  // not a multiple of 64. A step of 0 allows just the one size, and a minimum above the maximum
  // allows none.
  const Case cases[] = {
      {blowfish, 32, true}, {blowfish, 448, true}, {blowfish, 40, true}, {blowfish, 24, false},
      {blowfish, 456, false}, {blowfish, 36, false}, {des, 64, true}, {des, 56, false},
      {des, 72, false}, {aes, 128, true}, {aes, 192, true}, {aes, 256, true},
      {aes, 160, false}, {{64, 64, 0}, 64, true}, {{128, 64, 0}, 128, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.sizes.IsLegal(c.bits), c.legal) << c.bits << " bits in " << c.sizes.MinSize << ".."
                                                << c.sizes.MaxSize << " step " << c.sizes.SkipSize;
  }
  EXPECT_TRUE(TCipher_Blowfish().IsLegalKeySize(448));
}

TEST(CipherFramework, IllegalKeyLengthIsRefusedAndLeavesTheCipherUnkeyed) {
  TCipher_Blowfish cipher;
  KeyBlowfish(cipher);
  // Checked first, because the later check for an unkeyed cipher proves something only if a key
  // was there to lose.
  ASSERT_TRUE(cipher.Keyed());
  try {
    cipher.SetKey(Bytes(3, 1).data(), 3);
    FAIL() << "a 3-byte Blowfish key was accepted";
  } catch (const Exception& e) {
    // The limits are held in bits but reported in bytes: 32 / 8 = 4 and 448 / 8 = 56.
    EXPECT_EQ(e.Message(), "Length from Encryption key is invalid.\r\nKeysize for TCipher_Blowfish must be 4-56 bytes");
  }
  // A refused key does not leave the old one in force: the cipher has to be keyed again before it
  // can code, and its feedback is back to zeros.
  EXPECT_FALSE(cipher.Keyed());
  EXPECT_EQ(Feedback(cipher), Bytes(8, 0));
  EXPECT_THROW(TCipher_Rijndael().SetKey(TBytes(20)), Exception);
  EXPECT_THROW(TCipher_1DES().SetKey(TBytes(7)), Exception);
  EXPECT_THROW(TCipher_RC4().SetKey(TBytes(4)), Exception);
}

TEST(CipherFramework, CodingAnUnkeyedCipherFails) {
  TCipher_Blowfish cipher;
  Bytes data(8);
  try {
    cipher.EncryptInPlace(data.data(), 8);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TCipher_Blowfish is not initialized. Set Key first");
  }
  EXPECT_THROW(cipher.DecryptInPlace(data.data(), 8), Exception);
  EXPECT_THROW(cipher.Code(data.data(), 8, TProtectionAction::Encipher), Exception);
}

TEST(CipherFramework, SetKeyRecordsTheKeySizeAndZeroesTheChain) {
  TCipher_Blowfish cipher;
  cipher.SetKey(Bytes(10, 9).data(), 10);
  // The size is kept in bytes, not in bits as in the table of legal sizes.
  EXPECT_EQ(cipher.KeySize(), 10);
  EXPECT_EQ(IV(cipher), Bytes(8, 0));
  EXPECT_EQ(Feedback(cipher), Bytes(8, 0));
}

TEST(CipherFramework, WipeForgetsTheKey) {
  TCipher_Blowfish cipher;
  KeyBlowfish(cipher);
  cipher.Wipe();
  EXPECT_FALSE(cipher.Keyed());
  // KeyBlowfish loaded a nonzero IV, so the zeros here come from Wipe.
  EXPECT_EQ(IV(cipher), Bytes(8, 0));
  Bytes data(8);
  EXPECT_THROW(cipher.EncryptInPlace(data.data(), 8), Exception);
}

TEST(CipherFramework, TransformObjectsAreNotProvided) {
  TCipher_Blowfish cipher;
  EXPECT_THROW(cipher.CreateEncryptor(), EAssertionFailed);
  EXPECT_THROW(cipher.CreateDecryptorWithKey(TBytes(8), TBytes(8)), EAssertionFailed);
}

// --- IV ---

TEST(CipherFramework, ShortIVKeepsTheRestOfTheRegister) {
  TCipher_Rijndael aes;
  aes.SetKey(Bytes(16, 3).data(), 16);
  // Eight bytes go into a 16-byte register that SetKey has just zeroed, which is why the upper
  // half is expected to be zero.
  aes.SetIV(TBytes{1, 2, 3, 4, 5, 6, 7, 8});
  Bytes expected = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(IV(aes), expected);
  EXPECT_EQ(Feedback(aes), expected);

  TBytes source{9, 9, 0xA1, 0xA2, 0xA3};
  // Reads 3 bytes from offset 2 of the source, that is A1 A2 A3, and puts them at the start of the
  // register. Bytes 4 to 8 of the earlier IV stay behind them, so a short IV set twice can mix old
  // and new values.
  aes.SetIV(source, 2, 3);
  expected[0] = 0xA1;
  expected[1] = 0xA2;
  expected[2] = 0xA3;
  EXPECT_EQ(IV(aes), expected);
}

TEST(CipherFramework, InvalidIVIsRefused) {
  TCipher_Blowfish cipher;
  KeyBlowfish(cipher);
  // The two lengths just outside the accepted range for an 8-byte block: nothing at all, and one
  // byte too many.
  for (const TBytes& iv : {TBytes(), TBytes(9)}) {
    try {
      cipher.SetIV(iv);
      FAIL() << iv.Length() << "-byte IV accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Invalid Initialization Vector");
    }
  }
  Byte raw[16] = {};
  // A raw pointer carries no length, so the count alone is judged here; raw is long enough for
  // either count.
  EXPECT_THROW(cipher.SetIV(raw, 0, 0), Exception);
  EXPECT_THROW(cipher.SetIV(raw, 0, 9), Exception);
  // A count of 4 would suit the register, but 2 + 4 = 6 runs past the 4-byte array, so the range
  // check fails instead of the IV check.
  EXPECT_THROW(cipher.SetIV(TBytes(4), 2, 4), EAssertionFailed);  // past the array's end
}

TEST(CipherFramework, ZeroIVClearsIVAndFeedback) {
  TCipher_Blowfish cipher;
  KeyBlowfish(cipher);
  cipher.ZeroIV();
  EXPECT_EQ(IV(cipher), Bytes(8, 0));
  EXPECT_EQ(Feedback(cipher), Bytes(8, 0));
}

// --- The chained mode ---

TEST(ChainedMode, WholeBlocksAreCbc) {
  // FIPS 81, appendix C: DES-CBC of "Now is the time for all " with IV 1234567890abcdef.
  TCipher_1DES des;
  des.SetKey(FromHex("0123456789abcdef").data(), 8);
  des.SetIV(FromHex("1234567890abcdef").data(), 0, 8);
  Bytes text = test::FromText("Now is the time for all ");
  des.EncryptInPlace(text.data(), static_cast<Integer>(text.size()));
  EXPECT_EQ(ToHex(text), "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6");
  // The 24 bytes are exactly three blocks, so no tail follows and the feedback is simply the last
  // cipher block.
  EXPECT_EQ(ToHex(Feedback(des)), "683788499a7c05f6");
}

TEST(ChainedMode, PartialTailIsXoredWithTheEncipheredFeedback) {
  TCipher_Blowfish cipher;
  KeyBlowfish(cipher);
  const Bytes plain = test::FromText("thirteen byte");
  ASSERT_EQ(plain.size(), 13u);

  // Written out from the rule: one CBC block, then the 5 bytes XOR E(first cipher block), and
  // the feedback becomes C0 XOR E(C0).
  Bytes c0(plain.begin(), plain.begin() + 8);
  // XORs the first text block with the IV, which KeyBlowfish set to 1 to 8.
  for (int i = 0; i < 8; ++i) c0[i] ^= static_cast<Byte>(i + 1);
  // Encode handles a single block in place and leaves chaining to its caller, so the rule can be
  // built from it without disturbing the feedback under test.
  cipher.Encode(c0.data(), 0, 0);
  Bytes w = c0;
  cipher.Encode(w.data(), 0, 0);
  Bytes expected = c0;
  for (int i = 0; i < 5; ++i) expected.push_back(plain[8 + i] ^ w[i]);
  Bytes expectedFeedback(8);
  // All 8 bytes of the feedback change, although the tail used just 5 of them.
  for (int i = 0; i < 8; ++i) expectedFeedback[i] = c0[i] ^ w[i];

  Bytes data = plain;
  cipher.EncryptInPlace(data.data(), 13);
  EXPECT_EQ(ToHex(data), ToHex(expected));
  EXPECT_EQ(Feedback(cipher), expectedFeedback);

  cipher.ResetFeedback();
  // Deciphering the tail also needs the block cipher in its enciphering direction, since the tail
  // is only XORed. Both directions hold C0 as feedback at that point, so they end with the same
  // register.
  cipher.DecryptInPlace(data.data(), 13);
  EXPECT_EQ(data, plain);
  EXPECT_EQ(Feedback(cipher), expectedFeedback);
}

TEST(ChainedMode, ShortBufferIsOnlyTheTailRule) {
  TCipher_Rijndael aes;
  aes.SetKey(Bytes(16, 5).data(), 16);
  aes.SetIV(TBytes(Bytes(16, 0xC3).data(), 16));
  Bytes w(16, 0xC3);
  // With 3 bytes there is no whole block, so the mask for the tail comes straight from the
  // enciphered IV.
  aes.Encode(w.data(), 0, 0);
  Bytes data = {1, 2, 3};
  aes.EncryptInPlace(data.data(), 3);
  EXPECT_EQ(data, (Bytes{static_cast<Byte>(1 ^ w[0]), static_cast<Byte>(2 ^ w[1]), static_cast<Byte>(3 ^ w[2])}));
}

TEST(ChainedMode, FeedbackCarriesAcrossCalls) {
  const Bytes plain = test::FromText("thirteen byte");
  auto encipher = [&](std::initializer_list<int> pieces) {
    TCipher_Blowfish cipher;
    KeyBlowfish(cipher);
    Bytes data = plain;
    int at = 0;
    for (int piece : pieces) {
      cipher.EncryptInPlace(data.data() + at, piece);
      at += piece;
    }
    return data;
  };
  EXPECT_EQ(encipher({8, 5}), encipher({13}));
  // The first 5 bytes count as a tail and turn the feedback into IV XOR E(IV); the next 8 then
  // form a whole CBC block. A cut that is not on a block boundary therefore changes the cipher
  // text, and the reader must cut in the same places.
  EXPECT_NE(encipher({5, 8}), encipher({13}));

  // Deciphering in the same pieces gives the text back.
  Bytes data = encipher({5, 8});
  TCipher_Blowfish cipher;
  KeyBlowfish(cipher);
  cipher.DecryptInPlace(data.data(), 5);
  cipher.DecryptInPlace(data.data() + 5, 8);
  EXPECT_EQ(data, plain);
}

TEST(ChainedMode, CodeRestartsFromTheIVUnlessTheStateIsKept) {
  TCipher_Blowfish cipher;
  KeyBlowfish(cipher);
  Bytes a = test::FromText("sixteen bytes...");
  Bytes b = a;
  cipher.Code(a.data(), 16, TProtectionAction::Encipher);
  cipher.Code(b.data(), 16, TProtectionAction::Encipher);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Feedback(cipher), IV(cipher));  // CodeDone reset it

  Bytes c = test::FromText("sixteen bytes...");
  cipher.EncryptInPlace(c.data(), 8);
  // EncryptInPlace left the first cipher block in the feedback. KeepState enciphers from there,
  // where Encipher would have begun at the IV.
  cipher.Code(c.data() + 8, 8, TProtectionAction::KeepState);
  EXPECT_EQ(c, a);  // continued the chain of the first 8 bytes
}

TEST(ChainedMode, CopyFormsLeaveTheSourceAlone) {
  TCipher_Blowfish cipher;
  KeyBlowfish(cipher);
  TBytes source = TBytes::FromString("copy me, please!");
  TBytes target(20);
  // Writes 16 bytes from offset 2 of a 20-byte target, so an ignored target offset would show when
  // the text is read back from offset 2.
  cipher.EncryptCopy(source, 0, 16, target, 2);
  EXPECT_EQ(source.ToString(), "copy me, please!");
  // The copy forms advance the feedback like the in-place ones, so the IV has to be restored
  // before deciphering.
  cipher.ResetFeedback();
  TBytes back(16);
  cipher.DecryptCopy(target, 2, 16, back, 0);
  EXPECT_EQ(back.ToString(), "copy me, please!");
  EXPECT_THROW(cipher.EncryptCopy(source, 10, 16, target, 0), EAssertionFailed);

  cipher.ResetFeedback();
  Bytes raw(16);
  cipher.DecryptBuffer(target.Data() + 2, raw.data(), 16);
  EXPECT_EQ(std::string(raw.begin(), raw.end()), "copy me, please!");
}

TEST(ChainedMode, Rc4UnitsRoundTripAndAreNotPlainRc4) {
  const Bytes key = FromHex("0102030405");
  // 70 bytes make two units of 32 and a tail of 6.
  Bytes plain(70);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<Byte>(i * 7 + 1);

  TCipher_RC4 rc4;
  rc4.SetKey(key.data(), 5);
  rc4.SetIV(TBytes(Bytes(32, 0x5C).data(), 32));
  Bytes data = plain;
  rc4.EncryptInPlace(data.data(), 70);

  // The tail rule leaves the 6 key stream bytes of the tail, then zeros, in the feedback.
  TCipher_RC4 stream;
  stream.SetKey(key.data(), 5);
  Bytes keyStream(70, 0);
  // Enciphering zeros gives the bare key stream. The calls must follow each other in order because
  // each one moves the stream on; a last argument of 0 takes a whole unit, 6 just that many bytes.
  stream.Encode(keyStream.data(), 0, 32);
  stream.Encode(keyStream.data() + 32, 0, 32);
  stream.Encode(keyStream.data() + 64, 0, 6);
  Bytes expectedFeedback(keyStream.begin() + 64, keyStream.end());
  expectedFeedback.resize(32, 0);
  EXPECT_EQ(Feedback(rc4), expectedFeedback);

  Bytes plainRc4 = plain;
  for (std::size_t i = 0; i < plain.size(); ++i) plainRc4[i] ^= keyStream[i];
  EXPECT_NE(data, plainRc4);

  rc4.ResetFeedback();  // restarts the key stream as well
  rc4.DecryptInPlace(data.data(), 70);
  EXPECT_EQ(data, plain);
}

// --- Shared routines ---

TEST(CryptoRoutines, ScrambleBuffer) {
  Byte bytes[2] = {0, 0};
  // state 0 -> 1 (byte 0x00), then 1 × 134775813 + 1 = 0x08088406 (byte 0x08).
  EXPECT_EQ(ScrambleBuffer(0, bytes, 2), 0x08088406u);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x08);
  // An empty, null or negative-length buffer leaves the state as it was.
  EXPECT_EQ(ScrambleBuffer(1234, bytes, 0), 1234u);
  EXPECT_EQ(ScrambleBuffer(1234, nullptr, 5), 1234u);
  EXPECT_EQ(ScrambleBuffer(1234, bytes, -1), 1234u);
}

TEST(CryptoRoutines, BitAndBufferHelpers) {
  EXPECT_EQ(RotateLeft32(0x80000001u, 1), 0x00000003u);
  // The count works modulo 32, so 33 rotates by 1.
  EXPECT_EQ(RotateLeft32(0x80000001u, 33), 0x00000003u);
  EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);

  Byte words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  SwapBytes32Buffer(words, words, 2);
  EXPECT_EQ(Bytes(words, words + 8), (Bytes{4, 3, 2, 1, 8, 7, 6, 5}));

  Byte target[8] = {};
  const Byte mask[3] = {0xFF, 0x0F, 0xF0};
  // The offset counts 4-byte words, so 1 places the mask at bytes 4 to 6.
  XorBuffer(target, 1, mask, 3);
  EXPECT_EQ(Bytes(target, target + 8), (Bytes{0, 0, 0, 0, 0xFF, 0x0F, 0xF0, 0}));

  const Byte a[3] = {1, 2, 3};
  const Byte b[3] = {1, 2, 9};
  EXPECT_EQ(CompareByteBlocks(a, a, 3), 0);
  // The result is the difference at the first unequal byte, 3 - 9 = -6, and not just a sign.
  EXPECT_EQ(CompareByteBlocks(a, b, 3), -6);
  EXPECT_EQ(CompareByteBlocks(b, a, 3), 6);

  TBytes bytes{1, 1, 1, 1};
  ZeroBytesAt(bytes, 1, 2);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), (Bytes{1, 0, 0, 1}));
  EXPECT_THROW(ZeroBytesAt(bytes, 3, 2), EAssertionFailed);

  Byte moved[5] = {1, 2, 3, 4, 5};
  // Source and target overlap by three bytes. A plain forward copy would spread the first byte
  // over the whole array.
  MoveBytes(moved, moved + 1, 4);
  EXPECT_EQ(Bytes(moved, moved + 5), (Bytes{1, 1, 2, 3, 4}));
}

TEST(CipherFramework, GeneratedKeysAndIVsDiffer) {
  TCipher_Blowfish a;
  TCipher_Blowfish b;
  a.GenerateKey();
  b.GenerateKey();
  EXPECT_EQ(a.KeySize(), 56);
  a.GenerateIV();
  b.GenerateIV();
  EXPECT_NE(IV(a), IV(b));
  Bytes x(8), y(8);
  // With the generated IVs still in place the outputs would differ even under equal keys. Zeroing
  // both leaves the key as the one thing that can tell x from y.
  a.ZeroIV();
  b.ZeroIV();
  a.EncryptInPlace(x.data(), 8);
  b.EncryptInPlace(y.data(), 8);
  EXPECT_NE(x, y);
}

}  // namespace
}  // namespace tervane
