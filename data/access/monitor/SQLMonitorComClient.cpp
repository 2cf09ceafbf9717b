/*
 * Links a monitor to a COM server and passes it lines of text. Registration initialises COM on the
 * calling thread, creates the server, asks it for its client interface and gives it the monitor's
 * address, which comes back with each trace-flags callback. The object returned holds both
 * interface pointers and, where due, the matching COM uninitialisation, so it must be destroyed on
 * the thread that registered. Builds without COM get null.
 */
#include "data/access/monitor/SQLMonitorComClient.h"

#ifdef _WIN32
#include "platform/core/Win32.h"

#include <objbase.h>

#include "data/access/monitor/DASQLMonitor.h"
#endif

namespace tervane {

#ifdef _WIN32

namespace {

// {CB9879E2-4395-11D0-9FFC-00A0248E4B9A}: the server.
constexpr CLSID SQLMonitorServer = {0xCB9879E2, 0x4395, 0x11D0, {0x9F, 0xFC, 0x00, 0xA0, 0x24, 0x8E, 0x4B, 0x9A}};
// {CB9879E1-4395-11D0-9FFC-00A0248E4B9A}: its client interface.
constexpr IID SQLMonitorClientInterface = {0xCB9879E1, 0x4395, 0x11D0, {0x9F, 0xFC, 0x00, 0xA0, 0x24, 0x8E, 0x4B, 0x9A}};

using TTraceFlagsCallback = void(WINAPI*)(void* context, WORD traceFlags);

// The client interface: after IUnknown's three methods, registration and one line.
struct ISQLMonitorClient : IUnknown {
  // Calls go through the vtable by position, so these two methods must keep their order and
  // signatures.
  virtual HRESULT STDMETHODCALLTYPE RegisterClient(void* clientID, const char* clientName, void* context,
                                                   TTraceFlagsCallback callback) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddStatement(const char* statement, int length) = 0;
};

// The context is the monitor pointer given at registration, so the monitor must still exist
// whenever the server calls back.
void WINAPI TraceFlagsFromServer(void* context, WORD traceFlags) {
  static_cast<TCustomDASQLMonitor*>(context)->SetTraceFlags(TraceFlagsFromWord(traceFlags));
}

class TComSQLMonitorClient : public TSQLMonitorComClient {
 public:
  TComSQLMonitorClient(bool uninitialize, IUnknown* server, ISQLMonitorClient* client)
      : uninitialize_(uninitialize), server_(server), client_(client) {}
  TComSQLMonitorClient(const TComSQLMonitorClient&) = delete;
  TComSQLMonitorClient& operator=(const TComSQLMonitorClient&) = delete;
  // Both interfaces are released before COM is uninitialised, because that call may unload the
  // server's library.
  ~TComSQLMonitorClient() override {
    if (client_) client_->Release();
    server_->Release();
    if (uninitialize_) ::CoUninitialize();
  }

  void AddStatement(const AnsiString& line) override {
    if (client_) client_->AddStatement(line.c_str(), static_cast<int>(line.size()));
  }

 private:
  bool uninitialize_;
  IUnknown* server_;
  ISQLMonitorClient* client_;
};

}  // namespace

std::unique_ptr<TSQLMonitorComClient> RegisterSQLMonitorComClient(TCustomDASQLMonitor* monitor,
                                                                  const AnsiString& clientName) {
  // S_FALSE (already initialised here) also counts and is balanced; a thread in another
  // apartment mode keeps its mode and is not uninitialised by us.
  const bool uninitialize = SUCCEEDED(::CoInitialize(nullptr));
  IUnknown* server = nullptr;
  if (FAILED(::CoCreateInstance(SQLMonitorServer, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&server))) ||
      !server) {
    if (uninitialize) ::CoUninitialize();
    return nullptr;
  }
  ISQLMonitorClient* client = nullptr;
  // A server without the client interface still yields a registration; its null client pointer
  // makes AddStatement do nothing.
  if (FAILED(server->QueryInterface(SQLMonitorClientInterface, reinterpret_cast<void**>(&client)))) client = nullptr;
  auto registration = std::make_unique<TComSQLMonitorClient>(uninitialize, server, client);
  // The monitor's address serves twice, as the client's id and as the callback's context.
  if (client) client->RegisterClient(monitor, clientName.c_str(), monitor, &TraceFlagsFromServer);
  return registration;
}

#else

std::unique_ptr<TSQLMonitorComClient> RegisterSQLMonitorComClient(TCustomDASQLMonitor*, const AnsiString&) {
  return nullptr;
}

#endif

}  // namespace tervane
