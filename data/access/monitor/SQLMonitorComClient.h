#pragma once
// The SQL monitor's link to a COM SQL-monitor server. The server exists only on machines where a
// monitoring tool installed it; everywhere else registration fails silently and the COM output
// stays empty. Builds other than Windows have no COM route at all.

#include <memory>

#include "platform/core/Types.h"

namespace tervane {

class TCustomDASQLMonitor;

// A registration with the server. While it lives, COM stays initialised for the thread that
// registered; it ends the registration and releases the server when it goes.
class TSQLMonitorComClient {
 public:
  virtual ~TSQLMonitorComClient() = default;
  // Hands one line to the server (as a null-terminated 8-bit text with its length).
  virtual void AddStatement(const AnsiString& line) = 0;
};

// Registers `monitor` under `clientName` with the server; the server may replace the monitor's
// trace flags through the callback it is given. Null when there is no server (every failure is
// ignored, and COM is uninitialised again).
std::unique_ptr<TSQLMonitorComClient> RegisterSQLMonitorComClient(TCustomDASQLMonitor* monitor,
                                                                  const AnsiString& clientName);

}  // namespace tervane
