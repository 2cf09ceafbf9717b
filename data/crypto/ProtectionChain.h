#pragma once
// TProtection: the base of every cipher, hash and random generator. A protection object processes
// byte buffers and may hand each buffer on to one chained protection object, so that a generator
// can run its output through a cipher or a hash can encipher its digest.
//
// The chain link is not owning. It is a weak link: freeing the chained object clears the link of
// every object that chains to it, so a link never points at freed memory.

#include <vector>

#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

// What a coding pass does. The values are those every protection object agrees on.
enum class TProtectionAction : Byte {
  Default = 0,       // enciphers (the same as Encipher)
  Decipher = 1,
  Encipher = 2,      // the one action the system itself passes
  KeepState = 3,     // enciphers without resetting the feedback; makes a hash finish its digest
  Scramble = 4,      // enciphers, scrambling the feedback (a hash: its state) with the clock
};

class TProtection : public TObject {
  TERVANE_CLASS(TProtection, TObject)

 public:
  explicit TProtection(TProtection* chain = nullptr);
  ~TProtection() override;
  TProtection(const TProtection&) = delete;
  TProtection& operator=(const TProtection&) = delete;

  // The base versions pass the call on to the chained object, if any.
  virtual void CodeInit(TProtectionAction action);
  virtual void CodeDone(TProtectionAction action);
  virtual void CodeBuf(void* buffer, Integer size, TProtectionAction action);
  // CodeInit, CodeBuf, then CodeDone, which runs also when CodeBuf fails (that failure goes on to
  // the caller). Returns size.
  virtual Integer Code(void* buffer, Integer size, TProtectionAction action);

  TProtection* GetChain() const { return chain_; }
  // Fails with "Circular Protection detected, Protection Object is invalid", leaving the chain as
  // it was, when `chain` or an object down its chain is this object.
  void SetChain(TProtection* chain);

 private:
  void Unlink();

  TProtection* chain_ = nullptr;
  // The objects whose chain link is this object, cleared when this object goes.
  std::vector<TProtection*> chainedBy_;
};

}  // namespace tervane
