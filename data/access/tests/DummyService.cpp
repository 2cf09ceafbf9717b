/*
 * Registers a service with the Windows service manager for the lifetime of one object and removes
 * it when the object goes. Constructor and destructor share one helper that deletes by name, and
 * the handles sit in a small owner that closes them on every way out, exceptions included.
 */
#include "data/access/tests/DummyService.h"

#include <stdexcept>
#include <utility>

#include "platform/core/Win32.h"
// After <windows.h>: it needs its types.
#include <winsvc.h>

namespace tervane::testing {

namespace {

class TServiceHandle {
 public:
  explicit TServiceHandle(SC_HANDLE handle) : handle_(handle) {}
  TServiceHandle(const TServiceHandle&) = delete;
  TServiceHandle& operator=(const TServiceHandle&) = delete;
  ~TServiceHandle() {
    if (handle_) ::CloseServiceHandle(handle_);
  }
  SC_HANDLE Get() const { return handle_; }

 private:
  SC_HANDLE handle_;
};

// A name that can't be opened gives a null handle and is passed over, so the constructor can call
// this without looking first.
void DeleteDummyService(SC_HANDLE manager, const std::string& name) {
  const TServiceHandle service(::OpenServiceA(manager, name.c_str(), DELETE));
  if (service.Get()) ::DeleteService(service.Get());
}

}  // namespace

TDummyService::TDummyService(std::string name, std::string displayName)
    : name_(std::move(name)), displayName_(std::move(displayName)) {
  const TServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager.Get()) throw std::runtime_error("OpenSCManager failed: " + std::to_string(::GetLastError()));
  // Must come before the create, which fails on a name already taken. DeleteService only marks the
  // service, which goes once the open handles to it are closed; the helper has closed its own by
  // the time it returns.
  DeleteDummyService(manager.Get(), name_);
  const TServiceHandle service(::CreateServiceA(manager.Get(), name_.c_str(), displayName_.c_str(), SERVICE_ALL_ACCESS,
                                                SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                                "C:\\windows\\system32\\cmd.exe", nullptr, nullptr, nullptr, nullptr,
                                                nullptr));
  if (!service.Get()) throw std::runtime_error("CreateService failed: " + std::to_string(::GetLastError()));
}

TDummyService::~TDummyService() {
  const TServiceHandle manager(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (manager.Get()) DeleteDummyService(manager.Get(), name_);
}

}  // namespace tervane::testing
