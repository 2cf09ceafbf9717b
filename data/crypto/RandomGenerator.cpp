/*
 * Produces random bytes by running a seeded state through a scramble or a shift register and then
 * enciphering the result with a Blowfish that each generator owns. Seed sets the state and Fill
 * draws from it; both take lock_, because they share the state, the output count and the cipher.
 * Constructors select the size first and seed second, since the register's arithmetic depends on
 * lastIndex_.
 */
#include "data/crypto/RandomGenerator.h"

#include <cstring>
#include <vector>

#include "data/crypto/CryptoRoutines.h"
#include "data/memory/utilities/Buffer.h"
#include "data/memory/utilities/Marshal.h"
#include "platform/core/Exceptions.h"
#include "platform/system/SystemRandom.h"
#include "platform/values/Clock.h"

namespace tervane {

namespace {

constexpr Integer LfsrBits = 128;
constexpr Byte LfsrTap = 0xE1;
constexpr Integer RegisterArea = 256;

// Mirrors the bit order: 0xE1 (11100001) becomes 0x87 (10000111).
Byte ReverseBits(Byte v) {
  Byte out = 0;
  for (int i = 0; i < 8; ++i) out = static_cast<Byte>(out | (((v >> i) & 1) << (7 - i)));
  return out;
}

// Multiplies without carries, XORing shifted copies of a: 3 by 3 gives 3 ^ 6 = 5. The highest
// possible bit is 14, so the product fits 16 bits.
Word CarrylessProduct(Byte a, Byte b) {
  Word product = 0;
  for (int i = 0; i < 8; ++i) {
    if ((b >> i) & 1) product ^= static_cast<Word>(a << i);
  }
  return product;
}

}  // namespace

// The key and IV must exist before any seeding, because Seed enciphers through cipher_. The chain
// link does not own the cipher; cipher_ does, and its destruction clears the link.
TScRandom::TScRandom(NoSeeding) : TProtection(nullptr), cipher_(std::make_unique<TCipher_Blowfish>()) {
  cipher_->GenerateKey();
  cipher_->GenerateIV();
  SetChain(cipher_.get());
  state_ = BasicSeed;
}

TScRandom::TScRandom() : TScRandom(NoSeeding{}) {
  TScRandom::SetSize();
  TScRandom::Seed(nullptr, 0, -1);
}

TScRandom::~TScRandom() { TScRandom::Seed(nullptr, 0, 0); }

// Seeding runs a whole Code pass on cipher_, which is also the chained object by default. It
// therefore comes before the chain's CodeInit here, and after its CodeDone in CodeDone.
void TScRandom::CodeInit(TProtectionAction action) {
  Seed(nullptr, 0, -1);
  TProtection::CodeInit(action);
}

void TScRandom::CodeDone(TProtectionAction action) {
  TProtection::CodeDone(action);
  Seed(nullptr, 0, 0);
}

void TScRandom::CodeBuf(void*, Integer, TProtectionAction) {
  throw EAssertionFailed("A random generator does not code buffers", "RandomGenerator", __LINE__);
}

void TScRandom::SetSize() { registerSize_ = 32; }

LongWord TScRandom::ClockSeed() const { return GetTickCount() + outputCount_ + 1; }

void TScRandom::Whiten(void* buffer, Integer count) { cipher_->Code(buffer, count, TProtectionAction::Encipher); }

void TScRandom::Seed(const void* data, Integer index, Integer length) {
  TCriticalSectionGuard guard(lock_);
  if (length < 0) {
    LongWord system = 0;
    FillSystemRandom(&system, sizeof system);
    state_ = ClockSeed() ^ system;
  } else if (length == 0 || !data) {
    state_ = BasicSeed;
  } else {
    const Byte* bytes = static_cast<const Byte*>(data) + index;
    LongWord sum = 0;
    // Bytes are added at little-endian positions that repeat every four: 1, 2, 3, 4, 5 give
    // 0x04030201 + 5 = 0x04030206.
    for (Integer i = 0; i < length; ++i) sum += LongWord{bytes[i]} << (8 * (i % 4));
    state_ = sum;
  }
  Whiten(&state_, sizeof state_);
}

void TScRandom::Fill(void* buffer, Integer count) {
  if (count <= 0) return;
  TCriticalSectionGuard guard(lock_);
  // Zeroed first so that the output does not depend on what the caller's buffer held.
  std::memset(buffer, 0, static_cast<std::size_t>(count));
  state_ = ScrambleBuffer(state_, buffer, count);
  outputCount_ += static_cast<LongWord>(count);
  Whiten(buffer, count);
}

void TScRandom::Fill(TBytes& data, Integer offset, Integer count) {
  if (count <= 0) return;
  // The sum is taken in size_t, where two non-negative Integers cannot overflow.
  Assert(offset >= 0 && static_cast<std::size_t>(offset) + static_cast<std::size_t>(count) <= data.Length(),
         "RandomGenerator", __LINE__, "Range outside the array");
  // A virtual call, so a descendant's own Fill does the work.
  Fill(data.Data() + offset, count);
}

void TScRandom::SeedFromCounter() {
  Int64 counter = QueryPerformanceCounter();
  if (counter == 0) counter = GetTickCount();
  Byte bytes[8];
  Marshal::WriteInt64(bytes, counter);
  Seed(bytes, 0, sizeof bytes);
}

TScRandom_LFSR::TScRandom_LFSR() : TScRandom(NoSeeding{}) {
  TScRandom_LFSR::SetSize();
  TScRandom_LFSR::Seed(nullptr, 0, -1);
}

TScRandom_LFSR::~TScRandom_LFSR() { TScRandom_LFSR::Seed(nullptr, 0, 0); }

void TScRandom_LFSR::SetSize() {
  if (registerSize_ == LfsrBits) return;
  registerSize_ = LfsrBits;
  lastIndex_ = LfsrBits / 8 - 1;
  const Byte reversedTap = ReverseBits(LfsrTap);
  for (int v = 0; v < 256; ++v) table_[v] = CarrylessProduct(static_cast<Byte>(v), reversedTap);
  position_ = 0;
  Seed(nullptr, 0, 0);
}

// A negative length XORs system bytes into the present register, keeping its earlier contents in
// the mix; the other cases clear it first. With data, byte 16 lands on register byte 0 again and
// is added to it.
void TScRandom_LFSR::Seed(const void* data, Integer index, Integer length) {
  TCriticalSectionGuard guard(lock_);
  position_ = 0;
  if (length > 0 && data) {
    std::memset(lfsr_, 0, sizeof lfsr_);
    const Byte* bytes = static_cast<const Byte*>(data) + index;
    for (Integer i = 0; i < length; ++i) {
      Byte& target = lfsr_[i % (lastIndex_ + 1)];
      target = static_cast<Byte>(target + bytes[i]);
    }
  } else if (length < 0) {
    Byte system[RegisterArea];
    FillSystemRandom(system, sizeof system);
    for (Integer i = 0; i < RegisterArea; ++i) lfsr_[i] ^= system[i];
    WipeBytes(system, sizeof system, 0);
    ScrambleBuffer(ClockSeed(), lfsr_, RegisterArea);
  } else {
    std::memset(lfsr_, 0, sizeof lfsr_);
  }
  ScrambleBuffer(BasicSeed, lfsr_, RegisterArea);
  Whiten(lfsr_, RegisterArea);
}

// The position moves round the ring instead of the bytes shifting. The leaving byte's product goes
// back in two halves: the low byte into its own slot, the high byte into the slot before. For 0x80
// the table holds 0x4380, so the slot becomes 0x80 and the previous one is XORed with 0x43.
Byte TScRandom_LFSR::LfsrStep128() {
  const Integer size = lastIndex_ + 1;
  Byte out = lfsr_[position_];
  Word feedback = table_[out];
  lfsr_[position_] = static_cast<Byte>(feedback);
  Byte& previous = lfsr_[(position_ + size - 1) % size];
  previous = static_cast<Byte>(previous ^ (feedback >> 8));
  position_ = (position_ + 1) % size;
  return out;
}

void TScRandom_LFSR::Fill(void* buffer, Integer count) {
  if (count <= 0) return;
  // Allocated before the register moves, so a failed allocation leaves the generator unchanged.
  std::vector<Byte> output(static_cast<std::size_t>(count));
  {
    TCriticalSectionGuard guard(lock_);
    for (Integer k = count - 1; k >= 0; --k) output[static_cast<std::size_t>(k)] = LfsrStep128();
    Whiten(output.data(), count);
    outputCount_ += static_cast<LongWord>(count);
  }
  Buffer::BlockCopyPtr(output.data(), 0, buffer, 0, count);
  WipeBytes(output.data(), output.size(), 0);
}

TScRandom& SharedRandomGenerator() {
  struct SharedGenerator : TScRandom_LFSR {
    SharedGenerator() { SeedFromCounter(); }
  };
  // A local static is constructed once, even when several threads make the first call together.
  static SharedGenerator generator;
  return generator;
}

}  // namespace tervane
