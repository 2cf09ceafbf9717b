/*
 * Opens, connects, listens on and transfers over IPv4 TCP sockets, with one half written for
 * Winsock, one for BSD sockets, and a shared tail for addresses, lookups and listening. Under
 * Winsock a successful StartupSockets has to come before the other socket calls; on the BSD side
 * it does nothing. Failures are kept as a last error per thread: Winsock keeps its own, while the
 * BSD half translates errno into socket_error numbers and stores them, so callers compare against
 * one set of codes. ConnectIPv4 and the Wait functions take a time limit in milliseconds, where a
 * negative value means no limit.
 */
#include "platform/system/Sockets.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#ifdef _WIN32
// winsock2.h must come before anything that pulls in <windows.h>.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#else
#include <arpa/inet.h>
#include <csignal>
#include <cerrno>
#include <pthread.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace tervane {

namespace {

// The address is held in network byte order already and is copied as it is; the port comes in host
// order and must be swapped. Port 8080 is 0x1F90 and has to lie in memory as the bytes 1F 90.
sockaddr_in MakeAddress(TIPv4Address address, Word port) {
  sockaddr_in record{};
  record.sin_family = AF_INET;
  record.sin_addr.s_addr = address.NetworkOrder;
  record.sin_port = htons(port);
  return record;
}

bool ContainsNul(const AnsiString& text) { return text.find('\0') != AnsiString::npos; }

}  // namespace

#ifdef _WIN32

// ---- Winsock -------------------------------------------------------------------------------

Integer GetSocketLastError() { return ::WSAGetLastError(); }
void SetSocketLastError(Integer error) { ::WSASetLastError(error); }

