/*
 * Calls Windows service and network functions that are looked up at run time in two system
 * libraries. BindServiceFunctions loads a set of them and publishes it; Bound hands out shared
 * ownership of that set, or of a set of stubs when none is bound. The mutex guards only the
 * published pointer, and calls through a set run outside it. Since callers share ownership,
 * FreeServiceLibraries can withdraw a set that one of them is still using.
 */
#include "platform/system/ServiceFunctions.h"

#include <algorithm>
#include <mutex>

#include "platform/core/Exceptions.h"

#ifdef _WIN32
#include "platform/text/CodePage.h"
#include "platform/core/Win32.h"
// After <windows.h>: these need its types.
#include <lmcons.h>
#include <lmserver.h>
#include <winsvc.h>
#endif

namespace tervane {

namespace {

struct TServiceBinding {
  std::mutex mutex;
  // Read and written only under the mutex; null means that no set is bound.
  std::shared_ptr<const TServiceFunctions> bound;
};

// Never destroyed: service threads may still take the set while the program's statics go away.
TServiceBinding& ServiceBinding() {
  static auto* binding = new TServiceBinding;
  return *binding;
}

// A set that never went through Load, so calls through it raise "function is not linked". It is
// not destroyed either, and a late caller still gets a valid one.
const std::shared_ptr<const TServiceFunctions>& UnboundServiceFunctions() {
  static auto* stubs = new std::shared_ptr<const TServiceFunctions>(std::make_shared<TServiceFunctions>());
  return *stubs;
}

}  // namespace

// Throws instead of returning, so a wrapper that has tested its pointer with this call may use the
// pointer afterwards.
void ServiceFunctionNotLinked() { throw Exception("function is not linked"); }

void BindServiceFunctions() {
  // Loaded before the lock is taken, so threads in Bound do not wait while the system loads the
  // libraries.
  auto loaded = TServiceFunctions::Load();
  auto& binding = ServiceBinding();
  std::lock_guard lock(binding.mutex);
  binding.bound = std::move(loaded);
}

void FreeServiceLibraries() {
  std::shared_ptr<const TServiceFunctions> released;
  auto& binding = ServiceBinding();
  {
    std::lock_guard lock(binding.mutex);
    // The move leaves the binding null, so later calls of Bound get the stubs.
    released = std::move(binding.bound);
  }
  // The libraries are freed here, outside the lock, unless a caller still holds the set.
}

std::shared_ptr<const TServiceFunctions> TServiceFunctions::Bound() {
  auto& binding = ServiceBinding();
  {
    std::lock_guard lock(binding.mutex);
    // The copy is made under the lock, so the set cannot be freed between the test and the return.
    // The libraries stay loaded for as long as the caller keeps the pointer.
    if (binding.bound) return binding.bound;
  }
  return UnboundServiceFunctions();
}

#ifdef _WIN32

namespace {

using TOpenSCManagerA = SC_HANDLE(WINAPI*)(LPCSTR machine, LPCSTR database, DWORD access);
using TCloseServiceHandle = BOOL(WINAPI*)(SC_HANDLE handle);
using TEnumServicesStatusA = BOOL(WINAPI*)(SC_HANDLE manager, DWORD serviceType, DWORD serviceState,
                                           LPENUM_SERVICE_STATUSA services, DWORD bufferSize, LPDWORD needed,
                                           LPDWORD returned, LPDWORD resumeHandle);
using TNetServerEnum = NET_API_STATUS(NET_API_FUNCTION*)(LPCWSTR server, DWORD level, LPBYTE* buffer,
                                                          DWORD preferredLength, LPDWORD read, LPDWORD total,
                                                          DWORD serverType, LPCWSTR domain, LPDWORD resumeHandle);
using TNetApiBufferFree = NET_API_STATUS(NET_API_FUNCTION*)(LPVOID buffer);

// Null (the stub) for a name the library lacks.
void* GetServiceProc(const TDynamicLibrary& library, const char* name) { return library.Address(name); }

// Frees a list the network functions allocated, however the reading of it ends.
class TNetApiBuffer {
 public:
  explicit TNetApiBuffer(TNetApiBufferFree release) : release_(release) {}
  // A copy would free the same list twice.
  TNetApiBuffer(const TNetApiBuffer&) = delete;
  TNetApiBuffer& operator=(const TNetApiBuffer&) = delete;
  ~TNetApiBuffer() {
    if (data) release_(data);
  }
  // The network function fills this in through its address; while it is null there is nothing to
  // free.
  LPBYTE data = nullptr;

