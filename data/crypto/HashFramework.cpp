/*
 * Gives the digests their shared flow of control: bytes enter through HashCore or HashCorePtr,
 * HashFinal yields the digest, and hashValue_ and state_ record the outcome. Engines supply the
 * real work; here the core feeds, HashFinal, Calc and Initialize only throw, while Init and
 * CalcBytes do nothing. The protection route brackets a run with CodeInit and CodeDone, which call
 * Init and Done on the same state.
 */
#include "data/crypto/HashFramework.h"

#include <cstring>

#include "data/crypto/CryptoRoutines.h"
#include "data/memory/utilities/Buffer.h"
#include "platform/core/Exceptions.h"
#include "platform/values/Clock.h"

namespace tervane {

namespace {

constexpr const char* Module = "HashFramework";

[[noreturn]] void NotProvided(int line) { throw EAssertionFailed("Abstract error", Module, line); }

}  // namespace

THashAlgorithm::THashAlgorithm() : TProtection(nullptr) {}

void THashAlgorithm::CodeInit(TProtectionAction action) {
  // Init comes first because scrambling works on the state it has just set; the other way round it
  // would wipe the scramble.
  Init();
  if (action == TProtectionAction::Scramble) ScrambleBuffer(GetTickCount(), DigestKey(), DigestKeySize());
  TProtection::CodeInit(action);
}

void THashAlgorithm::CodeDone(TProtectionAction action) {
  TProtection::CodeDone(action);
  if (action == TProtectionAction::KeepState) {
    Done();
  } else {
    Init();
  }
}

void THashAlgorithm::HashCorePtr(const void*, Integer) { NotProvided(__LINE__); }

void THashAlgorithm::HashCore(const TBytes&, Integer, Integer) { NotProvided(__LINE__); }

TBytes THashAlgorithm::HashFinal() { NotProvided(__LINE__); }

Integer THashAlgorithm::GetHashSize() const { return DigestKeySize() * 8; }

void THashAlgorithm::Init() {}

void THashAlgorithm::Calc(const void*, Integer) { NotProvided(__LINE__); }

void THashAlgorithm::CalcBytes(const TBytes&, Integer, Integer) {}

void THashAlgorithm::Done() {
  // An engine calls this after its own padding, as THash_MD4::Done does, so that the chain
  // enciphers the finished digest.
  if (TProtection* chain = GetChain()) chain->Code(DigestKey(), DigestKeySize(), TProtectionAction::Encipher);
}

Byte* THashAlgorithm::DigestKey() { return nullptr; }

Integer THashAlgorithm::DigestKeySize() const { return 0; }

void THashAlgorithm::Initialize() { NotProvided(__LINE__); }

void THashAlgorithm::ComputeHashPtr(const void* data, Integer count) {
  state_ = 1;
  HashCorePtr(data, count);
}

TBytes THashAlgorithm::ComputeHash(const TBytes& data) {
  return ComputeHash(data, 0, static_cast<Integer>(data.Length()));
}

TBytes THashAlgorithm::ComputeHash(const TBytes& data, Integer offset, Integer count) {
  HashCore(data, offset, count);
  hashValue_ = HashFinal();
  Initialize();
  return hashValue_;
}

void THashAlgorithm::TransformBlock(const TBytes& input, Integer offset, Integer count) {
  state_ = 1;
  HashCore(input, offset, count);
}

Integer THashAlgorithm::TransformBlockCopy(const TBytes& input, Integer inputOffset, Integer count, TBytes& output,
                                           Integer outputOffset) {
  state_ = 1;
  HashCore(input, inputOffset, count);
  // Hashing came first, so an overlapping copy cannot change what was hashed. With 10 bytes of
  // output and offset 6, a count of 4 passes the check and 5 does not.
  if (count > 0 && !(input.SameReference(output) && inputOffset == outputOffset)) {
    Assert(outputOffset >= 0 &&
               static_cast<std::size_t>(outputOffset) + static_cast<std::size_t>(count) <= output.Length(),
           Module, __LINE__, "Range outside the array");
    Buffer::BlockCopy(input, inputOffset, output, outputOffset, count);
  }
  return count;
}

void THashAlgorithm::TransformFinalBlock(const TBytes& input, Integer offset, Integer count) {
  // No Initialize follows, unlike in ComputeHash: the caller must re-initialise before another
  // message.
  HashCore(input, offset, count);
  hashValue_ = HashFinal();
  state_ = 0;
}

}  // namespace tervane