namespace {

// The process's start of Winsock. Never destroyed, and so never cleaned up: the system ends
// Winsock with the process. A static with a destructor would have its exit handler registered by
// whichever thread first opens a socket; a sender thread doing so while the main thread runs the
// exit handlers blocks on their lock, and the main thread, waiting for that thread, never ends.
struct SocketLibrary {
  std::mutex lock;
  // Read and written only under lock, and set only after WSAStartup has succeeded.
  bool started = false;
};

// The language initialises a function's static once, even when two threads arrive together, so
// both get the same object and the same lock.
SocketLibrary& Library() {
  static SocketLibrary* const library = new SocketLibrary;
  return *library;
}

// FIONBIO asks whether the socket is to be non-blocking, hence the inverted value.
bool SetBlocking(SOCKET socket, bool blocking) {
  u_long nonBlocking = blocking ? 0 : 1;
  return ::ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

// select on one socket; answers select's result. `timeoutMs` < 0: no limit.
int SelectOne(SOCKET socket, bool read, bool write, bool except, Integer timeoutMs) {
  // select overwrites the sets with what is ready, so they are built afresh for each call. The
  // sets not asked for are passed as null, and the result is 0 when the time ran out.
  fd_set readSet, writeSet, exceptSet;
  FD_ZERO(&readSet);
  FD_ZERO(&writeSet);
  FD_ZERO(&exceptSet);
  if (read) FD_SET(socket, &readSet);
  if (write) FD_SET(socket, &writeSet);
  if (except) FD_SET(socket, &exceptSet);
  timeval limit{};
  // Splits milliseconds into seconds and microseconds: 2500 becomes 2 s and 500000 us. For a
  // negative time-out the values go unused, since select then gets a null limit.
  limit.tv_sec = timeoutMs / 1000;
  limit.tv_usec = (timeoutMs % 1000) * 1000;
  return ::select(0, read ? &readSet : nullptr, write ? &writeSet : nullptr, except ? &exceptSet : nullptr,
                  timeoutMs < 0 ? nullptr : &limit);
}

bool SetTimeoutOption(SOCKET socket, int option, LongWord milliseconds) {
  // Winsock takes these time-outs as a DWORD of milliseconds, on 32 and 64 bits alike.
  DWORD value = milliseconds;
  return ::setsockopt(socket, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof(value)) == 0;
}

}  // namespace

// Socket failures on this side come from Winsock and not through errno, so there is no table here:
// every errno other than 0 becomes InvalidArgument.
Integer SocketErrorFromErrno(int errnoValue) { return errnoValue == 0 ? 0 : socket_error::InvalidArgument; }

// Starts Winsock once per process. The lock is held across WSAStartup, so a second thread waits
// for the outcome instead of starting it again. After a failure started stays false and the next
// call tries anew.
Integer StartupSockets() {
  SocketLibrary& library = Library();
  std::lock_guard<std::mutex> guard(library.lock);
  if (library.started) return 0;
  WSADATA data{};
  int result = ::WSAStartup(MAKEWORD(2, 2), &data);
  // WSAStartup returns its error directly; WSAGetLastError cannot be relied on before Winsock has
  // started.
  if (result != 0) return result;
  library.started = true;
  return 0;
}

// The member is set to InvalidSocket as its old value is taken out, so a second Close does nothing
// and cannot hit a handle number the system has since given to another socket.
void TSocketHandle::Close() {
  if (socket_ == InvalidSocket) return;
  ::closesocket(static_cast<SOCKET>(std::exchange(socket_, InvalidSocket)));
}

void TSocketHandle::ShutdownAndClose() {
  if (socket_ == InvalidSocket) return;
  ::shutdown(static_cast<SOCKET>(socket_), SD_BOTH);
  Close();
}

TSocketHandle CreateTcpSocket() {
  SOCKET socket = ::socket(AF_INET, SOCK_STREAM, 0);
  return TSocketHandle(socket == INVALID_SOCKET ? InvalidSocket : static_cast<TSocket>(socket));
}

// Connects with a time limit by making the socket non-blocking, starting the connect and waiting
// in select. Answers 0 or the error, which is also left as the thread's last error. Blocking mode
// is put back only after a successful connect.
Integer ConnectIPv4(TSocket handle, TIPv4Address address, Word port, Integer timeoutMs) {
  SOCKET socket = static_cast<SOCKET>(handle);
  sockaddr_in record = MakeAddress(address, port);
  if (!SetBlocking(socket, false)) return ::WSAGetLastError();
  Integer error = 0;
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&record), sizeof(record)) != 0) {
    error = ::WSAGetLastError();
    // WSAEWOULDBLOCK means the connect is under way; any other error is final and skips the wait.
    if (error == WSAEWOULDBLOCK) {
      // Winsock reports a refused connect through the exception set, a completed one through the
      // write set.
      int ready = SelectOne(socket, false, true, true, timeoutMs);
      if (ready == SOCKET_ERROR) {
        error = ::WSAGetLastError();
      } else if (ready == 0) {
        error = socket_error::TimedOut;
      } else {
        // Being ready only says that the attempt has ended. SO_ERROR holds how: 0 for connected,
        // otherwise the reason.
        int pending = 0;
        int length = sizeof(pending);
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &length) != 0)
          error = ::WSAGetLastError();
        else
          error = pending;
      }
    }
  }
  // A connection whose blocking mode cannot be restored counts as failed, because callers expect a
  // blocking socket after 0. The last error is written after this, as the calls in between may
  // have changed it.
  if (error == 0 && !SetBlocking(socket, true)) error = ::WSAGetLastError();
  ::WSASetLastError(error);
  return error;
}

// Answers the bytes read, which may be fewer than count, 0 when the peer has closed its side, or
// -1 with the reason in the last error.
Integer Receive(TSocket socket, void* buffer, Integer count) {
  int result = ::recv(static_cast<SOCKET>(socket), static_cast<char*>(buffer), count, 0);
  return result == SOCKET_ERROR ? -1 : result;
}

Integer Send(TSocket socket, const void* buffer, Integer count) {
  int result = ::send(static_cast<SOCKET>(socket), static_cast<const char*>(buffer), count, 0);
  return result == SOCKET_ERROR ? -1 : result;
}

Integer WaitReadable(TSocket socket, Integer timeoutMs) {
  int ready = SelectOne(static_cast<SOCKET>(socket), true, false, false, timeoutMs);
  if (ready == SOCKET_ERROR) return -1;
  return ready > 0 ? 1 : 0;
}

