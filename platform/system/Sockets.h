#pragma once
// IPv4 TCP sockets: Winsock under Windows, BSD sockets elsewhere, with Windows socket error
// numbers on every build (errno values are mapped, so texts that show them read the same on both).
//
// Every call that fails records its error as the calling thread's last socket error
// (GetSocketLastError) and reports failure through its result; none of them raises. The socket
// library is started by StartupSockets, once per process, and ended when the program ends.

#include <utility>

#include "platform/core/Types.h"

namespace tervane {

// A socket as the system knows it: SOCKET under Windows, a file descriptor elsewhere. The invalid
// value has all bits set on both.
using TSocket = NativeUInt;
constexpr TSocket InvalidSocket = ~TSocket(0);

// Windows socket error numbers (the values of WSAGetLastError).
namespace socket_error {
constexpr Integer Interrupted = 10004;       // WSAEINTR
constexpr Integer AccessDenied = 10013;      // WSAEACCES
constexpr Integer Fault = 10014;             // WSAEFAULT
constexpr Integer InvalidArgument = 10022;   // WSAEINVAL
constexpr Integer TooManySockets = 10024;    // WSAEMFILE
constexpr Integer WouldBlock = 10035;        // WSAEWOULDBLOCK
constexpr Integer InProgress = 10036;        // WSAEINPROGRESS
constexpr Integer AlreadyInProgress = 10037; // WSAEALREADY
constexpr Integer NotSocket = 10038;         // WSAENOTSOCK
constexpr Integer MessageSize = 10040;       // WSAEMSGSIZE
constexpr Integer NoProtocolOption = 10042;  // WSAENOPROTOOPT
constexpr Integer NotSupported = 10045;      // WSAEOPNOTSUPP
constexpr Integer FamilyNotSupported = 10047;  // WSAEAFNOSUPPORT
constexpr Integer AddressInUse = 10048;      // WSAEADDRINUSE
constexpr Integer AddressNotAvailable = 10049;  // WSAEADDRNOTAVAIL
constexpr Integer NetworkDown = 10050;       // WSAENETDOWN
constexpr Integer NetworkUnreachable = 10051;  // WSAENETUNREACH
constexpr Integer NetworkReset = 10052;      // WSAENETRESET
constexpr Integer ConnectionAborted = 10053; // WSAECONNABORTED
constexpr Integer ConnectionReset = 10054;   // WSAECONNRESET
constexpr Integer NoBuffers = 10055;         // WSAENOBUFS
constexpr Integer IsConnected = 10056;       // WSAEISCONN
constexpr Integer NotConnected = 10057;      // WSAENOTCONN
constexpr Integer Shutdown = 10058;          // WSAESHUTDOWN
constexpr Integer TimedOut = 10060;          // WSAETIMEDOUT
constexpr Integer ConnectionRefused = 10061; // WSAECONNREFUSED
constexpr Integer NameTooLong = 10063;       // WSAENAMETOOLONG
constexpr Integer HostDown = 10064;          // WSAEHOSTDOWN
constexpr Integer HostUnreachable = 10065;   // WSAEHOSTUNREACH
constexpr Integer NotInitialised = 10093;    // WSANOTINITIALISED
constexpr Integer HostNotFound = 11001;      // WSAHOST_NOT_FOUND
constexpr Integer TryAgain = 11002;          // WSATRY_AGAIN
constexpr Integer NoRecovery = 11003;        // WSANO_RECOVERY
constexpr Integer NoData = 11004;            // WSANO_DATA
}  // namespace socket_error

// A wait without a limit, for the millisecond arguments below.
constexpr Integer NoSocketTimeout = -1;

// The calling thread's last socket error (WSAGetLastError under Windows).
Integer GetSocketLastError();
void SetSocketLastError(Integer error);

// The Windows socket error number for an errno value (host seam; exposed for tests).
Integer SocketErrorFromErrno(int errnoValue);

// Starts the socket library once per process (WSAStartup 2.2 under Windows; nothing elsewhere)
// under a process-wide lock. Answers 0, or the start-up's error. A failed start is tried again by
// the next call.
Integer StartupSockets();

// An IPv4 address in network byte order, as it sits in a socket address.
struct TIPv4Address {
  LongWord NetworkOrder = 0;

