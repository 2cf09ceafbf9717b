#pragma once
// Random bytes for initialisation vectors and padding.
//
// TScRandom holds a generator state, a lock and its own Blowfish, keyed with a random key and IV
// at creation, through which every output passes (its chain restarts from the IV for every
// call). TScRandom_LFSR steps a 128-bit linear feedback shift register a byte at a time.
//
// Seeding from "the clock" mixes bytes of the operating system's random source into the state
// besides the tick count, and the Blowfish key and IV come from that source too; the output
// format does not depend on either. Seed and Fill are serialised by the generator's lock, so one
// generator may serve several threads.

#include <memory>

#include "data/crypto/Blowfish.h"
#include "data/crypto/ProtectionChain.h"
#include "platform/core/Bytes.h"
#include "platform/core/Types.h"
#include "platform/system/Threads.h"

namespace tervane {

class TScRandom : public TProtection {
  TERVANE_CLASS(TScRandom, TProtection)

 public:
  // The state the basic seeding gives, the same in every generator.
  static constexpr LongWord BasicSeed = 0x2F8E5D31;

  // Usable at once: seeded from the clock.
  TScRandom();
  ~TScRandom() override;

  // Seeds from the clock, then the chain's CodeInit.
  void CodeInit(TProtectionAction action) override;
  // The chain's CodeDone, then seeds with the basic seed.
  void CodeDone(TProtectionAction action) override;
  // Not provided: internal assertion.
  void CodeBuf(void* buffer, Integer size, TProtectionAction action) override;

  virtual void SetSize();
  // From `length` bytes of data at `index`; from the clock when length < 0; from the basic seed
  // when length is 0 or data is null. The state then runs through the Blowfish.
  virtual void Seed(const void* data, Integer index, Integer length);
  // `count` random bytes; nothing for count ≤ 0.
  virtual void Fill(void* buffer, Integer count);
  void Fill(TBytes& data, Integer offset, Integer count);

  // Seeds with the 8 bytes of the high-resolution performance counter (the tick count when the
  // counter reads 0).
  void SeedFromCounter();

  Integer RegisterSize() const { return registerSize_; }
  LongWord OutputCount() const { return outputCount_; }

 protected:
  struct NoSeeding {};
  // For descendants: everything but the size selection and the first seeding, which they do with
  // their own operations once constructed.
  explicit TScRandom(NoSeeding);

  // Enciphers with the generator's Blowfish from its IV (action Encipher).
  void Whiten(void* buffer, Integer count);
  // The tick count plus the output count plus 1.
  LongWord ClockSeed() const;

  TCriticalSection lock_;
  Integer registerSize_ = 0;
  LongWord outputCount_ = 0;

 private:
  std::unique_ptr<TCipher_Blowfish> cipher_;
  LongWord state_ = 0;
};

class TScRandom_LFSR : public TScRandom {
  TERVANE_CLASS(TScRandom_LFSR, TScRandom)

 public:
  TScRandom_LFSR();
  ~TScRandom_LFSR() override;

  // 128 bits with tap byte 0xE1: the feedback polynomial x^128 + x^7 + x^2 + x + 1. Left as it is
  // when the register already has that size.
  void SetSize() override;
  // Clears or mixes the 256 register bytes (data bytes added into byte i mod 16; or the clock), runs
  // them through the scramble with the basic seed and then through the Blowfish.
  void Seed(const void* data, Integer index, Integer length) override;
  // Register steps written from the last byte backwards, then through the Blowfish.
  void Fill(void* buffer, Integer count) override;
  using TScRandom::Fill;

 protected:
  // One step of the byte-wise Galois register: the byte that leaves.
  Byte LfsrStep128();

  Integer position_ = 0;
  Integer lastIndex_ = 0;
  // Entry v: the carry-less product of v and the bit-reversed tap byte (0x87).
  Word table_[256] = {};
  // The first 16 bytes are the register; seeding fills all 256.
  Byte lfsr_[256] = {};
};

// The generator shared by every field encryptor, created on first use and seeded once more from
// the performance counter.
TScRandom& SharedRandomGenerator();

}  // namespace tervane