Integer WaitWritable(TSocket socket, Integer timeoutMs) {
  int ready = SelectOne(static_cast<SOCKET>(socket), false, true, false, timeoutMs);
  if (ready == SOCKET_ERROR) return -1;
  return ready > 0 ? 1 : 0;
}

bool SetSocketBlocking(TSocket socket, bool blocking) { return SetBlocking(static_cast<SOCKET>(socket), blocking); }

bool SetReceiveTimeout(TSocket socket, LongWord milliseconds) {
  return SetTimeoutOption(static_cast<SOCKET>(socket), SO_RCVTIMEO, milliseconds);
}

bool SetSendTimeout(TSocket socket, LongWord milliseconds) {
  return SetTimeoutOption(static_cast<SOCKET>(socket), SO_SNDTIMEO, milliseconds);
}

// Each pass pairs one option with the variable it fills. If the second query fails, receiveMs has
// already been written.
bool GetSocketTimeouts(TSocket socket, LongWord& receiveMs, LongWord& sendMs) {
  for (auto [option, target] : {std::pair{SO_RCVTIMEO, &receiveMs}, std::pair{SO_SNDTIMEO, &sendMs}}) {
    DWORD value = 0;
    int size = sizeof(value);
    if (::getsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, option, reinterpret_cast<char*>(&value), &size) != 0)
      return false;
    *target = value;
  }
  return true;
}

// One call sets the switch and both times together, and Winsock takes the times in milliseconds,
// so no rounding is needed here.
bool SetKeepAlive(TSocket socket, bool on, LongWord idleMs, LongWord intervalMs) {
  tcp_keepalive values{};
  values.onoff = on ? 1 : 0;
  values.keepalivetime = idleMs;
  values.keepaliveinterval = intervalMs;
  DWORD returned = 0;
  return ::WSAIoctl(static_cast<SOCKET>(socket), SIO_KEEPALIVE_VALS, &values, sizeof(values), nullptr, 0, &returned,
                    nullptr, nullptr) == 0;
}

TSocketHandle Accept(TSocket listener) {
  SOCKET socket = ::accept(static_cast<SOCKET>(listener), nullptr, nullptr);
  return TSocketHandle(socket == INVALID_SOCKET ? InvalidSocket : static_cast<TSocket>(socket));
}

namespace {
Integer LookupError(int result) { return result; }  // getaddrinfo answers Winsock numbers
}  // namespace

#else

// ---- BSD sockets -----------------------------------------------------------------------------

