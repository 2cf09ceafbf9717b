#include "data/access/network/NetManager.h"

#include <utility>

#include "data/memory/store/RecordStore.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/system/ServiceFunctions.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"
#include "platform/values/Clock.h"

namespace tervane {

namespace {

// Arguments of the service manager and of the network list.
constexpr LongWord kGenericRead = 0x80000000u;
constexpr LongWord kServiceWin32 = 0x30;  // own-process and shared-process services
constexpr LongWord kServiceStateAll = 3;
constexpr LongWord kServerTypeWorkstation = 1;

LongWord WaitMilliseconds(Integer seconds) {
  const Int64 milliseconds = Int64{seconds} * 1000;
  return milliseconds >= Int64{InfiniteTimeout} ? InfiniteTimeout - 1 : static_cast<LongWord>(milliseconds);
}

}  // namespace

TCRServiceStatus ServiceStatusFromState(LongWord state) {
  if (state < 1 || state > 7) {
    const auto value = static_cast<Integer>(state);
    DatabaseErrorFmt("Unknown service status $%X (%d)", {value, value});
  }
  return static_cast<TCRServiceStatus>(state - 1);
}

LongWord TCRNetClock::Ticks() { return GetTickCount(); }

TWaitResult TCRNetClock::WaitFor(TEvent& done, LongWord milliseconds) { return done.WaitFor(milliseconds); }

// The cache: per keyword text (sorted, without case) the machines found (sorted, without case).
// Shared by the manager and its service threads, which may outlive it.
class TCRNetCache {
 public:
  TCRNetCache() { keywords_.SetSorted(true); }
  TCRNetCache(const TCRNetCache&) = delete;
  TCRNetCache& operator=(const TCRNetCache&) = delete;

  void Add(const AnsiString& keyword, const AnsiString& machine) {
    TCriticalSectionGuard guard(lock_);
    Integer index = 0;
    TStringList* machines = nullptr;
    if (keywords_.Find(keyword, index)) {
      machines = static_cast<TStringList*>(keywords_.Objects(index));
    } else {
      auto added = std::make_unique<TStringList>();
      added->SetSorted(true);
      keywords_.AddObject(keyword, added.get());
      machines = added.release();
    }
    if (machines->IndexOf(machine) < 0) machines->Add(machine);
  }

  // Adds the machines listed under `keyword` (the whole text) to `into`, skipping those in it.
  void CopyServers(const AnsiString& keyword, TStrings& into) const {
    TCriticalSectionGuard guard(lock_);
    Integer index = 0;
    if (!keywords_.Find(keyword, index)) return;
    const auto* machines = static_cast<const TStringList*>(keywords_.Objects(index));
    for (Integer i = 0; i < machines->Count(); ++i) {
      const AnsiString machine = machines->Strings(i);
      if (into.IndexOf(machine) < 0) into.Add(machine);
    }
  }

 private:
  mutable TCriticalSection lock_;
  TStringList keywords_{true};  // owns the machine lists
};

// A service manager handle, closed when the scope ends however it is left.
class TCRServiceManagerHandle {
 public:
  TCRServiceManagerHandle(const TServiceFunctions& functions, void* handle) : functions_(functions), handle_(handle) {}
  TCRServiceManagerHandle(const TCRServiceManagerHandle&) = delete;
  TCRServiceManagerHandle& operator=(const TCRServiceManagerHandle&) = delete;
  ~TCRServiceManagerHandle() {
    if (!handle_) return;
    try {
      TCRNetManager::CloseSCHandle(functions_, handle_);
    } catch (...) {
      // The set that opened the handle can close it; nothing to report from a destructor.
    }
  }
  void* Get() const { return handle_; }

 private:
  const TServiceFunctions& functions_;
  void* handle_;
};

// Asks one machine for its services and notes it under the keyword when one matches. Runs at the
// highest priority: a dialog waits for it.
class TCRServiceNamesThread : public TThread {
  TERVANE_CLASS(TCRServiceNamesThread, TThread)

 public:
  TCRServiceNamesThread(AnsiString machine, AnsiString keyword, std::shared_ptr<TCRNetCache> cache,
                        std::shared_ptr<TCRServiceQueryGate> gate)
      : machine_(std::move(machine)), keyword_(std::move(keyword)), cache_(std::move(cache)), gate_(std::move(gate)) {
    SetPriority(tpHighest);
  }
  ~TCRServiceNamesThread() override {
    if (Started()) WaitFor();
  }

 protected:
  void Execute() override {
    try {
      if (gate_) gate_->Enter(machine_);
      FindServices();
    } catch (...) {
      // An unreachable machine, refused access or a missing function only leaves it out.
    }
    if (!gate_) return;
    try {
      gate_->Leave(machine_);
    } catch (...) {
    }
  }

 private:
  void FindServices() {
    const TCRServicesInfo services = TCRNetManager::GetServices(machine_);
    TStringList keywords;
    keywords.SetText(keyword_);
    for (const TCRServiceInfo& service : services) {
      const AnsiString name = AnsiLowerCase(service.ServiceName);
      const AnsiString displayName = AnsiLowerCase(service.DisplayName);
      for (Integer i = 0; i < keywords.Count(); ++i) {
        const AnsiString line = keywords.Strings(i);
        if (name.find(line) != AnsiString::npos || displayName.find(line) != AnsiString::npos) {
          cache_->Add(keyword_, machine_);
          return;
        }
      }
    }
  }