 private:
  TNetApiBufferFree release_;
};

AnsiString AnsiFromSystemWide(LPCWSTR text) {
  if (!text) return {};
  // The cast relies on wchar_t being 16 bits wide under Windows, as char16_t is.
  return WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
}

}  // namespace

std::shared_ptr<const TServiceFunctions> TServiceFunctions::Load() {
  auto set = std::make_shared<TServiceFunctions>();
  // The set owns the library, which keeps the addresses below valid as long as the set lives. If
  // loading fails they stay null, and only the calls that need them raise.
  if (set->advapi_.Load("advapi32.dll")) {
    set->openSCManager_ = GetServiceProc(set->advapi_, "OpenSCManagerA");
    set->closeServiceHandle_ = GetServiceProc(set->advapi_, "CloseServiceHandle");
    set->enumServicesStatus_ = GetServiceProc(set->advapi_, "EnumServicesStatusA");
  }
  if (set->netapi_.Load("netapi32.dll")) {
    set->netServerEnum_ = GetServiceProc(set->netapi_, "NetServerEnum");
    set->netApiBufferFree_ = GetServiceProc(set->netapi_, "NetApiBufferFree");
  }
  return set;
}

void* TServiceFunctions::OpenManager(const AnsiString& machine, LongWord access) const {
  const auto open = reinterpret_cast<TOpenSCManagerA>(openSCManager_);
  if (!open) ServiceFunctionNotLinked();
  // The system would stop at the NUL and see a shorter machine name, so this answers null, as a
  // failed open does.
  if (machine.find('\0') != AnsiString::npos) return nullptr;
  // A null machine means the local computer. The caller passes the handle to CloseManager when
  // done.
  return open(machine.empty() ? nullptr : machine.c_str(), nullptr, access);
}

bool TServiceFunctions::CloseManager(void* handle) const {
  const auto close = reinterpret_cast<TCloseServiceHandle>(closeServiceHandle_);
  if (!close) ServiceFunctionNotLinked();
  return close(static_cast<SC_HANDLE>(handle)) != FALSE;
}

std::vector<TServiceStatusEntry> TServiceFunctions::ListServices(void* manager, LongWord serviceType,
                                                                 LongWord serviceState) const {
  const auto enumerate = reinterpret_cast<TEnumServicesStatusA>(enumServicesStatus_);
  if (!enumerate) ServiceFunctionNotLinked();
  const auto handle = static_cast<SC_HANDLE>(manager);
  std::vector<TServiceStatusEntry> result;
  DWORD needed = 0;
  DWORD returned = 0;
  DWORD resume = 0;
  // Called without a buffer to learn the size needed; it succeeds only when there is nothing to
  // list. A failure is not examined here, because a real error such as a bad handle comes back
  // from the second call, which raises it.
  if (enumerate(handle, serviceType, serviceState, nullptr, 0, &needed, &returned, &resume)) return result;
  // Records of the system's type keep their pointers aligned; the texts follow them in the buffer.
  std::vector<ENUM_SERVICE_STATUSA> buffer(needed / sizeof(ENUM_SERVICE_STATUSA) + 1);
  // The division rounds down and the extra record makes up for it: with records of 48 bytes and
  // 100 bytes needed, 2 + 1 records give 144 bytes. The system expects this size in bytes, not in
  // records.
  const auto size = static_cast<DWORD>(buffer.size() * sizeof(ENUM_SERVICE_STATUSA));
  // The first call may have changed the resume position, and the listing has to start from the
  // beginning.
  resume = 0;
  returned = 0;
  if (!enumerate(handle, serviceType, serviceState, buffer.data(), size, &needed, &returned, &resume))
    RaiseLastOSError();
  // Keeps the loop inside the buffer whatever count the system reports.
  const std::size_t count = std::min<std::size_t>(returned, buffer.size());
  result.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const ENUM_SERVICE_STATUSA& entry = buffer[i];
    // The pointers lead into the buffer, which goes away on return, so the texts are copied.
    result.push_back({entry.lpServiceName ? AnsiString(entry.lpServiceName) : AnsiString(),
                      entry.lpDisplayName ? AnsiString(entry.lpDisplayName) : AnsiString(),
                      entry.ServiceStatus.dwCurrentState});
  }
  return result;
}

LongWord TServiceFunctions::ListServers(LongWord serverType, std::vector<AnsiString>& names) const {
  const auto enumerate = reinterpret_cast<TNetServerEnum>(netServerEnum_);
  const auto release = reinterpret_cast<TNetApiBufferFree>(netApiBufferFree_);
  // Both functions are required before anything is fetched, since a list could not be freed
  // without the second.
  if (!enumerate || !release) ServiceFunctionNotLinked();
  // Set up before the call, so the list is freed on each return below and also when adding a name
  // throws.
  TNetApiBuffer buffer(release);
  DWORD read = 0;
  DWORD total = 0;
  const NET_API_STATUS status =
      enumerate(nullptr, 100, &buffer.data, MAX_PREFERRED_LENGTH, &read, &total, serverType, nullptr, nullptr);
  // The status is returned, not raised, and names is left as it was.
  if (status != 0) return status;  // NERR_Success is 0
  if (!buffer.data) return status;
  const auto* entries = reinterpret_cast<const SERVER_INFO_100*>(buffer.data);
  // Names are added behind those the caller's vector already holds; it is not cleared.
  for (DWORD i = 0; i < read; ++i) names.push_back(AnsiFromSystemWide(entries[i].sv100_name));
  return status;
}

#else

std::shared_ptr<const TServiceFunctions> TServiceFunctions::Load() {
  // Neither library exists outside Windows: every function stays the stub.
  return std::make_shared<TServiceFunctions>();
}

// The stub throws, so this function and the three below need no return value.
void* TServiceFunctions::OpenManager(const AnsiString&, LongWord) const { ServiceFunctionNotLinked(); }

bool TServiceFunctions::CloseManager(void*) const { ServiceFunctionNotLinked(); }

std::vector<TServiceStatusEntry> TServiceFunctions::ListServices(void*, LongWord, LongWord) const {
  ServiceFunctionNotLinked();
}

LongWord TServiceFunctions::ListServers(LongWord, std::vector<AnsiString>&) const { ServiceFunctionNotLinked(); }

#endif

}  // namespace tervane