  static TIPv4Address Loopback();  // 127.0.0.1
  static TIPv4Address Any();       // 0.0.0.0
  AnsiString ToString() const;     // dotted decimal
  friend bool operator==(const TIPv4Address&, const TIPv4Address&) = default;
};

// Reads a dotted-decimal IPv4 address ("a.b.c.d"); false for anything else.
bool ParseIPv4(const AnsiString& text, TIPv4Address& address);

// Looks a host name up (IPv4 only) and gives its first address. Answers 0 or the socket error of
// the lookup (HostNotFound for an unknown name). Blocks for as long as the system's resolver does.
Integer ResolveIPv4(const AnsiString& host, TIPv4Address& address);

// The same, but waits at most `timeoutMs` milliseconds (NoSocketTimeout: no limit) and answers
// TimedOut when the time ran out. The lookup runs on a worker thread that owns copies of
// everything it touches: after a time-out it finishes on its own, touching nothing of the caller,
// and ends.
Integer ResolveIPv4(const AnsiString& host, TIPv4Address& address, Integer timeoutMs);

// An open socket, closed (without a shutdown) when the handle goes.
class TSocketHandle {
 public:
  TSocketHandle() = default;
  explicit TSocketHandle(TSocket socket) : socket_(socket) {}
  TSocketHandle(TSocketHandle&& other) noexcept : socket_(std::exchange(other.socket_, InvalidSocket)) {}
  TSocketHandle& operator=(TSocketHandle&& other) noexcept;
  TSocketHandle(const TSocketHandle&) = delete;
  TSocketHandle& operator=(const TSocketHandle&) = delete;
  ~TSocketHandle() { Close(); }

  TSocket Get() const { return socket_; }
  bool Valid() const { return socket_ != InvalidSocket; }
  explicit operator bool() const { return Valid(); }

  // Closes the socket (no shutdown); the handle becomes invalid. Nothing when already invalid.
  void Close();
  // Shuts the connection down in both directions, then closes it.
  void ShutdownAndClose();
  // Gives the socket up without closing it.
  TSocket Release() { return std::exchange(socket_, InvalidSocket); }

 private:
  TSocket socket_ = InvalidSocket;
};

// A new IPv4 stream socket; invalid on failure.
TSocketHandle CreateTcpSocket();

// Connects `socket` to address:port, waiting at most `timeoutMs` milliseconds (NoSocketTimeout:
// no limit). The connect itself does not block: the wait is a readiness wait on the calling
// thread, so nothing is left running when it gives up. The socket is blocking again afterwards.
// Answers 0, TimedOut when the time ran out, or the connect's socket error.
Integer ConnectIPv4(TSocket socket, TIPv4Address address, Word port, Integer timeoutMs);

// One receive or send call. Answers the byte count (0 from Receive: the peer closed), or -1 with
// the last socket error set; a receive or send time-out set on the socket fails with TimedOut.
// Send never raises a signal for a connection the peer has closed.
Integer Receive(TSocket socket, void* buffer, Integer count);
Integer Send(TSocket socket, const void* buffer, Integer count);

// Waits until the socket has data to read (or the peer closed). Answers 1 when readable, 0 when
// `timeoutMs` passed first (NoSocketTimeout: no limit; 0 only polls), -1 on failure.
Integer WaitReadable(TSocket socket, Integer timeoutMs);

// Waits until a send would not block (or the connection failed): 1, 0 when `timeoutMs` passed
// first, -1 on failure.
Integer WaitWritable(TSocket socket, Integer timeoutMs);
// Blocking or non-blocking calls on the socket (a non-blocking receive or send that would wait
// fails with WouldBlock). False on failure.
bool SetSocketBlocking(TSocket socket, bool blocking);

// Receive and send time-outs in milliseconds (0: none). False on failure.
bool SetReceiveTimeout(TSocket socket, LongWord milliseconds);
bool SetSendTimeout(TSocket socket, LongWord milliseconds);
// The receive and send time-outs the socket has, in milliseconds (0: none). False on failure.
bool GetSocketTimeouts(TSocket socket, LongWord& receiveMs, LongWord& sendMs);
// TCP_NODELAY.
bool SetNoDelay(TSocket socket, bool on);
// TCP keep-alive with the idle time before the first probe and the interval between probes.
bool SetKeepAlive(TSocket socket, bool on, LongWord idleMs, LongWord intervalMs);

// Server side, for listeners of our own (test peers, local services).
// A socket bound to address:port (port 0: any free one) and listening with `backlog`; invalid on
// failure.
TSocketHandle ListenIPv4(TIPv4Address address, Word port, Integer backlog);
// The local port a socket is bound to; 0 on failure.
Word LocalPort(TSocket socket);
// The next connection of a listening socket (blocks); invalid on failure.
TSocketHandle Accept(TSocket listener);

// While it lives, a write by a library of its own (a TLS library writing to the socket) to a peer
// that has gone does not raise a signal on the calling thread: the signal is held back and
// dropped. Nothing under Windows, which has no such signal.
class TSignalFreeWrites {
 public:
  TSignalFreeWrites();
  ~TSignalFreeWrites();
  TSignalFreeWrites(const TSignalFreeWrites&) = delete;
  TSignalFreeWrites& operator=(const TSignalFreeWrites&) = delete;

 private:
  [[maybe_unused]] bool wasPending_ = false;
  [[maybe_unused]] bool blocked_ = false;
  [[maybe_unused]] unsigned char savedMask_[128] = {};  // the thread's signal mask
};

}  // namespace tervane
