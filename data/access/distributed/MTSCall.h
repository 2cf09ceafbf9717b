#pragma once
// The distributed transaction coordinator's library, bound at run time: a program that never
// starts a distributed transaction never loads it. Of the library only its transaction-manager
// entry is used.
//
//   LoadDtcLibrary();
//   void* dispenser = nullptr;
//   OleCheck(DtcGetTransactionManagerEx(nullptr, nullptr, iid, 0, nullptr, &dispenser));

#include <atomic>

#include "platform/core/Types.h"
#include "platform/system/Library.h"
#include "platform/system/Threads.h"
#include "platform/values/Guid.h"

namespace tervane {

#if defined(_WIN32) && defined(__i386__)
#define TERVANE_CDECL __cdecl
#else
#define TERVANE_CDECL
#endif

// The library's entry: host, transaction manager name, interface id, options, configuration,
// out interface; answers a COM result code.
using TDtcGetTransactionManagerEx = Integer(TERVANE_CDECL*)(char* host, char* tmName, const TGUID& iid,
                                                            LongWord options, void* configParams, void** object);

// One coordinator library: loaded once under a lock, its entry bound by name.
class TDtcLibrary {
 public:
  static constexpr const char* DefaultFileName = "xolehlp.dll";

  explicit TDtcLibrary(AnsiString fileName = DefaultFileName);
  TDtcLibrary(const TDtcLibrary&) = delete;
  TDtcLibrary& operator=(const TDtcLibrary&) = delete;
  ~TDtcLibrary();

  // Loads the library and binds its entry unless that was done. A library that cannot be loaded
  // raises Exception "Can not find <file name>" and leaves nothing loaded, so a later call tries
  // again. A library without the entry stays loaded with the entry unbound.
  void Load();
  // Unloads the library; the entry goes back to the stub.
  void Free();

  bool Loaded() const { return loaded_; }
  const AnsiString& FileName() const { return fileName_; }

  // The bound entry; until it is bound, a stub that raises "Function is not linked".
  TDtcGetTransactionManagerEx GetTransactionManagerEx() const { return entry_; }
  bool EntryBound() const;

 private:
  const AnsiString fileName_;
  TCriticalSection lock_;
  std::atomic<bool> loaded_{false};
  TDynamicLibrary library_;
  std::atomic<TDtcGetTransactionManagerEx> entry_;
};

// The process's coordinator library, "xolehlp.dll"; freed when the program ends.
TDtcLibrary& DtcLibrary();
void LoadDtcLibrary();
void FreeDtcLibrary();
// Calls the process library's entry (the stub until it is loaded).
Integer DtcGetTransactionManagerEx(char* host, char* tmName, const TGUID& iid, LongWord options, void* configParams,
                                   void** object);

}  // namespace tervane