namespace {

// One value per thread, as with WSAGetLastError, so a failure in one thread does not replace the
// error another is about to read. It holds a socket_error number, not an errno.
thread_local Integer lastSocketError = 0;

using Clock = std::chrono::steady_clock;

// The part of `timeoutMs` left after `start`; NoSocketTimeout stays unlimited.
Integer RemainingMs(Clock::time_point start, Integer timeoutMs) {
  // With a limit of 500, 120 ms spent leave 380, and 620 ms spent leave 0. The floor at 0 matters:
  // a negative remainder would make poll wait without end.
  if (timeoutMs < 0) return NoSocketTimeout;
  auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return static_cast<Integer>(std::max<long long>(0, timeoutMs - spent));
}

// Records errno as the last socket error; answers -1 for the caller to pass on.
int Failed() {
  // errno has to be read before another library call can change it, so call this directly after
  // the call that failed.
  lastSocketError = SocketErrorFromErrno(errno);
  return -1;
}

// A missing socket becomes descriptor -1, which system calls such as recv or fcntl refuse with
// EBADF; that maps to NotSocket. poll is the exception, see WaitForEvents.
int Native(TSocket socket) { return socket == InvalidSocket ? -1 : static_cast<int>(socket); }

// poll on one socket, resuming after signals with the time left. `timeoutMs` < 0: no limit.
int PollOne(TSocket socket, short events, Integer timeoutMs, short& revents) {
  // The start is taken once, outside the loop, so that repeated signals cannot stretch the wait
  // beyond the limit.
  auto start = Clock::now();
  pollfd entry{Native(socket), events, 0};
  for (;;) {
    int result = ::poll(&entry, 1, RemainingMs(start, timeoutMs));
    if (result >= 0) {
      revents = entry.revents;
      return result;
    }
    if (errno != EINTR) return Failed();
  }
}

bool SetTimeoutOption(TSocket socket, int option, LongWord milliseconds) {
  timeval value{};
  // 2500 ms becomes 2 s and 500000 us; tv_usec must stay below one million. A value of 0 switches
  // the time-out off.
  value.tv_sec = static_cast<time_t>(milliseconds / 1000);
  value.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
  if (::setsockopt(Native(socket), SOL_SOCKET, option, &value, sizeof(value)) == 0) return true;
  Failed();
  return false;
}

bool SetIntOption(TSocket socket, int level, int option, int value) {
  if (::setsockopt(Native(socket), level, option, &value, sizeof(value)) == 0) return true;
  Failed();
  return false;
}

// A receive or send that failed. EAGAIN stands for two things here: the time-out of a blocking
// socket (WSAETIMEDOUT under Winsock) and a non-blocking socket that is not ready (WSAEWOULDBLOCK).
Integer TransferFailed(TSocket socket) {
  if (errno == EAGAIN || errno == EWOULDBLOCK) {
    // The socket's own mode tells the two cases apart: with O_NONBLOCK set it was merely not
    // ready, without it the time set by SetReceiveTimeout or SetSendTimeout has run out.
    const int flags = ::fcntl(Native(socket), F_GETFL);
    lastSocketError = flags >= 0 && (flags & O_NONBLOCK) ? socket_error::WouldBlock : socket_error::TimedOut;
    return -1;
  }
  return Failed();
}

}  // namespace

Integer GetSocketLastError() { return lastSocketError; }
void SetSocketLastError(Integer error) { lastSocketError = error; }

Integer SocketErrorFromErrno(int errnoValue) {
  namespace e = socket_error;
  if (errnoValue == 0) return 0;
  // Tested ahead of the switch because both names have the same value on Linux, and two equal case
  // labels do not compile.
  if (errnoValue == EAGAIN || errnoValue == EWOULDBLOCK) return e::WouldBlock;
  switch (errnoValue) {
    case EINTR: return e::Interrupted;
    case EBADF:
    case ENOTSOCK: return e::NotSocket;  // Winsock knows no bad descriptors, only non-sockets
    case EACCES:
    case EPERM: return e::AccessDenied;
    case EFAULT: return e::Fault;
    case EINVAL: return e::InvalidArgument;
    case EMFILE:
    case ENFILE: return e::TooManySockets;
    case EINPROGRESS: return e::WouldBlock;  // Winsock's answer to a pending non-blocking connect
    case EALREADY: return e::AlreadyInProgress;
    case EMSGSIZE: return e::MessageSize;
    case ENOPROTOOPT: return e::NoProtocolOption;
    case EOPNOTSUPP: return e::NotSupported;
    case EAFNOSUPPORT: return e::FamilyNotSupported;
    case EADDRINUSE: return e::AddressInUse;
    case EADDRNOTAVAIL: return e::AddressNotAvailable;
    case ENETDOWN: return e::NetworkDown;
    case ENETUNREACH: return e::NetworkUnreachable;
    case ENETRESET: return e::NetworkReset;
    case ECONNABORTED: return e::ConnectionAborted;
    case ECONNRESET:
    case EPIPE: return e::ConnectionReset;  // a send to a peer that has gone
    case ENOBUFS:
    case ENOMEM: return e::NoBuffers;
    case EISCONN: return e::IsConnected;
    case ENOTCONN: return e::NotConnected;
    case ESHUTDOWN: return e::Shutdown;
    case ETIMEDOUT: return e::TimedOut;
    case ECONNREFUSED: return e::ConnectionRefused;
    case ENAMETOOLONG: return e::NameTooLong;
    case EHOSTDOWN: return e::HostDown;
    case EHOSTUNREACH: return e::HostUnreachable;
    // An errno without an entry still has to come out as an error, never as 0, which callers take
    // for success.
    default: return e::InvalidArgument;
  }
}