  const AnsiString machine_;
  const AnsiString keyword_;
  const std::shared_ptr<TCRNetCache> cache_;
  const std::shared_ptr<TCRServiceQueryGate> gate_;
};

// One scan: a names thread per machine, waited for; then `done` is set. Owns itself once started.
class TCRServicesThread : public TThread {
  TERVANE_CLASS(TCRServicesThread, TThread)

 public:
  TCRServicesThread(std::vector<AnsiString> machines, AnsiString keyword, std::shared_ptr<TCRNetCache> cache,
                    std::shared_ptr<TCRServiceQueryGate> gate, std::shared_ptr<TEvent> done)
      : machines_(std::move(machines)),
        keyword_(std::move(keyword)),
        cache_(std::move(cache)),
        gate_(std::move(gate)),
        done_(std::move(done)) {}

  // Starts a scan that frees itself when it ends.
  static void Run(std::vector<AnsiString> machines, const AnsiString& keyword, std::shared_ptr<TCRNetCache> cache,
                  std::shared_ptr<TCRServiceQueryGate> gate, std::shared_ptr<TEvent> done) {
    auto thread = std::make_unique<TCRServicesThread>(std::move(machines), keyword, std::move(cache), std::move(gate),
                                                      std::move(done));
    thread->Start();
    TThread::Detach(std::move(thread));
  }

 protected:
  void Execute() override {
    std::vector<std::unique_ptr<TCRServiceNamesThread>> threads;
    try {
      for (const AnsiString& machine : machines_) {
        auto thread = std::make_unique<TCRServiceNamesThread>(machine, keyword_, cache_, gate_);
        thread->Start();
        threads.push_back(std::move(thread));
      }
    } catch (...) {
      // A machine whose thread cannot start is left out; the others are still waited for.
    }
    for (auto& thread : threads) thread->WaitFor();
    threads.clear();
    done_->SetEvent();
  }

 private:
  const std::vector<AnsiString> machines_;
  const AnsiString keyword_;
  const std::shared_ptr<TCRNetCache> cache_;
  const std::shared_ptr<TCRServiceQueryGate> gate_;
  const std::shared_ptr<TEvent> done_;
};

TCRNetManager::TCRNetManager(std::unique_ptr<TCRNetClock> clock, std::shared_ptr<TCRServiceQueryGate> gate)
    : clock_(clock ? std::move(clock) : std::make_unique<TCRNetClock>()),
      gate_(std::move(gate)),
      cache_(std::make_shared<TCRNetCache>()) {}

TCRNetManager::~TCRNetManager() = default;

void TCRNetManager::GetServerList(TStrings& list, const AnsiString& keyword, Integer cacheSeconds,
                                  Integer waitSeconds) {
  list.Clear();
  if (waitSeconds <= 0) return;
  StartWait();
  try {
    TStringList servers;
    servers.SetSorted(true);
    // The tick difference is unsigned: it stays right when the tick count wraps between scans.
    if (!scanned_ || Int64{TicksBetween(lastScan_, clock_->Ticks())} > Int64{cacheSeconds} * 1000) {
      // Without a network (or its listing) this machine is still asked.
      try {
        GetNetServers(servers);
      } catch (const Exception&) {
        servers.Clear();
      }
      servers.Add("localhost");
      std::vector<AnsiString> machines;
      for (Integer i = 0; i < servers.Count(); ++i) machines.push_back(servers.Strings(i));
      auto done = std::make_shared<TEvent>();
      TCRServicesThread::Run(std::move(machines), keyword, cache_, gate_, done);
      // Answers that miss the wait reach the cache later.
      clock_->WaitFor(*done, WaitMilliseconds(waitSeconds));
      lastScan_ = clock_->Ticks();
      scanned_ = true;
    }
    servers.Clear();
    cache_->CopyServers(keyword, servers);
    list.AddStrings(servers);
  } catch (...) {
    StopWait();
    throw;
  }
  StopWait();
}

void TCRNetManager::GetNetServers(TStrings& list) {
  list.Clear();
  std::vector<AnsiString> names;
  const LongWord status = TServiceFunctions::Bound()->ListServers(kServerTypeWorkstation, names);
  if (status != 0) throw Exception("NetServerEnum error " + IntToStr(status));
  for (const AnsiString& name : names) list.Add(name);
}

TCRServicesInfo TCRNetManager::GetServices(const AnsiString& machine) {
  // One set for the open, the listing and the close.
  const auto functions = TServiceFunctions::Bound();
  const TCRServiceManagerHandle manager(*functions, OpenSCManager(*functions, machine));
  TCRServicesInfo services;
  if (!manager.Get()) return services;
  for (const TServiceStatusEntry& entry : functions->ListServices(manager.Get(), kServiceWin32, kServiceStateAll))
    services.push_back({entry.ServiceName, entry.DisplayName, ServiceStatusFromState(entry.CurrentState)});
  return services;
}

void TCRNetManager::AddServiceServer(const AnsiString& keyword, const AnsiString& machine) {
  cache_->Add(keyword, machine);
}

void* TCRNetManager::OpenSCManager(const TServiceFunctions& functions, const AnsiString& machine) {
  const bool local = LowerCase(Trim(machine)) == "localhost";
  return functions.OpenManager(local ? AnsiString() : machine, kGenericRead);
}

void TCRNetManager::CloseSCHandle(const TServiceFunctions& functions, void* handle) {
  functions.CloseManager(handle);
}

}  // namespace tervane
