#pragma once
// TCRVioTcp: the byte-stream transport over one IPv4 TCP socket. The PostgreSQL provider runs
// its plain connections on it (its TLS transport derives from it) and the SQL monitor's client
// sends its frames through it.
//
// One time-out governs a connection: SetTimeout sets the connect wait, every receive and every
// write. The connect wait covers name resolution and connect together and leaves nothing running
// when it gives up (see Connect); a write's wait covers all its sends together, so a peer that
// reads slowly or not at all cannot hold it longer.

#include <algorithm>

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
  Integer ConnectionTimeout() const { return connectionTimeoutMs_ <= 0 ? 0 : (connectionTimeoutMs_ - 1) / 1000 + 1; }
  void SetConnectionTimeout(Integer seconds);
  // The same to the millisecond: what is left of a deadline that bounds more than the connect.
  void SetConnectionTimeoutMs(Integer ms) { connectionTimeoutMs_ = std::max(ms, 0); }
  // Seconds; 0: none. Each is the most a receive (ReadNoWait) or a write (Write, all its sends)
  // waits. They never reach the socket: the socket does not block, and each receive or send
  // waits for it to be ready within the time left, so changing a time-out costs no socket call
  // and no system time-out ever ends a call half done. ReadNoWait and WriteNoWait never raise: a
  // failure answers 0 with LastError set. A receive or send that waits out its time-out fails
  // with the socket's time-out error and TimedOut set.
  Integer ReceiveTimeout() const { return receiveTimeoutMs_ <= 0 ? 0 : (receiveTimeoutMs_ - 1) / 1000 + 1; }
  void SetReceiveTimeout(Integer seconds);
  // The receive time-out to the millisecond: a deadline's remainder governs as it is.
  Integer ReceiveTimeoutMs() const { return receiveTimeoutMs_; }
  void SetReceiveTimeoutMs(Integer ms) override;
  // The send time-out bounds a whole Write (every send of it together), not each send.
  Integer SendTimeout() const { return sendTimeoutMs_ <= 0 ? 0 : (sendTimeoutMs_ - 1) / 1000 + 1; }
  void SetSendTimeout(Integer seconds);
  Integer SendTimeoutMs() const { return sendTimeoutMs_; }
  void SetSendTimeoutMs(Integer ms) override;

  bool GetConnected() const { return socket_.Valid(); }
  virtual TSocket GetSocket() const { return socket_.Get(); }

  // The receive time-out, in whole seconds (rounded up).
  Integer GetTimeout() const override { return ReceiveTimeout(); }
  // Sets the receive, send and connect time-outs.
  void SetTimeout(Integer seconds) override;

  // Resolves Host and connects under ConnectionTimeout on the calling thread: a lookup of a name
  // runs on a worker that owns its own copies, the connect does not block, and both share one
  // deadline. On failure raises SocketException "Socket error %d" (the socket error) with code
  // 2003 (connect failed) or 2005 (unknown host, or "Connection timed out" in LastError), and
  // leaves the socket closed. Then sets TCP_NODELAY and keep-alive, and makes the socket
  // non-blocking (EOSError when it cannot).
  void Connect() override;
  // Shuts the connection down in both directions and closes it; nothing when closed.
  void Close() override;
  Integer ReadNoWait(void* buffer, Integer offset, Integer count) override;
  Integer WriteNoWait(const void* buffer, Integer offset, Integer count) override;
  // 0 without a send when closed. With a send time-out, the sends of one Write share it: each
  // waits only for what is left, and none starts once it is spent (LastError then tells a
  // time-out, with TimedOut set).
  Integer Write(const void* buffer, Integer offset, Integer count) override;
  // Waits up to `timeout` seconds (negative: no limit; 0: only polls). A failed wait sets
  // LastError and raises SocketException 2006 with an empty message.
  bool WaitForData(Integer timeout) override;

 protected:
  // What a send may still wait, in milliseconds: the rest of the current Write's time-out, or the
  // send time-out outside a Write; 0: no limit, NoTimeLeft: spent.
  static constexpr Integer NoTimeLeft = -1;
  Integer SendTimeLeftMs() const;
  // The text and flag of a receive or send that waited out its time-out.
  void SetTimedOut(const char* what);

 private:
  enum class TDirection { Receive, Send };
  // One receive or send within `limitMs` in all (0: none), made each time the socket is ready
  // until it transfers, fails, or the time is spent (TimedOut). Answers the call's result (-1 on
  // failure, the socket error as the thread's last one).
  template <class Transfer>
  Integer Within(TDirection direction, Integer limitMs, Transfer transfer);
  // Resolves and connects within `timeoutMs` (NoSocketTimeout: no limit); answers 0, 2003 or
  // 2005 with LastError set, and leaves the socket error as the calling thread's last one.
  Integer ConnectSocket(Integer timeoutMs);

  AnsiString host_;
  Integer port_;
  Integer connectionTimeoutMs_ = 0;
  Integer sendTimeoutMs_ = 0;
  Integer receiveTimeoutMs_ = DefaultReceiveTimeout * 1000;
  // The end of the current Write's send time-out (a GetTickCount64 reading); 0 outside a Write or
  // without one.
  UInt64 writeDeadline_ = 0;
  TSocketHandle socket_;
};

}  // namespace tervane