Integer StartupSockets() { return 0; }

void TSocketHandle::Close() {
  if (socket_ == InvalidSocket) return;
  ::close(Native(std::exchange(socket_, InvalidSocket)));
}

// shutdown acts on the connection itself and not just on this descriptor, so under Linux a thread
// blocked in recv on it wakes up. It needs the descriptor still open and therefore comes before
// Close.
void TSocketHandle::ShutdownAndClose() {
  if (socket_ == InvalidSocket) return;
  ::shutdown(Native(socket_), SHUT_RDWR);
  Close();
}

TSocketHandle CreateTcpSocket() {
  // SOCK_CLOEXEC keeps the socket from being inherited by programs this process starts; an
  // inherited copy would hold the connection open after Close.
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) {
    Failed();
    return {};
  }
  return TSocketHandle(static_cast<TSocket>(socket));
}

// Same course as under Winsock: non-blocking connect, a wait of at most timeoutMs, then SO_ERROR.
// The flags read at the start are what a successful connect puts back, so a socket that was
// non-blocking before stays so.
Integer ConnectIPv4(TSocket handle, TIPv4Address address, Word port, Integer timeoutMs) {
  int socket = Native(handle);
  sockaddr_in record = MakeAddress(address, port);
  int flags = ::fcntl(socket, F_GETFL);
  if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) {
    Failed();
    return lastSocketError;
  }
  Integer error = 0;
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&record), sizeof(record)) != 0) {
    // An interrupted connect carries on in the background just like one that answers EINPROGRESS.
    // Both are waited for, since a second connect call would only report that one is already
    // running.
    if (errno != EINPROGRESS && errno != EINTR) {
      error = SocketErrorFromErrno(errno);
    } else {
      short revents = 0;
      int ready = PollOne(handle, POLLOUT, timeoutMs, revents);
      if (ready < 0) {
        error = lastSocketError;
      } else if (ready == 0) {
        error = socket_error::TimedOut;
      } else {
        int pending = 0;
        socklen_t length = sizeof(pending);
        // A failing getsockopt puts its own errno in the place of the connect's result, so both go
        // through the same translation; 0 stays 0.
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) pending = errno;
        error = SocketErrorFromErrno(pending);
      }
    }
  }
  if (error == 0 && ::fcntl(socket, F_SETFL, flags) < 0) error = SocketErrorFromErrno(errno);
  lastSocketError = error;
  return error;
}

Integer Receive(TSocket socket, void* buffer, Integer count) {
  if (socket == InvalidSocket) {
    lastSocketError = socket_error::NotSocket;
    return -1;
  }
  for (;;) {
    // A negative count is taken as 0. Cast directly, -1 would become the largest size_t and recv
    // could write far past the buffer.
    ssize_t result = ::recv(Native(socket), buffer, static_cast<std::size_t>(std::max(count, 0)), 0);
    if (result >= 0) return static_cast<Integer>(result);
    // EINTR means nothing was received, so the call is repeated. A time-out set on the socket
    // starts afresh with each repeat.
    if (errno != EINTR) return TransferFailed(socket);
  }
}

Integer Send(TSocket socket, const void* buffer, Integer count) {
  if (socket == InvalidSocket) {
    lastSocketError = socket_error::NotSocket;
    return -1;
  }
  for (;;) {
    // MSG_NOSIGNAL turns a send to a closed connection into EPIPE, reported as ConnectionReset;
    // without it SIGPIPE would by default end the process. The result may be smaller than count,
    // and sending the rest is up to the caller.
    ssize_t result = ::send(Native(socket), buffer, static_cast<std::size_t>(std::max(count, 0)), MSG_NOSIGNAL);
    if (result >= 0) return static_cast<Integer>(result);
    if (errno != EINTR) return TransferFailed(socket);
  }
}

