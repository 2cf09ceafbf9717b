#pragma once
// TCRNetManager: the machines of the network that run a given database server, for the server
// list of a connect dialog. It lists the network's workstations, asks the service control
// manager of each (and of this machine, "localhost") for its Windows services on one thread per
// machine, and keeps per keyword the machines with a service whose name or display name holds
// the keyword. A caller waits for the answers a limited time; answers that come later go into the
// cache, which later calls read. A scan runs at most once per cache period.
//
// The service threads own everything they touch (the cache, their machine names, the keyword and
// the bound service functions), so a manager may go while they still wait for a slow machine.
// One manager serves the process (NetManager() in DataAccessModule.h, made and freed with the
// module); tests make their own with a clock and a gate of theirs.

#include <memory>
#include <vector>

#include "platform/classes/Strings.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/system/Threads.h"

namespace tervane {

class TServiceFunctions;

// The service manager's states 1 to 7, less one.
enum TCRServiceStatus : Byte {
  ssStopped,
  ssStartPending,
  ssStopPending,
  ssRunning,
  ssContinuePending,
  ssPausePending,
  ssPaused
};

struct TCRServiceInfo {
  AnsiString ServiceName;
  AnsiString DisplayName;
  TCRServiceStatus Status = ssStopped;
};

using TCRServicesInfo = std::vector<TCRServiceInfo>;

// The status of a service manager's state; the database error "Unknown service status $%X (%d)"
// for a state outside 1 to 7.
TCRServiceStatus ServiceStatusFromState(LongWord state);

// Where a manager reads the time: the tick count that spaces its scans, and the wait for a scan's
// answers. The base is the system's clock.
class TCRNetClock {
 public:
  TCRNetClock() = default;
  TCRNetClock(const TCRNetClock&) = delete;
  TCRNetClock& operator=(const TCRNetClock&) = delete;
  virtual ~TCRNetClock() = default;

  virtual LongWord Ticks();
  // Waits until `done` is set, at most `milliseconds`.
  virtual TWaitResult WaitFor(TEvent& done, LongWord milliseconds);
};

// Called on a service thread before it asks a machine for its services (Enter) and once the
// answer is in the cache, or has failed (Leave). None is installed in the program; a test holds a
// query back in Enter.
class TCRServiceQueryGate {
 public:
  TCRServiceQueryGate() = default;
  TCRServiceQueryGate(const TCRServiceQueryGate&) = delete;
  TCRServiceQueryGate& operator=(const TCRServiceQueryGate&) = delete;
  virtual ~TCRServiceQueryGate() = default;

  virtual void Enter(const AnsiString& machine) = 0;
  virtual void Leave(const AnsiString& machine) = 0;
};

class TCRNetCache;

class TCRNetManager : public TObject {
  TERVANE_CLASS(TCRNetManager, TObject)

 public:
  explicit TCRNetManager(std::unique_ptr<TCRNetClock> clock = nullptr,
                         std::shared_ptr<TCRServiceQueryGate> gate = nullptr);
  TCRNetManager(const TCRNetManager&) = delete;
  TCRNetManager& operator=(const TCRNetManager&) = delete;
  // Does not wait for service threads still running: they keep what they use.
  ~TCRNetManager() override;

  // Fills `list` (sorted, without case) with the machines known to run a service that matches
  // `keyword` (one keyword per line; a service matches when a line occurs in its lower-cased
  // name or display name). Scans when more than `cacheSeconds` passed since the last scan (the
  // first call always scans) and waits at most `waitSeconds` for the answers. With no wait the
  // list stays empty.
  void GetServerList(TStrings& list, const AnsiString& keyword, Integer cacheSeconds, Integer waitSeconds);

  // Replaces `list` with the workstations of the network; Exception "NetServerEnum error <n>"
  // when the system cannot list them.
  static void GetNetServers(TStrings& list);
  // The Win32 services of `machine` in every state ("localhost" is this machine); empty when its
  // service manager cannot be opened.
  static TCRServicesInfo GetServices(const AnsiString& machine);
  // Adds `machine` under `keyword` (the whole text) unless it is there.
  void AddServiceServer(const AnsiString& keyword, const AnsiString& machine);

 private:
  static void* OpenSCManager(const TServiceFunctions& functions, const AnsiString& machine);
  static void CloseSCHandle(const TServiceFunctions& functions, void* handle);
  friend class TCRServiceManagerHandle;

  std::unique_ptr<TCRNetClock> clock_;
  std::shared_ptr<TCRServiceQueryGate> gate_;
  std::shared_ptr<TCRNetCache> cache_;
  // Read and written by the calling thread only.
  bool scanned_ = false;
  LongWord lastScan_ = 0;
};

}  // namespace tervane
