/*
 * Drives a cipher's single-block operations over buffers of any length and guards the key state
 * around them. A key goes through the cipher's InitKey, which relies on CheckKeyLength to wipe and
 * validate and on InitIV to mark the object keyed. Data then goes through EncryptInPlace or
 * DecryptInPlace, which split it into whole blocks and a tail. Both parts read and update the
 * feedback register, so successive calls continue one chain and their order matters. Keying clears
 * the IV, so a caller sets the key first and the IV after it.
 */
#include "data/crypto/CipherFramework.h"

#include <cstring>

#include "data/crypto/CryptoRoutines.h"
#include "data/memory/utilities/Buffer.h"
#include "platform/core/Exceptions.h"
#include "platform/system/SystemRandom.h"
#include "platform/text/Format.h"
#include "platform/values/Clock.h"

namespace tervane {

namespace {

constexpr const char* Module = "CipherFramework";

// a ^= b over a block (a multiple of 4 bytes).
inline void XorBlock(Byte* a, const Byte* b, Integer size) {
  // Takes eight bytes at a time and finishes with four: a 12-byte block needs one step of each.
  // The unaligned accessors are needed because caller data may start at any address.
  Integer i = 0;
  for (; i + 8 <= size; i += 8) {
    WriteUnaligned(a + i, ReadUnaligned<UInt64>(a + i) ^ ReadUnaligned<UInt64>(b + i));
  }
  for (; i < size; i += 4) {
    WriteUnaligned(a + i, ReadUnaligned<LongWord>(a + i) ^ ReadUnaligned<LongWord>(b + i));
  }
}

void CheckRange(const TBytes& bytes, Integer offset, Integer count) {
  // The sum is formed in size_t, so two large Integer values cannot overflow it. An empty range at
  // the very end of the array passes.
  Assert(offset >= 0 && count >= 0 &&
             static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) <= bytes.Length(),
         Module, __LINE__, "Range outside the array");
}

[[noreturn]] void InvalidIV() { throw Exception("Invalid Initialization Vector"); }

}  // namespace

bool TKeySizes::IsLegal(Integer bits) const {
  if (bits < MinSize || bits > MaxSize) return false;
  // Handled apart because the remainder below would divide by zero. With sizes 32 to 448 in steps
  // of 8, 40 bits is legal and 36 is not.
  if (SkipSize == 0) return bits == MinSize;
  return (bits - MinSize) % SkipSize == 0;
}

TSymmetricAlgorithm::TSymmetricAlgorithm(const TCipherContext& context, TProtection* chain)
    : TProtection(chain),
      keySizes_(context.KeySizes),
      blockSize_(context.BlockSize),
      contextSize_(context.ContextSize),
      keySize_(context.KeySizes.MaxSize / 8) {
  // XorBlock works in 4-byte steps, so a block must be whole words. The empty context of the base
  // class fails here too, its block size being 0.
  Assert(blockSize_ > 0 && blockSize_ % 4 == 0 && blockSize_ <= MaxBlockSize, Module, __LINE__,
         "Unsupported block size");
  // One allocation holds the three registers; iv_, feedback_ and work_ are only views into it and
  // are never freed separately.
  registers_ = std::make_unique<Byte[]>(3 * static_cast<std::size_t>(blockSize_));
  iv_ = registers_.get();
  feedback_ = iv_ + blockSize_;
  work_ = feedback_ + blockSize_;
  // Rounds the byte size up to whole words: 4168 bytes give 1042 words, and 5 bytes would give 2.
  // A context size of 0 leaves context_ null.
  if (contextSize_ > 0) context_ = std::make_unique<LongWord[]>((static_cast<std::size_t>(contextSize_) + 3) / 4);
  TSymmetricAlgorithm::Wipe();
}

// Overwrites the key material before the members release their memory. The derived part is already
// destroyed, so the base version is named explicitly.
TSymmetricAlgorithm::~TSymmetricAlgorithm() { TSymmetricAlgorithm::Wipe(); }