namespace {
// 1 when `socket` is ready for `events` within `timeoutMs`, 0 when the time ran out, -1 on failure.
// A closed or failed connection counts as ready, as under select: the transfer tells what happened.
Integer WaitForEvents(TSocket socket, short events, Integer timeoutMs) {
  // poll skips a negative descriptor and would simply wait out the time, or forever without a
  // limit, so a missing socket is refused before it gets there.
  if (socket == InvalidSocket) {
    lastSocketError = socket_error::NotSocket;
    return -1;
  }
  short revents = 0;
  int ready = PollOne(socket, events, timeoutMs, revents);
  if (ready < 0) return -1;
  // poll does not fail for a descriptor that is not open but counts it as ready with POLLNVAL.
  // Passing that on as 1 would announce a transfer that cannot work.
  if (ready > 0 && (revents & POLLNVAL)) {
    lastSocketError = socket_error::NotSocket;
    return -1;
  }
  return ready > 0 ? 1 : 0;
}
}  // namespace

Integer WaitReadable(TSocket socket, Integer timeoutMs) { return WaitForEvents(socket, POLLIN, timeoutMs); }

Integer WaitWritable(TSocket socket, Integer timeoutMs) { return WaitForEvents(socket, POLLOUT, timeoutMs); }

bool SetSocketBlocking(TSocket socket, bool blocking) {
  // The current flags are read first so that only O_NONBLOCK changes and the others survive.
  const int flags = ::fcntl(Native(socket), F_GETFL);
  if (flags < 0 || ::fcntl(Native(socket), F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) < 0) {
    Failed();
    return false;
  }
  return true;
}

bool SetReceiveTimeout(TSocket socket, LongWord milliseconds) {
  return SetTimeoutOption(socket, SO_RCVTIMEO, milliseconds);
}

bool SetSendTimeout(TSocket socket, LongWord milliseconds) { return SetTimeoutOption(socket, SO_SNDTIMEO, milliseconds); }

bool GetSocketTimeouts(TSocket socket, LongWord& receiveMs, LongWord& sendMs) {
  for (auto [option, target] : {std::pair{SO_RCVTIMEO, &receiveMs}, std::pair{SO_SNDTIMEO, &sendMs}}) {
    // The system answers in seconds and microseconds: 2 s and 500000 us come back as 2500.
    timeval value{};
    socklen_t size = sizeof(value);
    if (::getsockopt(Native(socket), SOL_SOCKET, option, &value, &size) != 0) {
      Failed();
      return false;
    }
    *target = static_cast<LongWord>(value.tv_sec * 1000 + value.tv_usec / 1000);
  }
  return true;
}

bool SetKeepAlive(TSocket socket, bool on, LongWord idleMs, LongWord intervalMs) {
  if (!SetIntOption(socket, SOL_SOCKET, SO_KEEPALIVE, on ? 1 : 0)) return false;
  // The two times matter only while keep-alive is on, so switching it off leaves them as they
  // were.
  if (!on) return true;
  // Linux counts these in whole seconds.
  int idle = static_cast<int>(std::max<LongWord>(1, idleMs / 1000));
  // Whole-number division drops the fraction: 1500 ms becomes 1 s, and 400 ms would become 0,
  // which Linux refuses, so 1 is the least.
  int interval = static_cast<int>(std::max<LongWord>(1, intervalMs / 1000));
  return SetIntOption(socket, IPPROTO_TCP, TCP_KEEPIDLE, idle) &&
         SetIntOption(socket, IPPROTO_TCP, TCP_KEEPINTVL, interval);
}

