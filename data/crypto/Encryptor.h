#pragma once
// TCREncryptor: encrypts the values of chosen fields before they reach the server and decrypts
// them after they are fetched, so the server only ever stores cipher text.
//
// A stored value is an envelope (DataHeader ehTagAndHash or ehTag), for L plain bytes, block size
// B and hash length H (0 without hash), P = B × ((L + 8 + H) div B + 1):
//
//   offset 0        16 bytes  EncryptedValueTag (clear)
//          16        8 bytes  IV from the random source (clear)
//          24        4 bytes  0xBAADF00D, little-endian    | enciphered in one chained run
//          28        4 bytes  L, little-endian              | from the IV (zero-extended to B)
//          32        L bytes  the plain bytes               |
//          32 + L    padding  from the random source        |
//          24 + P - H  H bytes  hash of the plain bytes (clear)
//
// With ehNone the value is the plain bytes enciphered with a zero IV, of the same length. Text
// columns hold the value as upper-case hex text. The key is a prefix of SHA-1 ‖ MD5 of the
// password's UTF-16LE bytes, so every encryptor with the same password and settings reads the
// same data. The format is stored in databases: it must not change.
//
// Stored values are untrusted: a length that disagrees with the envelope, a value that is not a
// whole number of blocks or a forged plain length is reported, never read or written past. A
// failure may leave the value partly decrypted in place.
//
// Not thread-safe: the cipher registers and the scratch buffer belong to the object.

#include <memory>

#include "data/crypto/CipherFramework.h"
#include "data/crypto/HashProviders.h"
#include "data/crypto/RandomGenerator.h"
#include "platform/classes/Component.h"
#include "platform/core/Bytes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

enum class TCREncDataHeader : Byte { ehTagAndHash, ehTag, ehNone };
enum class TCREncryptionAlgorithm : Byte { eaTripleDES, eaBlowfish, eaAES128, eaAES192, eaAES256, eaCast128, eaRC4 };
enum class TCRHashAlgorithm : Byte { haSHA1, haMD5 };
enum class TCRInvalidHashAction : Byte { ihFail, ihSkipData, ihIgnoreError };

class EInvalidEncData : public Exception {
  TERVANE_EXCEPTION(EInvalidEncData, Exception)
 public:
  using Exception::Exception;
};

class EInvalidHash : public Exception {
  TERVANE_EXCEPTION(EInvalidHash, Exception)
 public:
  using Exception::Exception;
};

inline constexpr Byte EncryptedValueTag[16] = {0xC5, 0x44, 0xE5, 0x29, 0x2C, 0x9C, 0x42, 0xA5,
                                               0xB9, 0x4F, 0xE2, 0x79, 0x12, 0x70, 0x29, 0x01};

// Hex text: two upper-case characters per byte, high nibble first.
void BytesToHexText(const Byte* bytes, Integer count, char* text);
void BytesToHexWideText(const Byte* bytes, Integer count, char16_t* text);
// Converts pairs of characters (either case) until `count` bytes are made or a character that is
// not a hex digit comes; answers the bytes made. `bytes` may be `text` itself.
Integer HexTextToBytes(const char* text, Integer count, Byte* bytes);
// Only the low byte of each character is looked at.
Integer HexWideTextToBytes(const char16_t* text, Integer count, Byte* bytes);

class TCREncryptor : public TComponent {
  TERVANE_CLASS(TCREncryptor, TComponent)

 public:
  static constexpr Integer KeyMaterialSize = 36;

  explicit TCREncryptor(TComponent* owner = nullptr);
  ~TCREncryptor() override;

  TCREncDataHeader DataHeader() const { return dataHeader_; }
  void SetDataHeader(TCREncDataHeader value);
  TCREncryptionAlgorithm EncryptionAlgorithm() const { return algorithm_; }
  // A different algorithm frees the cipher; the next call makes the new one from the kept key.
  void SetEncryptionAlgorithm(TCREncryptionAlgorithm value);
  TCRHashAlgorithm HashAlgorithm() const { return hashAlgorithm_; }
  void SetHashAlgorithm(TCRHashAlgorithm value);
  TCRInvalidHashAction InvalidHashAction() const { return invalidHashAction_; }
  void SetInvalidHashAction(TCRInvalidHashAction value);
  const AnsiString& Password() const { return password_; }
  // A different password empties the explicit key, derives new key material and keys a new cipher
  // at once (so an empty password after a non-empty one fails at once).
  void SetPassword(const AnsiString& value);

  // A key used instead of the key material while it is not empty; a new password empties it.
  void SetKey(const TBytes& key);
  const TBytes& Key() const { return explicitKey_; }
  // SHA-1 ‖ MD5 of the password's UTF-16LE bytes (empty without a password).
  const TBytes& KeyMaterial() const { return keyMaterial_; }

  // Where IVs and padding come from; null restores the shared generator. Not owned.
  void SetRandomSource(TScRandom* source) { random_ = source; }

  // `data` holds `size` plain bytes; `dataType` is dtString, dtWideString or dtBytes. `size`
  // becomes the length of the result (hex characters for the text types).
  void EncryptValue(const void* data, Word dataType, Cardinal& size, Variant& result);
  // Decrypts in place: a zero-terminated string (dtString), a zero-terminated UTF-16 string
  // (dtWideString), `size` bytes (dtBytes) or a TBlob (dtBlob). `size` becomes the plain length;
  // the text types get a terminator after the plain bytes. False when the value carries no tag (it
  // is left untouched) or when its hash failed under ihSkipData (size 0).
  bool DecryptValue(void* data, Word dataType, Cardinal& size);

  // The cipher after preparation (for tests of the key; null before the first use).
  const TSymmetricAlgorithm* Cipher() const { return cipher_.get(); }

 private:
  void DeriveKeyMaterial();
  void PrepareCipher();
  void FreeCipher();
  Integer HashSize() const;
  Integer KeyLength() const;
  TScRandom& Random() const;
  // Deciphers an envelope (the tag already recognised) of `size` bytes held in `value`; the plain
  // bytes (`plainLength` of them) end at the start of it. Answers the result as DecryptValue does.
  bool DecryptEnvelope(Byte* value, Cardinal& size, Integer hashSize, bool stripZeroPadding,
                       Cardinal& plainLength);
  bool DecryptBlob(void* blob, Cardinal& size, Integer hashSize);
  bool CheckHash(const Byte* plain, Cardinal plainLength, const Byte* storedHash, Integer hashSize,
                 Cardinal& size);

  TCREncDataHeader dataHeader_ = TCREncDataHeader::ehTagAndHash;
  TCREncryptionAlgorithm algorithm_ = TCREncryptionAlgorithm::eaBlowfish;
  TCRHashAlgorithm hashAlgorithm_ = TCRHashAlgorithm::haSHA1;
  TCRInvalidHashAction invalidHashAction_ = TCRInvalidHashAction::ihFail;
  AnsiString password_;

  std::unique_ptr<TSymmetricAlgorithm> cipher_;
  std::unique_ptr<TSHA1CryptoServiceProvider> sha1_;
  std::unique_ptr<TMD5CryptoServiceProvider> md5_;
  THashAlgorithm* hash_ = nullptr;
  TBytes keyMaterial_;
  TBytes explicitKey_;
  TScRandom* random_ = nullptr;
};

}  // namespace tervane
