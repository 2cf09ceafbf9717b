#pragma once
// TCRVioTcp: the byte-stream transport over one IPv4 TCP socket. The PostgreSQL provider runs
// its plain connections on it (its TLS transport derives from it) and the SQL monitor's client
// sends its frames through it.
//
// One time-out governs a connection: SetTimeout sets both the connect wait and every receive.
// The connect wait covers name resolution and connect together and leaves nothing running when
// it gives up (see Connect).

#include "data/access/transport/ByteTransport.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"
#include "platform/system/Sockets.h"

namespace tervane {

// A failed connect, select or socket library start, with one of the codes below (or the socket
// library's start-up error).
class SocketException : public Exception {
  TERVANE_EXCEPTION(SocketException, Exception)

 public:
  SocketException(AnsiString message, Integer errorCode) : Exception(std::move(message)), errorCode_(errorCode) {}
  Integer ErrorCode() const { return errorCode_; }

 private:
  Integer errorCode_;
};

namespace socket_exception {
constexpr Integer ConnectFailed = 2003;  // the connect call failed
constexpr Integer NoConnection = 2005;   // no socket, unknown host, or the connect time-out passed
constexpr Integer SelectFailed = 2006;   // WaitForData's wait failed
constexpr Integer SocketOpen = 2007;     // Host or Port changed while a socket is open
}  // namespace socket_exception

// Starts the socket library once per process; raises SocketException "WSAStartup failed. Error
// code %d" with the start-up's error. The library stays started until the program ends.
void StartupSocket();

class TCRVioTcp : public TCRVio {
  TERVANE_CLASS(TCRVioTcp, TCRVio)

 public:
  static constexpr Integer DefaultReceiveTimeout = 30;  // seconds
  static constexpr LongWord KeepAliveIdleMs = 15000;
  static constexpr LongWord KeepAliveIntervalMs = 1000;

  TCRVioTcp(AnsiString host, Integer port);
  ~TCRVioTcp() override;

  // A host name or dotted IPv4 address; an empty host connects to "localhost" (and keeps that).
  const AnsiString& Host() const { return host_; }
  // Raise SocketException 2007 while a socket is open.
  void SetHost(const AnsiString& host);
  Integer Port() const { return port_; }
  void SetPort(Integer port);

  // Seconds. 0 or less: the connect waits as long as the system lets it.
  Integer ConnectionTimeout() const { return connectionTimeout_; }
  void SetConnectionTimeout(Integer seconds) { connectionTimeout_ = seconds; }
  // Seconds; 0: none. The time-outs are the wanted ones: each reaches the socket before the next
  // read or write that may wait, and only when it differs from the one last set there (the send
  // time-out only when 1 or more), so a request that sets its own time-out and puts the one
  // before back costs no socket call when its neighbours want the same. A failing option call
  // raises EOSError from Connect; in a read or write it fails that call as a socket error would
  // (answer 0, LastError set): ReadNoWait and WriteNoWait never raise.
  Integer ReceiveTimeout() const { return receiveTimeoutMs_ <= 0 ? 0 : (receiveTimeoutMs_ - 1) / 1000 + 1; }
  void SetReceiveTimeout(Integer seconds);
  // The receive time-out to the millisecond: a deadline's remainder reaches the socket as it is.
  Integer ReceiveTimeoutMs() const { return receiveTimeoutMs_; }
  void SetReceiveTimeoutMs(Integer ms) override;
  Integer SendTimeout() const { return sendTimeout_; }
  void SetSendTimeout(Integer seconds);

  bool GetConnected() const { return socket_.Valid(); }
  // The option calls that have set a time-out on this transport's sockets.
  Integer TimeoutCalls() const { return timeoutCalls_; }
  virtual TSocket GetSocket() const { return socket_.Get(); }

  // The receive time-out, in whole seconds (rounded up).
  Integer GetTimeout() const override { return ReceiveTimeout(); }
  // Sets the receive time-out and the connect time-out.
  void SetTimeout(Integer seconds) override;

  // Resolves Host and connects under ConnectionTimeout on the calling thread: a lookup of a name
  // runs on a worker that owns its own copies, the connect does not block, and both share one
  // deadline. On failure raises SocketException "Socket error %d" (the socket error) with code
  // 2003 (connect failed) or 2005 (unknown host, or "Connection timed out" in LastError), and
  // leaves the socket closed. Then sets TCP_NODELAY, keep-alive and the stored time-outs.
  void Connect() override;
  // Shuts the connection down in both directions and closes it; nothing when closed.
  void Close() override;
  Integer ReadNoWait(void* buffer, Integer offset, Integer count) override;
  Integer WriteNoWait(const void* buffer, Integer offset, Integer count) override;
  // 0 without a send when closed.
  Integer Write(const void* buffer, Integer offset, Integer count) override;
  // Waits up to `timeout` seconds (negative: no limit; 0: only polls). A failed wait sets
  // LastError and raises SocketException 2006 with an empty message.
  bool WaitForData(Integer timeout) override;

 protected:
  // Sets the wanted time-outs on the open socket where they differ from those set there; called
  // before every read or write on the socket, also by a layer that reads it itself. A failing
  // option call answers false with LastError set.
  bool ApplyTimeouts() {
    if (receiveTimeoutMs_ == appliedReceiveTimeoutMs_ && (sendTimeout_ < 1 || sendTimeout_ == appliedSendTimeout_))
      return true;
    return ApplyTimeoutsSlow();
  }

 private:
  bool ApplyTimeoutsSlow();
  // Resolves and connects within `timeoutMs` (NoSocketTimeout: no limit); answers 0, 2003 or
  // 2005 with LastError set, and leaves the socket error as the calling thread's last one.
  Integer ConnectSocket(Integer timeoutMs);
  // 0, or the socket error of the option call that failed.
  Integer ApplyChangedTimeouts();

  AnsiString host_;
  Integer port_;
  Integer connectionTimeout_ = 0;
  Integer sendTimeout_ = 0;
  Integer receiveTimeoutMs_ = DefaultReceiveTimeout * 1000;
  // What the open socket has; NotSet before the first call.
  static constexpr Integer NotSet = -1;
  Integer appliedReceiveTimeoutMs_ = NotSet;
  Integer appliedSendTimeout_ = NotSet;
  Integer timeoutCalls_ = 0;
  TSocketHandle socket_;
};

}  // namespace tervane