TSocketHandle Accept(TSocket listener) {
  for (;;) {
    // accept4 sets close-on-exec in the same step; setting it afterwards would leave a moment in
    // which another thread could start a program that inherits the socket.
    int socket = ::accept4(Native(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (socket >= 0) return TSocketHandle(static_cast<TSocket>(socket));
    if (errno != EINTR) {
      Failed();
      return {};
    }
  }
}

namespace {

// getaddrinfo has its own error numbers, separate from errno. Only EAI_SYSTEM points to errno,
// which must not have been changed since the lookup.
Integer LookupError(int result) {
  namespace e = socket_error;
  switch (result) {
    case 0: return 0;
    case EAI_NONAME: return e::HostNotFound;
#ifdef EAI_NODATA
    case EAI_NODATA: return e::NoData;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return e::NoData;
#endif
    case EAI_AGAIN: return e::TryAgain;
    case EAI_MEMORY: return e::NoBuffers;
    case EAI_SYSTEM: return SocketErrorFromErrno(errno);
    default: return e::NoRecovery;
  }
}

}  // namespace

#endif

// ---- Common to both --------------------------------------------------------------------------

TIPv4Address TIPv4Address::Loopback() { return TIPv4Address{htonl(INADDR_LOOPBACK)}; }
TIPv4Address TIPv4Address::Any() { return TIPv4Address{htonl(INADDR_ANY)}; }

AnsiString TIPv4Address::ToString() const {
  in_addr value{};
  value.s_addr = NetworkOrder;
  char text[INET_ADDRSTRLEN] = {};
  if (!::inet_ntop(AF_INET, &value, text, sizeof(text))) return {};
  return text;
}

bool ParseIPv4(const AnsiString& text, TIPv4Address& address) {
  if (ContainsNul(text)) return false;
  in_addr value{};
  if (::inet_pton(AF_INET, text.c_str(), &value) != 1) return false;
  address.NetworkOrder = value.s_addr;
  return true;
}

// Blocks for as long as the system's resolver takes. Answers 0 or the error, which becomes the
// last error as well; address changes only on success.
Integer ResolveIPv4(const AnsiString& host, TIPv4Address& address) {
  if (ContainsNul(host)) {
    SetSocketLastError(socket_error::HostNotFound);
    return socket_error::HostNotFound;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* answer = nullptr;
  int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &answer);
  // Owns the list from here on, so it is freed on every way out. The null test covers a failed
  // lookup, which leaves no list.
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(answer, [](addrinfo* list) {
    if (list) ::freeaddrinfo(list);
  });
  Integer error = LookupError(result);
  if (error == 0) {
    const addrinfo* entry = answer;
    while (entry && (entry->ai_family != AF_INET || !entry->ai_addr)) entry = entry->ai_next;
    if (!entry) {
      error = socket_error::NoData;
    } else {
      sockaddr_in record{};
      // Copied rather than cast, which avoids reading through a pointer of another type, and
      // limited to the shorter of the two lengths.
      std::memcpy(&record, entry->ai_addr, std::min<std::size_t>(sizeof(record), entry->ai_addrlen));
      address.NetworkOrder = record.sin_addr.s_addr;
    }
  }
  SetSocketLastError(error);
  return error;
}

// getaddrinfo cannot be cancelled, so a worker thread runs it and the caller stops waiting when
// the time is up. The worker then finishes on its own and its result is dropped.
Integer ResolveIPv4(const AnsiString& host, TIPv4Address& address, Integer timeoutMs) {
  if (timeoutMs < 0) return ResolveIPv4(host, address);

  // Shared by the caller and the worker; whichever lets go last frees it.
  struct Lookup {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    Integer error = 0;
    TIPv4Address address;
  };
  auto lookup = std::make_shared<Lookup>();
  try {
    // The worker gets its own copy of the host name and a share in lookup, because it may outlive
    // this call. It must not touch the caller's address, which may be gone by then.
    std::thread([lookup, name = AnsiString(host)] {
      TIPv4Address found;
      Integer error = ResolveIPv4(name, found);
      std::lock_guard<std::mutex> guard(lookup->lock);
      lookup->error = error;
      lookup->address = found;
      lookup->finished = true;
      lookup->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // No thread could be started, so nothing was looked up.
    SetSocketLastError(socket_error::NoBuffers);
    return socket_error::NoBuffers;
  }

  std::unique_lock<std::mutex> guard(lookup->lock);
  Integer error = socket_error::TimedOut;
  // The condition is tested before the first wait and after each wake-up, so a worker that
  // finished early is not missed and a stray wake-up does not count as an answer.
  if (lookup->done.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return lookup->finished; })) {
    error = lookup->error;
    if (error == 0) address = lookup->address;
  }
  // The worker's own last error belongs to its thread, so the result has to be set again in this
  // one.
  SetSocketLastError(error);
  return error;
}

TSocketHandle& TSocketHandle::operator=(TSocketHandle&& other) noexcept {
  // Assigning a handle to itself would otherwise close the very socket it is meant to keep.
  if (this != &other) {
    Close();
    socket_ = std::exchange(other.socket_, InvalidSocket);
  }
  return *this;
}

bool SetNoDelay(TSocket socket, bool on) {
  int value = on ? 1 : 0;
#ifdef _WIN32
  return ::setsockopt(static_cast<SOCKET>(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&value),
                      sizeof(value)) == 0;
#else
  return SetIntOption(socket, IPPROTO_TCP, TCP_NODELAY, value);
#endif
}

// Answers an empty handle on failure, with the reason in the last error. With port 0 the system
// picks a free port, which LocalPort then tells.
TSocketHandle ListenIPv4(TIPv4Address address, Word port, Integer backlog) {
  TSocketHandle socket = CreateTcpSocket();
  if (!socket) return {};
  sockaddr_in record = MakeAddress(address, port);
#ifdef _WIN32
  SOCKET native = static_cast<SOCKET>(socket.Get());
  if (::bind(native, reinterpret_cast<const sockaddr*>(&record), sizeof(record)) != 0 ||
      ::listen(native, backlog) != 0) {
    // Saved before closing, since closesocket may replace the last error, and put back afterwards.
    int error = ::WSAGetLastError();
    socket.Close();
    ::WSASetLastError(error);
    return {};
  }
#else
  int native = Native(socket.Get());
  if (::bind(native, reinterpret_cast<const sockaddr*>(&record), sizeof(record)) != 0 ||
      ::listen(native, backlog) != 0) {
    Failed();
    return {};
  }
#endif
  return socket;
}

// Answers 0 on failure, and also for a socket that has no port yet. The port arrives in network
// order: the bytes 00 50 are port 80.
Word LocalPort(TSocket socket) {
  sockaddr_in record{};
#ifdef _WIN32
  int length = sizeof(record);
  if (::getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&record), &length) != 0) return 0;
#else
  socklen_t length = sizeof(record);
  if (::getsockname(Native(socket), reinterpret_cast<sockaddr*>(&record), &length) != 0) {
    Failed();
    return 0;
  }
#endif
  return ntohs(record.sin_port);
}

