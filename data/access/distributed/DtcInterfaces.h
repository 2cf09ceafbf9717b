#pragma once
// The two interfaces of the distributed transaction coordinator the system calls, declared in
// their binary (COM) layout so that a coordinator object from the library and a test's own object
// are called the same way: the transaction dispenser, of which only BeginTransaction is used, and
// the transaction, of which only Commit and Abort are used. TComRef holds one reference.

#include <utility>

#include "platform/core/Types.h"
#include "platform/system/OleError.h"
#include "platform/values/Guid.h"

namespace tervane {

#if defined(_WIN32) && defined(__i386__)
#define TERVANE_STDCALL __stdcall
#else
#define TERVANE_STDCALL
#endif

struct ICRUnknown {
  virtual HResult TERVANE_STDCALL QueryInterface(const TGUID& iid, void** object) = 0;
  virtual LongWord TERVANE_STDCALL AddRef() = 0;
  virtual LongWord TERVANE_STDCALL Release() = 0;

 protected:
  ~ICRUnknown() = default;
};

// {0FB15084-AF41-11CE-BD2B-204C4F4F5020}
inline constexpr TGUID IID_ICRTransactionSC{
    0x0FB15084, 0xAF41, 0x11CE, {0xBD, 0x2B, 0x20, 0x4C, 0x4F, 0x4F, 0x50, 0x20}};

struct ICRTransactionSC : ICRUnknown {
  // Flags are 32-bit booleans.
  virtual HResult TERVANE_STDCALL Commit(Integer retaining, LongWord commitFlags, LongWord resourceFlags) = 0;
  virtual HResult TERVANE_STDCALL Abort(void* reason, Integer retaining, Integer async) = 0;
  virtual HResult TERVANE_STDCALL GetTransactionInfo(void* info) = 0;

 protected:
  ~ICRTransactionSC() = default;
};

// {3A6AD9E1-23B9-11CF-AD60-00AA00A74CCD}
inline constexpr TGUID IID_ICRTransactionDispenserSC{
    0x3A6AD9E1, 0x23B9, 0x11CF, {0xAD, 0x60, 0x00, 0xAA, 0x00, 0xA7, 0x4C, 0xCD}};

struct ICRTransactionDispenserSC : ICRUnknown {
  virtual HResult TERVANE_STDCALL GetOptionsObject(void** options) = 0;
  virtual HResult TERVANE_STDCALL BeginTransaction(ICRUnknown* outer, Integer isolationLevel, LongWord isolationFlags,
                                                   void* options, ICRTransactionSC** transaction) = 0;

 protected:
  ~ICRTransactionDispenserSC() = default;
};

// One reference to an interface, released when the holder goes or is reset.
template <class I>
class TComRef {
 public:
  TComRef() = default;
  // Takes over a reference the caller owns (as an out parameter hands one over).
  explicit TComRef(I* object) : object_(object) {}
  TComRef(TComRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  TComRef& operator=(TComRef&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  TComRef(const TComRef&) = delete;
  TComRef& operator=(const TComRef&) = delete;
  ~TComRef() { Reset(); }

  void Reset(I* object = nullptr) {
    I* old = std::exchange(object_, object);
    if (old) old->Release();
  }

  I* Get() const { return object_; }
  I* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  I* object_ = nullptr;
};

}  // namespace tervane