void TSymmetricAlgorithm::WipeRegisters(Byte value) {
  WipeBytes(iv_, static_cast<std::size_t>(blockSize_), value);
  WipeBytes(feedback_, static_cast<std::size_t>(blockSize_), value);
  WipeBytes(work_, static_cast<std::size_t>(blockSize_), value);
  if (context_) WipeBytes(context_.get(), static_cast<std::size_t>(contextSize_), value);
}

void TSymmetricAlgorithm::Wipe() {
  keyed_ = false;
  WipeRegisters(0xAA);
  WipeRegisters(0x55);
  WipeRegisters(0x00);
}

void TSymmetricAlgorithm::CheckKeyed() const {
  if (!keyed_) throw Exception(Format("%s is not initialized. Set Key first", {ClassName()}));
}

void TSymmetricAlgorithm::ActOnFeedback(TProtectionAction action) {
  switch (action) {
    case TProtectionAction::KeepState:
      break;
    case TProtectionAction::Scramble:
      ScrambleBuffer(GetTickCount(), feedback_, blockSize_);
      break;
    // Every remaining action, Decipher included, restarts the chain from the IV.
    default:
      ResetFeedback();
      break;
  }
}

void TSymmetricAlgorithm::CodeInit(TProtectionAction action) {
  // Checked before anything else, so a cipher without a key raises with its feedback untouched and
  // before the base class acts.
  CheckKeyed();
  ActOnFeedback(action);
  TProtection::CodeInit(action);
}

void TSymmetricAlgorithm::CodeDone(TProtectionAction action) {
  TProtection::CodeDone(action);
  // Runs after the base class, the reverse of CodeInit, and sets the feedback the next message
  // starts from.
  ActOnFeedback(action);
}

void TSymmetricAlgorithm::CodeBuf(void* buffer, Integer size, TProtectionAction action) {
  if (action == TProtectionAction::Decipher) {
    DecryptInPlace(buffer, size);
    TProtection::CodeBuf(buffer, size, action);
  } else {
    TProtection::CodeBuf(buffer, size, action);
    EncryptInPlace(buffer, size);
  }
}

void TSymmetricAlgorithm::ResetFeedback() {
  // When the chain has advanced, its old value is kept in the work block until a later operation
  // overwrites it; otherwise nothing is written.
  if (std::memcmp(iv_, feedback_, static_cast<std::size_t>(blockSize_)) != 0) {
    std::memcpy(work_, feedback_, static_cast<std::size_t>(blockSize_));
    std::memcpy(feedback_, iv_, static_cast<std::size_t>(blockSize_));
  }
}

void TSymmetricAlgorithm::CheckKeyLength(Integer length) {
  keyed_ = false;
  // This clears the IV register as well. SetKey hands that same register to InitKey, so after
  // SetKey the IV is zero whatever it held before.
  TSymmetricAlgorithm::Wipe();
  // The upper bound keeps length * 8 within an Integer: 0x0FFFFFFF * 8 is 0x7FFFFFF8.
  if (length < 0 || length > 0x0FFFFFFF || !IsLegalKeySize(length * 8)) {
    throw Exception(Format("Length from Encryption key is invalid.\r\nKeysize for %s must be %d-%d bytes",
                           {ClassName(), keySizes_.MinSize / 8, keySizes_.MaxSize / 8}));
  }
}

void TSymmetricAlgorithm::InitIV(const void* iv) {
  if (!iv) {
    std::memset(iv_, 0, static_cast<std::size_t>(blockSize_));
  } else if (iv != iv_) {
    // Reads a full block, so iv must point to at least BlockSize() bytes.
    std::memcpy(iv_, iv, static_cast<std::size_t>(blockSize_));
  }
  std::memcpy(feedback_, iv_, static_cast<std::size_t>(blockSize_));
  // Set last, once the schedule and both registers are in place.
  keyed_ = true;
}

void TSymmetricAlgorithm::SetKey(const TBytes& key) { SetKey(key.Data(), static_cast<Integer>(key.Length())); }