#ifdef _WIN32
// Winsock raises no signal on a broken connection, so there is nothing to block here.
TSignalFreeWrites::TSignalFreeWrites() = default;
TSignalFreeWrites::~TSignalFreeWrites() = default;
#else
static_assert(sizeof(sigset_t) <= 128, "the saved mask must hold a sigset_t");

// Holds SIGPIPE back for the calling thread while the object lives, so that writes without
// MSG_NOSIGNAL end in EPIPE. The mask belongs to the thread, so the object must be destroyed on
// the thread that made it.
TSignalFreeWrites::TSignalFreeWrites() {
  sigset_t pipe, pending, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigpending(&pending);
  // Looked up before blocking, so the destructor can tell an older waiting signal from one raised
  // by the guarded writes.
  wasPending_ = sigismember(&pending, SIGPIPE) == 1;
  blocked_ = pthread_sigmask(SIG_BLOCK, &pipe, &old) == 0;
  if (blocked_) std::memcpy(savedMask_, &old, sizeof old);
}

TSignalFreeWrites::~TSignalFreeWrites() {
  // If blocking failed, no mask was saved and there is none to restore.
  if (!blocked_) return;
  sigset_t pipe, pending, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  // A signal raised while blocked is taken off the thread before the old mask returns, unless one
  // was already waiting before: that one belongs to someone else.
  if (!wasPending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
    // With a zero time-out sigtimedwait takes the waiting signal or returns at once, and only an
    // interruption repeats it. Had the signal been left there, restoring the mask would deliver
    // it.
    timespec zero{};
    while (sigtimedwait(&pipe, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  std::memcpy(&old, savedMask_, sizeof old);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}
#endif

}  // namespace tervane
