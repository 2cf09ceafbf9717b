#pragma once
// The service control manager and the network's server list: functions of advapi32.dll and
// netapi32.dll, bound by name when the program starts (BindServiceFunctions) and released when
// it ends (FreeServiceLibraries). A function whose library did not load or which the library
// lacks raises "function is not linked" (ServiceFunctionNotLinked). Other systems load neither
// library, so there every call raises that.
//
// A caller that makes several calls takes the bound set once and keeps it for all of them:
//
//   const auto functions = TServiceFunctions::Bound();
//   void* manager = functions->OpenManager("", access);
//
// The libraries stay loaded while anyone holds the set, even after FreeServiceLibraries: a
// worker thread still asking a slow machine when the program ends never calls into a freed
// library.

#include <memory>
#include <vector>

#include "platform/core/Types.h"
#include "platform/system/Library.h"

namespace tervane {

// Raises Exception "function is not linked".
[[noreturn]] void ServiceFunctionNotLinked();

// Loads both libraries and binds their functions, replacing a set bound before.
void BindServiceFunctions();
// Lets go of the bound set: from now on every function is the stub.
void FreeServiceLibraries();

// One entry of a service manager's list.
struct TServiceStatusEntry {
  AnsiString ServiceName;
  AnsiString DisplayName;
  LongWord CurrentState = 0;  // the manager's state: 1 stopped ... 7 paused
};

class TServiceFunctions {
 public:
  // A set with every function the stub.
  TServiceFunctions() = default;
  TServiceFunctions(const TServiceFunctions&) = delete;
  TServiceFunctions& operator=(const TServiceFunctions&) = delete;

  // The set bound now (never null: the stubs when nothing is bound).
  static std::shared_ptr<const TServiceFunctions> Bound();
  // Loads the libraries into a new set (what BindServiceFunctions installs).
  static std::shared_ptr<const TServiceFunctions> Load();

  // OpenSCManagerA for `machine` (empty: this machine) with `access`; null when the manager
  // cannot be opened.
  void* OpenManager(const AnsiString& machine, LongWord access) const;
  // CloseServiceHandle.
  bool CloseManager(void* handle) const;
  // EnumServicesStatusA of the services of `serviceType` in `serviceState`: a first call learns
  // the size of the list, a second one reads it (its failure raises EOSError). Entries are read
  // with the system's own record type.
  std::vector<TServiceStatusEntry> ListServices(void* manager, LongWord serviceType, LongWord serviceState) const;
  // NetServerEnum at level 100 on this machine's domain for the servers of `serverType`, as many
  // as there are; answers the call's status, and the names (as 8-bit text) when it is 0. The
  // list's buffer is freed (NetApiBufferFree) in every case.
  LongWord ListServers(LongWord serverType, std::vector<AnsiString>& names) const;

 private:
  TDynamicLibrary advapi_;
  TDynamicLibrary netapi_;
  // The bound addresses, null for the stub (always, outside Windows).
  [[maybe_unused]] void* openSCManager_ = nullptr;
  [[maybe_unused]] void* closeServiceHandle_ = nullptr;
  [[maybe_unused]] void* enumServicesStatus_ = nullptr;
  [[maybe_unused]] void* netServerEnum_ = nullptr;
  [[maybe_unused]] void* netApiBufferFree_ = nullptr;
};

}  // namespace tervane