void TSymmetricAlgorithm::SetKey(const void* key, Integer length) {
  InitKey(key, length, iv_);
  // Reached only if InitKey did not raise, so a rejected key leaves the size GenerateKey uses
  // unchanged.
  keySize_ = length;
}

void TSymmetricAlgorithm::SetIV(const TBytes& iv) {
  // Compares the length as size_t before it is narrowed to Integer below.
  if (iv.IsEmpty() || iv.Length() > static_cast<std::size_t>(blockSize_)) InvalidIV();
  SetIV(iv.Data(), 0, static_cast<Integer>(iv.Length()));
}

void TSymmetricAlgorithm::SetIV(const TBytes& source, Integer offset, Integer count) {
  if (count <= 0 || count > blockSize_) InvalidIV();
  CheckRange(source, offset, count);
  SetIV(source.Data(), offset, count);
}

void TSymmetricAlgorithm::SetIV(const void* source, Integer offset, Integer count) {
  if (count <= 0 || count > blockSize_) InvalidIV();
  Buffer::BlockCopyPtr(source, offset, iv_, 0, count);
  std::memcpy(feedback_, iv_, static_cast<std::size_t>(blockSize_));
}

void TSymmetricAlgorithm::ZeroIV() {
  std::memset(iv_, 0, static_cast<std::size_t>(blockSize_));
  std::memset(feedback_, 0, static_cast<std::size_t>(blockSize_));
}

void TSymmetricAlgorithm::EncryptInPlace(void* buffer, Integer count) {
  // The key is required even for an empty buffer; a count of zero or less then does nothing.
  CheckKeyed();
  if (count > 0) EncodeChained(static_cast<Byte*>(buffer), count);
}

void TSymmetricAlgorithm::DecryptInPlace(void* buffer, Integer count) {
  CheckKeyed();
  if (count > 0) DecodeChained(static_cast<Byte*>(buffer), count);
}

void TSymmetricAlgorithm::EncodeChained(Byte* data, Integer count) {
  // With 8-byte blocks, 13 bytes give one whole block and a 5-byte tail at offset 8. Fewer than 8
  // bytes go straight to CodeTail.
  const Integer blocks = count / blockSize_;
  if (blocks > 0) EncodeBlocks(data, blocks, feedback_);
  const Integer done = blocks * blockSize_;
  if (count > done) CodeTail(data + done, count - done);
}

void TSymmetricAlgorithm::DecodeChained(Byte* data, Integer count) {
  const Integer blocks = count / blockSize_;
  // Must run before the tail: it leaves the last cipher block in the feedback, the same value
  // enciphering had when it coded its tail.
  if (blocks > 0) DecodeBlocks(data, blocks, feedback_);
  const Integer done = blocks * blockSize_;
  if (count > done) CodeTail(data + done, count - done);
}

void TSymmetricAlgorithm::EncodeBlocks(Byte* data, Integer blocks, Byte* chain) {
  const Integer size = blockSize_;
  // Points at the cipher block just written in data, so no block is copied inside the loop; chain
  // is written once, at the end.
  const Byte* previous = chain;
  for (Integer n = 0; n < blocks; ++n, data += size) {
    XorBlock(data, previous, size);
    Encode(data, 0, size);
    previous = data;
  }
  std::memcpy(chain, previous, static_cast<std::size_t>(size));
}

void TSymmetricAlgorithm::DecodeBlocks(Byte* data, Integer blocks, Byte* chain) {
  const Integer size = blockSize_;
  // The chaining value is the previous cipher block, which deciphering in place overwrites:
  // keep the next one in the work block.
  for (Integer n = 0; n < blocks; ++n, data += size) {
    std::memcpy(work_, data, static_cast<std::size_t>(size));
    Decode(data, 0, size);
    XorBlock(data, chain, size);
    std::memcpy(chain, work_, static_cast<std::size_t>(size));
  }
}

