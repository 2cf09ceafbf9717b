#pragma once
// A TCP peer for transport tests and benchmarks: a listener on 127.0.0.1 (any free port) and a
// thread that accepts connections one after another and hands each to a script.

#include <functional>
#include <string>
#include <thread>

#include "platform/system/Sockets.h"

namespace tervane::testing {

class TTestPeer {
 public:
  using Script = std::function<void(TSocketHandle& connection)>;

  // Accepts up to `connections` connections in turn, running `script` on each; gives up waiting
  // for a connection after `acceptWaitMs`.
  explicit TTestPeer(Script script, int connections = 1, Integer acceptWaitMs = 10000)
      : listener_(Listen()), port_(LocalPort(listener_.Get())) {
    thread_ = std::thread([this, script = std::move(script), connections, acceptWaitMs] {
      for (int i = 0; i < connections; ++i) {
        if (WaitReadable(listener_.Get(), acceptWaitMs) != 1) return;
        TSocketHandle connection = Accept(listener_.Get());
        if (!connection) return;
        // A test that forgets to close its end delays its peer's end, but never hangs it.
        SetReceiveTimeout(connection.Get(), 20000);
        script(connection);
      }
    });
  }
  TTestPeer(const TTestPeer&) = delete;
  TTestPeer& operator=(const TTestPeer&) = delete;
  ~TTestPeer() {
    if (thread_.joinable()) thread_.join();
  }

  Word Port() const { return port_; }
  // Waits until every connection's script has run.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  // Scripts.
  // Sends back what arrives until the client closes.
  static void Echo(TSocketHandle& connection) {
    char buffer[65536];
    for (;;) {
      Integer got = Receive(connection.Get(), buffer, sizeof(buffer));
      if (got <= 0) return;
      for (Integer sent = 0; sent < got;) {
        Integer n = Send(connection.Get(), buffer + sent, got - sent);
        if (n <= 0) return;
        sent += n;
      }
    }
  }
  // Says nothing; returns when the client closes.
  static void Silent(TSocketHandle& connection) {
    char buffer[256];
    while (Receive(connection.Get(), buffer, sizeof(buffer)) > 0) {
    }
  }
  // Sends `text`, then closes.
  static Script SendAndClose(std::string text) {
    return [text = std::move(text)](TSocketHandle& connection) {
      Send(connection.Get(), text.data(), static_cast<Integer>(text.size()));
      connection.ShutdownAndClose();
    };
  }

 private:
  static TSocketHandle Listen() {
    StartupSockets();
    return ListenIPv4(TIPv4Address::Loopback(), 0, 8);
  }

  TSocketHandle listener_;
  Word port_;
  std::thread thread_;
};

}  // namespace tervane::testing
