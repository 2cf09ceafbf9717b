#include "data/access/transport/TcpTransport.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/core/ScopeExit.h"
#include "platform/text/Format.h"
#include "platform/values/Clock.h"

namespace tervane {

namespace {

constexpr const char* kModule = "CRVioTcp";

// Seconds as milliseconds for the socket calls, without overflow; negative means none.
Integer SecondsToMs(Integer seconds) {
  Int64 ms = static_cast<Int64>(std::max(seconds, 0)) * 1000;
  return static_cast<Integer>(std::min<Int64>(ms, std::numeric_limits<Integer>::max()));
}

// "Socket error on <what>. WSAGetLastError return 10061($274D)".
AnsiString SocketErrorText(const char* what, Integer error) {
  return Format("Socket error on %s. WSAGetLastError return %d($%X)", {what, error, error});
}

[[noreturn]] void RaiseSocketError(Integer code) {
  throw SocketException(Format("Socket error %d", {GetSocketLastError()}), code);
}

}  // namespace

void StartupSocket() {
  Integer error = StartupSockets();
  if (error != 0) throw SocketException(Format("WSAStartup failed. Error code %d", {error}), error);
}

TCRVioTcp::TCRVioTcp(AnsiString host, Integer port) : host_(std::move(host)), port_(port) {}

TCRVioTcp::~TCRVioTcp() = default;

void TCRVioTcp::SetHost(const AnsiString& host) {
  if (GetConnected()) throw SocketException("Cannot change Host for open socket.", socket_exception::SocketOpen);
  host_ = host;
}

void TCRVioTcp::SetPort(Integer port) {
  if (GetConnected()) throw SocketException("Cannot change Port for open socket.", socket_exception::SocketOpen);
  port_ = port;
}

void TCRVioTcp::SetReceiveTimeout(Integer seconds) { receiveTimeoutMs_ = SecondsToMs(seconds); }

void TCRVioTcp::SetReceiveTimeoutMs(Integer ms) { receiveTimeoutMs_ = std::max(ms, 0); }

void TCRVioTcp::SetSendTimeout(Integer seconds) { sendTimeoutMs_ = SecondsToMs(seconds); }

void TCRVioTcp::SetSendTimeoutMs(Integer ms) { sendTimeoutMs_ = std::max(ms, 0); }

Integer TCRVioTcp::SendTimeLeftMs() const {
  if (writeDeadline_ == 0) return sendTimeoutMs_;
  const UInt64 now = GetTickCount64();
  if (now >= writeDeadline_) return NoTimeLeft;
  return static_cast<Integer>(std::min<UInt64>(writeDeadline_ - now, std::numeric_limits<Integer>::max()));
}

void TCRVioTcp::SetTimedOut(const char* what) {
  SetSocketLastError(socket_error::TimedOut);
  SetLastError(SocketErrorText(what, socket_error::TimedOut), true);
}

// The socket does not block and carries no time-out of its own: a receive or send is made once the
// socket is ready, within the time left, so that no system time-out ever ends one. Windows leaves a
// socket whose blocking call timed out in an undefined state (the call may have been cancelled as it
// completed, a send may have queued part of its bytes without saying how many), so the stream could
// not go on after one. A non-blocking send takes what fits and says how much, so one of more than
// the peer can take never waits past the time and never sends a byte twice.
template <class Transfer>
Integer TCRVioTcp::Within(TDirection direction, Integer limitMs, Transfer transfer) {
  const UInt64 deadline = limitMs > 0 ? GetTickCount64() + static_cast<UInt64>(limitMs) : 0;
  for (;;) {
    const Integer result = transfer();
    if (result >= 0 || GetSocketLastError() != socket_error::WouldBlock) return result;
    Integer left = NoSocketTimeout;
    if (deadline != 0) {
      const UInt64 now = GetTickCount64();
      if (now >= deadline) {
        SetSocketLastError(socket_error::TimedOut);
        return -1;
      }
      left = static_cast<Integer>(deadline - now);
    }
    // A wait that ends early (by a scheduler tick) only leads to another look: the deadline decides.
    const Integer ready = direction == TDirection::Receive ? WaitReadable(socket_.Get(), left)
                                                           : WaitWritable(socket_.Get(), left);
    if (ready < 0) return -1;
  }
}

void TCRVioTcp::SetTimeout(Integer seconds) {
  SetReceiveTimeout(seconds);
  // A peer that does not read must not hold a write longer than one that does not answer holds
  // a read.
  SetSendTimeout(seconds);
  SetConnectionTimeout(seconds);
}

void TCRVioTcp::SetConnectionTimeout(Integer seconds) { connectionTimeoutMs_ = SecondsToMs(seconds); }

void TCRVioTcp::Connect() {
  Assert(!GetConnected(), kModule, __LINE__);
  TCRVio::Connect();
  StartupSocket();
  if (host_.empty()) host_ = "localhost";

  socket_ = CreateTcpSocket();
  if (!socket_) RaiseSocketError(socket_exception::NoConnection);

  try {
    Integer code = ConnectSocket(connectionTimeoutMs_ > 0 ? connectionTimeoutMs_ : NoSocketTimeout);
    if (code != 0) RaiseSocketError(code);
    // Small protocol messages go out at once; keep-alive notices a dead server while idle. Both
    // are best effort.
    SetNoDelay(socket_.Get(), true);
    SetKeepAlive(socket_.Get(), true, KeepAliveIdleMs, KeepAliveIntervalMs);
    // Every receive and send waits for readiness within its own time (see Within).
    if (!SetSocketBlocking(socket_.Get(), false)) RaiseLastOSError(static_cast<LongWord>(GetSocketLastError()));
  } catch (...) {
    socket_.Close();
    throw;
  }
}

Integer TCRVioTcp::ConnectSocket(Integer timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto remainingMs = [&]() -> Integer {
    if (timeoutMs < 0) return NoSocketTimeout;
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return static_cast<Integer>(std::max<long long>(0, timeoutMs - spent));
  };
  // A time-out of ours, as opposed to one the system reported before our deadline. A wait of the
  // system may end up to a scheduler tick (about 16 ms under Windows) before the time it was given:
  // that is still our time-out, not a failed connect.
  constexpr Integer kEarlyWakeMs = 32;
  auto timedOut = [&](Integer error) {
    if (error != socket_error::TimedOut || timeoutMs < 0 || remainingMs() > kEarlyWakeMs) return false;
    SetLastError("Connection timed out");
    SetSocketLastError(socket_error::TimedOut);
    return true;
  };

  TIPv4Address address;
  if (!ParseIPv4(host_, address)) {
    Integer error = ResolveIPv4(host_, address, timeoutMs);
    if (error != 0) {
      if (!timedOut(error)) SetLastError(SocketErrorText("connect", error));
      return socket_exception::NoConnection;
    }
  }

  // A port that does not fit 16 bits would silently connect elsewhere.
  if (port_ < 0 || port_ > 0xFFFF) {
    SetSocketLastError(socket_error::AddressNotAvailable);
    SetLastError(SocketErrorText("connect", socket_error::AddressNotAvailable));
    return socket_exception::ConnectFailed;
  }

  Integer error = ConnectIPv4(socket_.Get(), address, static_cast<Word>(port_), remainingMs());
  if (error == 0 || error == socket_error::WouldBlock) return 0;
  if (timedOut(error)) return socket_exception::NoConnection;
  SetLastError(SocketErrorText("connect", error));
  return socket_exception::ConnectFailed;
}

void TCRVioTcp::Close() { socket_.ShutdownAndClose(); }

Integer TCRVioTcp::ReadNoWait(void* buffer, Integer offset, Integer count) {
  ClearLastError();
  const Integer received = Within(TDirection::Receive, receiveTimeoutMs_, [&] {
    return Receive(socket_.Get(), static_cast<Byte*>(buffer) + offset, count);
  });
  if (received >= 0) return received;
  const Integer error = GetSocketLastError();
  SetLastError(SocketErrorText("read", error), error == socket_error::TimedOut);
  return 0;
}

Integer TCRVioTcp::WriteNoWait(const void* buffer, Integer offset, Integer count) {
  ClearLastError();
  const Integer left = SendTimeLeftMs();
  if (left == NoTimeLeft) {
    SetTimedOut("write");
    return 0;
  }
  const Integer sent = Within(TDirection::Send, left, [&] {
    return Send(socket_.Get(), static_cast<const Byte*>(buffer) + offset, count);
  });
  if (sent >= 0) return sent;
  const Integer error = GetSocketLastError();
  SetLastError(SocketErrorText("write", error), error == socket_error::TimedOut);
  return 0;
}

Integer TCRVioTcp::Write(const void* buffer, Integer offset, Integer count) {
  if (!GetConnected()) return 0;
  // The sends of this write share its time-out (see SendTimeLeftMs).
  writeDeadline_ = sendTimeoutMs_ > 0 ? GetTickCount64() + static_cast<UInt64>(sendTimeoutMs_) : 0;
  const TScopeExit writeOver([this] { writeDeadline_ = 0; });
  return TCRVio::Write(buffer, offset, count);
}

bool TCRVioTcp::WaitForData(Integer timeout) {
  ClearLastError();
  Integer ready = WaitReadable(socket_.Get(), timeout < 0 ? NoSocketTimeout : SecondsToMs(timeout));
  if (ready < 0) {
    SetLastError(SocketErrorText("select", GetSocketLastError()));
    throw SocketException("", socket_exception::SelectFailed);
  }
  return ready == 1;
}

}  // namespace tervane