void TSymmetricAlgorithm::CodeTail(Byte* data, Integer count) {
  std::memcpy(work_, feedback_, static_cast<std::size_t>(blockSize_));
  // Enciphers a copy of the feedback, never the data, so the same XOR both applies and removes the
  // mask. For a 5-byte tail the first five bytes of the work block are used and the rest mask
  // nothing.
  Encode(work_, 0, count);
  for (Integer i = 0; i < count; ++i) data[i] ^= work_[i];
  XorBlock(feedback_, work_, blockSize_);
}

void TSymmetricAlgorithm::EncryptCopy(const TBytes& source, Integer sourceOffset, Integer count, TBytes& destination,
                                      Integer destinationOffset) {
  // Returns before the key check, so an empty copy succeeds even without a key, unlike
  // EncryptInPlace.
  if (count <= 0) return;
  CheckRange(source, sourceOffset, count);
  CheckRange(destination, destinationOffset, count);
  Buffer::BlockCopy(source, sourceOffset, destination, destinationOffset, count);
  EncryptInPlace(destination.Data() + destinationOffset, count);
}

void TSymmetricAlgorithm::DecryptCopy(const TBytes& source, Integer sourceOffset, Integer count, TBytes& destination,
                                      Integer destinationOffset) {
  if (count <= 0) return;
  CheckRange(source, sourceOffset, count);
  CheckRange(destination, destinationOffset, count);
  Buffer::BlockCopy(source, sourceOffset, destination, destinationOffset, count);
  DecryptInPlace(destination.Data() + destinationOffset, count);
}

void TSymmetricAlgorithm::DecryptBuffer(const void* source, void* destination, Integer count) {
  if (count <= 0) return;
  // Raw pointers carry no length to check, so both must cover count bytes. Equal pointers mean
  // deciphering in place.
  if (source != destination) Buffer::BlockCopyPtr(source, 0, destination, 0, count);
  DecryptInPlace(destination, count);
}

void TSymmetricAlgorithm::EncryptBytes(const TBytes& source, Integer sourceOffset, Integer destinationOffset,
                                       TBytes& destination, Integer count) {
  // Selects the chained mode whatever SetMode chose. Note the argument order: both offsets come
  // before the destination, unlike EncryptCopy.
  mode_ = TCipherMode::Chained;
  EncryptCopy(source, sourceOffset, count, destination, destinationOffset);
}

std::unique_ptr<ICryptoTransform> TSymmetricAlgorithm::CreateEncryptor() {
  throw EAssertionFailed("Cipher transform objects are not provided", Module, __LINE__);
}

std::unique_ptr<ICryptoTransform> TSymmetricAlgorithm::CreateDecryptor() {
  throw EAssertionFailed("Cipher transform objects are not provided", Module, __LINE__);
}

std::unique_ptr<ICryptoTransform> TSymmetricAlgorithm::CreateEncryptorWithKey(const TBytes& key, const TBytes& iv) {
  SetKey(key);
  SetIV(iv);
  return CreateEncryptor();
}

std::unique_ptr<ICryptoTransform> TSymmetricAlgorithm::CreateDecryptorWithKey(const TBytes& key, const TBytes& iv) {
  SetKey(key);
  SetIV(iv);
  return CreateDecryptor();
}

void TSymmetricAlgorithm::GenerateIV() {
  // A full block replaces every byte of the IV register, and SetIV restarts the feedback from it.
  TBytes iv(static_cast<std::size_t>(blockSize_));
  FillSystemRandom(iv.Data(), iv.Length());
  SetIV(iv);
  WipeBytes(iv.Data(), iv.Length(), 0);
}

void TSymmetricAlgorithm::GenerateKey() {
  // With Blowfish this is 56 bytes until a key is set; after a 16-byte key it is 16. Because
  // SetKey zeroes the IV, GenerateIV belongs after this call.
  TBytes key(static_cast<std::size_t>(keySize_));
  FillSystemRandom(key.Data(), key.Length());
  SetKey(key);
  // The schedule has been built by now, so the local copy of the key is no longer needed.
  WipeBytes(key.Data(), key.Length(), 0);
}

}  // namespace tervane
