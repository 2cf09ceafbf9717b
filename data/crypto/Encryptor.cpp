/*
 * Encrypts data values with a keyed symmetric cipher and decrypts them in place, with the result
 * held as hex text, raw bytes or, for decryption, a blob. EncryptValue and DecryptValue both start
 * with PrepareCipher, which selects the hash and builds and keys the cipher when needed; the
 * setters only store settings and drop a cipher that no longer fits, except that a new password
 * keys one at once. With a data header the value becomes an envelope of tag, IV, enciphered part
 * and optional hash, which DecryptEnvelope and CheckHash take apart in that order. Without a
 * header only the enciphered bytes are stored. The cipher and hash objects are shared by
 * successive calls and carry state between them.
 */
#include "data/crypto/Encryptor.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "data/crypto/Blowfish.h"
#include "data/crypto/Cast128.h"
#include "data/crypto/Des.h"
#include "data/crypto/Rc4.h"
#include "data/crypto/Rijndael.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"
#include "data/memory/utilities/Encoding.h"
#include "data/memory/utilities/Marshal.h"

namespace tervane {

namespace {

constexpr const char* Module = "CREncryption";
constexpr Integer TagSize = 16;
constexpr Integer IVOffset = 16;
constexpr Integer IVSize = 8;
constexpr Integer HeadSize = 24;  // tag and IV, in the clear
// Offsets count from the start of the envelope. The enciphered part starts at 24 with the 4-byte
// marker, then the length at 28 and the data at 32; the literal 8 in the size sums below stands
// for those two words.
constexpr Integer LengthOffset = 28;
constexpr Integer DataOffset = 32;
constexpr LongWord Marker = 0xBAADF00D;
constexpr Integer MaxCipherKey = 32;

const char HexDigits[] = "0123456789ABCDEF";

int HexValue(unsigned ch) {
  if (ch >= '0' && ch <= '9') return static_cast<int>(ch - '0');
  if (ch >= 'a' && ch <= 'f') return static_cast<int>(ch - 'a' + 10);
  if (ch >= 'A' && ch <= 'F') return static_cast<int>(ch - 'A' + 10);
  return -1;
}

// `count` is the number of bytes wanted, so 2 * count characters must be readable. Conversion
// stops at the first pair that is not hex and returns the bytes made: "41ZZ" with count 2 gives
// one byte, 0x41.
template <class Char>
Integer HexToBytes(const Char* text, Integer count, Byte* bytes) {
  Integer made = 0;
  for (; made < count; ++made) {
    // Only the low byte of a wide character counts; reading both digits before writing keeps an
    // in-place conversion safe (byte i is written after characters 2i and 2i + 1 are read).
    int high = HexValue(static_cast<Byte>(text[2 * made]));
    if (high < 0) break;
    int low = HexValue(static_cast<Byte>(text[2 * made + 1]));
    if (low < 0) break;
    bytes[made] = static_cast<Byte>(high * 16 + low);
  }
  return made;
}

[[noreturn]] void InvalidSize() { throw Exception("Invalid encrypted data size"); }

[[noreturn]] void CannotEncrypt(Word dataType) {
  throw Exception("Data type cannot be encrypted: " + std::to_string(dataType));
}

bool IsTag(const Byte* bytes) { return std::memcmp(bytes, EncryptedValueTag, TagSize) == 0; }

template <class Char>
Cardinal TextLength(const Char* text) {
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  // The length is later passed on as Integer, so a longer text is refused before the narrowing
  // casts.
  if (length > static_cast<std::size_t>(std::numeric_limits<Integer>::max())) InvalidSize();
  return static_cast<Cardinal>(length);
}

}  // namespace

// Fills exactly 2 * count characters and adds no terminator; the caller provides the room.
void BytesToHexText(const Byte* bytes, Integer count, char* text) {
  for (Integer i = 0; i < count; ++i) {
    text[2 * i] = HexDigits[bytes[i] >> 4];
    text[2 * i + 1] = HexDigits[bytes[i] & 15];
  }
}

void BytesToHexWideText(const Byte* bytes, Integer count, char16_t* text) {
  for (Integer i = 0; i < count; ++i) {
    text[2 * i] = static_cast<char16_t>(HexDigits[bytes[i] >> 4]);
    text[2 * i + 1] = static_cast<char16_t>(HexDigits[bytes[i] & 15]);
  }
}

Integer HexTextToBytes(const char* text, Integer count, Byte* bytes) { return HexToBytes(text, count, bytes); }

Integer HexWideTextToBytes(const char16_t* text, Integer count, Byte* bytes) {
  return HexToBytes(text, count, bytes);
}

TCREncryptor::TCREncryptor(TComponent* owner)
    : TComponent(owner),
      sha1_(std::make_unique<TSHA1CryptoServiceProvider>()),
      md5_(std::make_unique<TMD5CryptoServiceProvider>()) {}

TCREncryptor::~TCREncryptor() = default;

void TCREncryptor::SetDataHeader(TCREncDataHeader value) {
  Assert(value <= TCREncDataHeader::ehNone, Module, __LINE__);
  dataHeader_ = value;
}

void TCREncryptor::SetEncryptionAlgorithm(TCREncryptionAlgorithm value) {
  Assert(value <= TCREncryptionAlgorithm::eaRC4, Module, __LINE__);
  // An unchanged algorithm keeps the cipher and its key schedule.
  if (value == algorithm_) return;
  algorithm_ = value;
  FreeCipher();
}

// The cipher stays in place, since PrepareCipher selects hash_ afresh for each value.
void TCREncryptor::SetHashAlgorithm(TCRHashAlgorithm value) {
  Assert(value <= TCRHashAlgorithm::haMD5, Module, __LINE__);
  hashAlgorithm_ = value;
}

void TCREncryptor::SetInvalidHashAction(TCRInvalidHashAction value) {
  Assert(value <= TCRInvalidHashAction::ihIgnoreError, Module, __LINE__);
  invalidHashAction_ = value;
}

void TCREncryptor::SetPassword(const AnsiString& value) {
  if (value == password_) return;
  password_ = value;
  // PrepareCipher prefers an explicit key, so it must be cleared for the new password to take
  // effect. The key material has to be derived before PrepareCipher reads it.
  explicitKey_ = TBytes();
  DeriveKeyMaterial();
  FreeCipher();
  PrepareCipher();
}

// Keying waits for the next PrepareCipher. An empty key makes that call fall back on the password.
void TCREncryptor::SetKey(const TBytes& key) {
  explicitKey_ = key;
  FreeCipher();
}

// The material is the SHA-1 digest (20 bytes) followed by the MD5 digest (16 bytes) of the same
// password bytes, 36 in all. AES-256 takes the first 32: all of SHA-1 and 12 bytes of MD5.
// Changing the encoding or the order would make values encrypted earlier unreadable.
void TCREncryptor::DeriveKeyMaterial() {
  keyMaterial_ = TBytes();
  if (password_.empty()) return;
  TBytes text = Encoding::Unicode().GetBytes(password_);
  sha1_->Initialize();
  sha1_->HashCorePtr(text.Data(), static_cast<Integer>(text.Length()));
  TBytes sha1 = sha1_->HashFinal();
  md5_->Initialize();
  md5_->HashCorePtr(text.Data(), static_cast<Integer>(text.Length()));
  TBytes md5 = md5_->HashFinal();
  keyMaterial_ = TBytes(KeyMaterialSize);
  std::memcpy(keyMaterial_.Data(), sha1.Data(), sha1.Length());
  std::memcpy(keyMaterial_.Data() + sha1.Length(), md5.Data(), md5.Length());
}

void TCREncryptor::FreeCipher() { cipher_.reset(); }

// Zero means that no hash is stored, and the callers then skip hashing altogether.
Integer TCREncryptor::HashSize() const {
  if (dataHeader_ != TCREncDataHeader::ehTagAndHash) return 0;
  return hashAlgorithm_ == TCRHashAlgorithm::haSHA1 ? 20 : 16;
}

Integer TCREncryptor::KeyLength() const {
  switch (algorithm_) {
    case TCREncryptionAlgorithm::eaAES128: return 16;
    case TCREncryptionAlgorithm::eaAES192: return 24;
    case TCREncryptionAlgorithm::eaAES256: return 32;
    // Reads cipher_, so PrepareCipher must have created it first. The AES cases are fixed above
    // because one Rijndael class serves all three.
    default: return std::min(MaxCipherKey, cipher_->KeySize());
  }
}

TScRandom& TCREncryptor::Random() const { return random_ ? *random_ : SharedRandomGenerator(); }

void TCREncryptor::PrepareCipher() {
  // hash_ only points at one of the two owned providers. DeriveKeyMaterial uses both of them
  // directly, whatever hash is selected.
  hash_ = hashAlgorithm_ == TCRHashAlgorithm::haSHA1 ? static_cast<THashAlgorithm*>(sha1_.get())
                                                     : static_cast<THashAlgorithm*>(md5_.get());
  if (!cipher_) {
    switch (algorithm_) {
      case TCREncryptionAlgorithm::eaTripleDES: cipher_ = std::make_unique<TCipher_3DES>(); break;
      case TCREncryptionAlgorithm::eaBlowfish: cipher_ = std::make_unique<TCipher_Blowfish>(); break;
      case TCREncryptionAlgorithm::eaAES128:
      case TCREncryptionAlgorithm::eaAES192:
      case TCREncryptionAlgorithm::eaAES256: cipher_ = std::make_unique<TCipher_Rijndael>(); break;
      case TCREncryptionAlgorithm::eaCast128: cipher_ = std::make_unique<TCipher_Cast128>(); break;
      case TCREncryptionAlgorithm::eaRC4: cipher_ = std::make_unique<TCipher_RC4>(); break;
    }
    cipher_->SetMode(TCipherMode::Chained);
  }
  // RC4's key stream advances with use: it is keyed again for every value.
  if (cipher_->Keyed() && algorithm_ != TCREncryptionAlgorithm::eaRC4) return;
  if (!explicitKey_.IsEmpty()) {
    cipher_->SetKey(explicitKey_);
    return;
  }
  // Also reached when SetPassword replaces a password with an empty one.
  if (password_.empty()) throw Exception("Key is invalid. Set Key or Password first");
  Assert(keyMaterial_.Length() >= static_cast<std::size_t>(MaxCipherKey), Module, __LINE__);
  cipher_->SetKey(keyMaterial_.Data(), KeyLength());
}

// `size` enters as the plain byte count and leaves as the length of the result. Data types other
// than dtString, dtWideString and dtBytes throw in the final switch, before `result` is assigned.
void TCREncryptor::EncryptValue(const void* data, Word dataType, Cardinal& size, Variant& result) {
  Assert(data != nullptr || size == 0, Module, __LINE__);
  PrepareCipher();
  std::vector<Byte> value;
  if (dataHeader_ == TCREncDataHeader::ehNone) {
    if (size == 0) {
      result = Null();
      return;
    }
    if (size > static_cast<Cardinal>(std::numeric_limits<Integer>::max() / 2)) InvalidSize();
    value.assign(static_cast<const Byte*>(data), static_cast<const Byte*>(data) + size);
    // No IV is stored in this form, so DecryptValue has to start from the same zero IV.
    cipher_->ZeroIV();
    cipher_->EncryptInPlace(value.data(), static_cast<Integer>(value.size()));
  } else {
    const Integer hashSize = HashSize();
    const Integer blockSize = cipher_->BlockSize();
    const UInt64 length = size;
    // Rounds up to whole blocks with at least one byte to spare for filler. For 10 data bytes, a
    // 16-byte block and SHA-1: (10 + 8 + 20) / 16 + 1 = 3 blocks, so 48 bytes follow the head and
    // the envelope is 72 bytes long.
    const UInt64 padded = static_cast<UInt64>(blockSize) * ((length + 8 + static_cast<UInt64>(hashSize)) / blockSize + 1);
    // Text forms double the length; everything must stay within the cipher's counts.
    if (padded + HeadSize > static_cast<UInt64>(std::numeric_limits<Integer>::max() / 2)) InvalidSize();
    value.resize(static_cast<std::size_t>(padded) + HeadSize);
    Byte* envelope = value.data();
    std::memcpy(envelope, EncryptedValueTag, TagSize);
    Random().Fill(envelope + IVOffset, IVSize);
    // SetIV gets only 8 bytes, which may be fewer than a block, so the IV is zeroed beforehand.
    // DecryptEnvelope must repeat the same two calls.
    cipher_->ZeroIV();
    cipher_->SetIV(envelope, IVOffset, IVSize);
    Marshal::WriteInt32At(envelope, HeadSize, static_cast<Integer>(Marker));
    Marshal::WriteInt32At(envelope, LengthOffset, static_cast<Integer>(size));
    if (size > 0) std::memcpy(envelope + DataOffset, data, size);
    // The hash counts towards the block rounding but is not enciphered. In the example above 48 -
    // 20 = 28 bytes are enciphered, 10 of them random filler, so this length need not be a
    // multiple of the block.
    const Integer cipherLength = static_cast<Integer>(padded) - hashSize;
    Random().Fill(envelope + DataOffset + size, cipherLength - 8 - static_cast<Integer>(size));
    // The hash covers the plain data without the filler, so it must be taken before EncryptInPlace
    // overwrites those bytes.
    if (hashSize > 0) {
      hash_->Initialize();
      hash_->HashCorePtr(envelope + DataOffset, static_cast<Integer>(size));
      TBytes digest = hash_->HashFinal();
      std::memcpy(envelope + HeadSize + cipherLength, digest.Data(), static_cast<std::size_t>(hashSize));
    }
    cipher_->EncryptInPlace(envelope + HeadSize, cipherLength);
  }

  const Integer count = static_cast<Integer>(value.size());
  switch (dataType) {
    case dtString: {
      AnsiString text(static_cast<std::size_t>(count) * 2, '\0');
      BytesToHexText(value.data(), count, text.data());
      result = Variant(std::move(text));
      size = static_cast<Cardinal>(count) * 2;
      break;
    }
    case dtWideString: {
      WideString text(static_cast<std::size_t>(count) * 2, u'\0');
      BytesToHexWideText(value.data(), count, text.data());
      result = Variant(std::move(text));
      // Counted in characters, as for dtString, not in bytes.
      size = static_cast<Cardinal>(count) * 2;
      break;
    }
    case dtBytes:
      result = Variant(TBytes(value.data(), value.size()));
      size = static_cast<Cardinal>(count);
      break;
    default: CannotEncrypt(dataType);
  }
}

// Works inside the caller's buffer. For the text types the incoming `size` is ignored and measured
// from the zero-terminated text. A value without the expected tag returns false with its data
// untouched, while `size` holds its stored length.
bool TCREncryptor::DecryptValue(void* data, Word dataType, Cardinal& size) {
  Assert(data != nullptr || (dataType == dtBytes && size == 0), Module, __LINE__);
  if (dataType != dtString && dataType != dtWideString && dataType != dtBytes && dataType != dtBlob)
    CannotEncrypt(dataType);
  PrepareCipher();
  const Integer hashSize = HashSize();

  if (dataType == dtBlob) return DecryptBlob(data, size, hashSize);

  Byte* bytes = static_cast<Byte*>(data);
  const bool tagged = dataHeader_ != TCREncDataHeader::ehNone;
  bool decrypted = true;
  Byte head[TagSize];
  switch (dataType) {
    case dtString: {
      const char* text = static_cast<const char*>(data);
      size = TextLength(text);
      // The tag is decoded into `head` rather than in place, so that an untagged text survives the
      // early return. It takes 32 hex characters.
      if (tagged && (size < 2 * TagSize || HexTextToBytes(text, TagSize, head) != TagSize || !IsTag(head)))
        return false;
      // From here the text is overwritten by its own bytes. An odd last digit is dropped, and
      // `size` shrinks to the number of bytes decoded.
      size = static_cast<Cardinal>(HexTextToBytes(text, static_cast<Integer>(size / 2), bytes));
      break;
    }
    case dtWideString: {
      const char16_t* text = static_cast<const char16_t*>(data);
      size = TextLength(text);
      if (tagged &&
          (size < 2 * TagSize || HexWideTextToBytes(text, TagSize, head) != TagSize || !IsTag(head)))
        return false;
      size = static_cast<Cardinal>(HexWideTextToBytes(text, static_cast<Integer>(size / 2), bytes));
      break;
    }
    default:
      if (tagged && (size < static_cast<Cardinal>(TagSize) || !IsTag(bytes))) return false;
      if (size > static_cast<Cardinal>(std::numeric_limits<Integer>::max())) InvalidSize();
      break;
  }

  if (tagged) {
    Cardinal plainLength = 0;
    // Passes `size` by reference: it becomes the plain length, or 0 when a failed hash makes the
    // data be skipped.
    decrypted = DecryptEnvelope(bytes, size, hashSize, dataType == dtBytes, plainLength);
  } else {
    cipher_->ZeroIV();
    cipher_->DecryptInPlace(bytes, static_cast<Integer>(size));
  }
  // The text types end after the plain bytes, which are shorter than the hex text they came from.
  if (dataType == dtString) bytes[size] = 0;
  // A wide terminator takes two bytes; `size` is a byte count here.
  if (dataType == dtWideString) bytes[size] = bytes[size + 1] = 0;
  return decrypted;
}

// Leaves the plain bytes at the start of `value`. `plainLength` reports their true length even
// where CheckHash sets `size` to 0, and DecryptBlob depends on that difference.
bool TCREncryptor::DecryptEnvelope(Byte* value, Cardinal& size, Integer hashSize, bool stripZeroPadding,
                                   Cardinal& plainLength) {
  const Cardinal stored = size;
  // Guarantees that the head, both words and the hash are present, so the subtraction and the
  // fixed offsets below stay in range.
  if (stored < static_cast<Cardinal>(hashSize + DataOffset)) InvalidSize();
  const Cardinal blockSize = static_cast<Cardinal>(cipher_->BlockSize());
  Cardinal rest = stored - HeadSize;
  cipher_->ZeroIV();
  cipher_->SetIV(value, IVOffset, IVSize);
  if (stripZeroPadding) {
    // A fixed-width byte column fills the envelope up with zero bytes. Rounding up again must stay
    // within the stored value.
    while (rest > blockSize && value[HeadSize + rest - 1] == 0) --rest;
    // Restores zero bytes that belonged to the envelope. With 16-byte blocks, 48 bytes after the
    // head that end in three real zeros are stripped to 45 and rounded back to 48.
    rest = (rest + blockSize - 1) / blockSize * blockSize;
    if (rest > stored - HeadSize) InvalidSize();
  }
  // The length word must lie in the enciphered part.
  if (rest % blockSize != 0 || rest < static_cast<Cardinal>(hashSize + 8)) InvalidSize();
  const Cardinal cipherLength = rest - static_cast<Cardinal>(hashSize);
  cipher_->DecryptInPlace(value + HeadSize, static_cast<Integer>(cipherLength));
  const Cardinal length = static_cast<Cardinal>(Marshal::ReadInt32(value, LengthOffset));
  // The cast to Cardinal turns a negative length into a huge one, so this single comparison
  // catches both kinds of bad length. The check on `rest` above keeps cipherLength - 8 from
  // wrapping.
  if (length > cipherLength - 8) throw EInvalidEncData("Encrypted data is corrupt - Invalid encrypted data");
  // The ranges may overlap, hence memmove. The moved bytes end before the stored hash, which
  // CheckHash still has to read.
  std::memmove(value, value + DataOffset, length);
  plainLength = length;
  if (hashSize == 0) {
    size = length;
    return true;
  }
  return CheckHash(value, length, value + HeadSize + cipherLength, hashSize, size);
}

bool TCREncryptor::CheckHash(const Byte* plain, Cardinal plainLength, const Byte* storedHash, Integer hashSize,
                             Cardinal& size) {
  hash_->Initialize();
  hash_->HashCorePtr(plain, static_cast<Integer>(plainLength));
  TBytes digest = hash_->HashFinal();
  if (std::memcmp(digest.Data(), storedHash, static_cast<std::size_t>(hashSize)) == 0) {
    size = plainLength;
    return true;
  }
  // In each case the plain bytes are already in the buffer. ihIgnoreError returns the same as a
  // matching hash, so the caller cannot tell the two apart.
  switch (invalidHashAction_) {
    case TCRInvalidHashAction::ihFail: throw EInvalidHash("Encrypted data is corrupt - Invalid hash");
    case TCRInvalidHashAction::ihSkipData: size = 0; return false;
    case TCRInvalidHashAction::ihIgnoreError: break;
  }
  size = plainLength;
  return true;
}

// The value is gathered from its pieces, decrypted as a whole and written back: a block or the
// length word split across pieces, or a piece shorter than a block, needs no special road.
bool TCREncryptor::DecryptBlob(void* blobObject, Cardinal& size, Integer hashSize) {
  TBlob& blob = *static_cast<TBlob*>(blobObject);
  TCRBlobData& chain = *blob.GetData();
  const Cardinal stored = chain.GetSize();
  size = stored;
  if (stored > static_cast<Cardinal>(std::numeric_limits<Integer>::max())) InvalidSize();
  const bool tagged = dataHeader_ != TCREncDataHeader::ehNone;
  std::vector<Byte> value(stored);
  if (stored > 0 && chain.Read(0, stored, value.data()) != stored) InvalidSize();
  // Nothing has been written back yet, so an untagged blob keeps its content; the same holds when
  // DecryptEnvelope throws.
  if (tagged && (stored < static_cast<Cardinal>(TagSize) || !IsTag(value.data()))) return false;

  bool decrypted = true;
  Cardinal plainLength = stored;
  if (tagged) {
    // Under ihSkipData too the blob is left holding the plain bytes.
    Cardinal resultSize = stored;
    // The chain gives the exact stored size, so there is no column padding to strip.
    decrypted = DecryptEnvelope(value.data(), resultSize, hashSize, false, plainLength);
  } else {
    cipher_->ZeroIV();
    cipher_->DecryptInPlace(value.data(), static_cast<Integer>(stored));
  }
  // The plain bytes are never longer than the stored value, so they overwrite the front of the
  // chain and Truncate then cuts off the rest.
  if (plainLength > 0) chain.Write(0, plainLength, value.data());
  chain.Truncate(plainLength);
  size = decrypted ? chain.GetSize() : 0;
  return decrypted;
}

}  // namespace tervane
