/*
 * Runs the IPv4 socket wrapper against the loopback interface, so no outside network is needed.
 * Each test first calls StartupSockets, then covers address parsing, name lookup, a full
 * connection or the error numbers. The connection tests play client and server in one thread:
 * listen, connect, wait for the listener to become readable, accept. Failing calls return a code
 * or -1, and the reason is read from GetSocketLastError in Windows numbering on every platform.
 */
#include "platform/system/Sockets.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tervane {
namespace {

TEST(Sockets, DottedAddressesOnly) {
  ASSERT_EQ(StartupSockets(), 0);
  struct Case {
    AnsiString text;
    bool valid;
  };
  // Four decimal parts from 0 to 255 are required. Short forms such as 127.1, which looser parsers
  // accept, a leading blank and text with a NUL inside are all refused.
  for (const Case& c : {Case{"127.0.0.1", true}, Case{"0.0.0.0", true}, Case{"255.255.255.255", true},
                        Case{"256.0.0.1", false}, Case{"127.1", false}, Case{"localhost", false}, Case{"", false},
                        Case{AnsiString("127.0.0.1\0.5", 11), false}, Case{" 127.0.0.1", false}}) {
    SCOPED_TRACE(c.text);
    TIPv4Address address;
    EXPECT_EQ(ParseIPv4(c.text, address), c.valid);
    if (c.valid) {
      EXPECT_EQ(address.ToString(), c.text);
    }
  }
  TIPv4Address loopback;
  ASSERT_TRUE(ParseIPv4("127.0.0.1", loopback));
  EXPECT_EQ(loopback, TIPv4Address::Loopback());
}

TEST(Sockets, LookupWithAndWithoutATimeLimit) {
  ASSERT_EQ(StartupSockets(), 0);
  for (Integer timeout : {NoSocketTimeout, 10000}) {
    SCOPED_TRACE(timeout);
    TIPv4Address address;
    EXPECT_EQ(ResolveIPv4("localhost", address, timeout), 0);
    EXPECT_EQ(address, TIPv4Address::Loopback());
    // A name with a NUL in it never reaches the resolver with its tail cut off.
    EXPECT_EQ(ResolveIPv4(AnsiString("localhost\0.example", 18), address, timeout), socket_error::HostNotFound);
    // The returned code is also left as the last error, so a caller can use either.
    EXPECT_EQ(GetSocketLastError(), socket_error::HostNotFound);
  }
}

TEST(Sockets, ListenerAcceptsAConnectionAndBytesFlowBothWays) {
  ASSERT_EQ(StartupSockets(), 0);
  // Port 0 lets the system pick a free port, which LocalPort then reads back; a fixed number could
  // already be in use.
  TSocketHandle listener = ListenIPv4(TIPv4Address::Loopback(), 0, 4);
  ASSERT_TRUE(listener);
  Word port = LocalPort(listener.Get());
  ASSERT_NE(port, 0);

  TSocketHandle client = CreateTcpSocket();
  // The system completes the connection from the listen queue before Accept is called, which is
  // why one thread can do both sides.
  ASSERT_EQ(ConnectIPv4(client.Get(), TIPv4Address::Loopback(), port, 5000), 0);
  EXPECT_EQ(WaitReadable(listener.Get(), 5000), 1);
  TSocketHandle server = Accept(listener.Get());
  ASSERT_TRUE(server);
  EXPECT_TRUE(SetNoDelay(client.Get(), true));
  EXPECT_TRUE(SetKeepAlive(client.Get(), true, 15000, 1000));
  EXPECT_TRUE(SetReceiveTimeout(server.Get(), 5000));
  EXPECT_TRUE(SetSendTimeout(server.Get(), 0));
  // Starting from 1 proves that the 0 expected for sending was written by the call.
  LongWord receiveMs = 1, sendMs = 1;
  EXPECT_TRUE(GetSocketTimeouts(server.Get(), receiveMs, sendMs));
  EXPECT_EQ(receiveMs, 5000u);
  EXPECT_EQ(sendMs, 0u);

  // A wait of 0 only polls. Nothing has been sent yet, so the answer is 0 for not ready, as
  // opposed to 1 for ready and -1 for failure.
  EXPECT_EQ(WaitReadable(server.Get(), 0), 0);
  EXPECT_EQ(Send(client.Get(), "ping", 4), 4);
  char buffer[8] = {};
  EXPECT_EQ(WaitReadable(server.Get(), 5000), 1);
  // Receive returns what has arrived, 4 bytes, and does not wait to fill all 8.
  EXPECT_EQ(Receive(server.Get(), buffer, sizeof(buffer)), 4);
  EXPECT_EQ(AnsiString(buffer, 4), "ping");

  // An orderly close reads as 0 bytes.
  client.ShutdownAndClose();
  EXPECT_FALSE(client);
  EXPECT_EQ(Receive(server.Get(), buffer, sizeof(buffer)), 0);

  TSocketHandle moved = std::move(server);
  EXPECT_FALSE(server);
  EXPECT_TRUE(moved);
}

// A caller that waits for readiness itself must tell a socket that is not ready from one whose
// time-out ended a call: after the latter it may not use the socket again.
TEST(Sockets, AReceiveThatWouldWaitAndOneThatTimedOutFailDifferently) {
  ASSERT_EQ(StartupSockets(), 0);
  TSocketHandle listener = ListenIPv4(TIPv4Address::Loopback(), 0, 4);
  ASSERT_TRUE(listener);
  TSocketHandle client = CreateTcpSocket();
  ASSERT_EQ(ConnectIPv4(client.Get(), TIPv4Address::Loopback(), LocalPort(listener.Get()), 5000), 0);
  ASSERT_EQ(WaitReadable(listener.Get(), 5000), 1);
  TSocketHandle server = Accept(listener.Get());
  ASSERT_TRUE(server);
  // The server side never sends, so both receives find no data: the non-blocking one fails at
  // once, the blocking one after its 50 ms.
  const struct {
    const char* name;
    bool blocking;
    LongWord timeoutMs;
    Integer error;
  } cases[] = {{"non-blocking", false, 0, socket_error::WouldBlock}, {"time-out", true, 50, socket_error::TimedOut}};
  // Both cases share one socket, so each sets mode and limit anew, and the time-out comes last
  // because the socket may not be used after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetSocketBlocking(client.Get(), c.blocking));
    ASSERT_TRUE(SetReceiveTimeout(client.Get(), c.timeoutMs));
    char buffer[4];
    EXPECT_EQ(Receive(client.Get(), buffer, sizeof buffer), -1);
    EXPECT_EQ(GetSocketLastError(), c.error);
  }
}

TEST(Sockets, FailuresReportWindowsNumbers) {
  ASSERT_EQ(StartupSockets(), 0);
  char buffer[4];
  EXPECT_EQ(Receive(InvalidSocket, buffer, 4), -1);
  // Read directly after the failing call, since a later socket call may replace the last error.
  EXPECT_EQ(GetSocketLastError(), socket_error::NotSocket);
  EXPECT_EQ(Send(InvalidSocket, buffer, 4), -1);
  EXPECT_EQ(GetSocketLastError(), socket_error::NotSocket);
  EXPECT_EQ(WaitReadable(InvalidSocket, 0), -1);
  EXPECT_EQ(GetSocketLastError(), socket_error::NotSocket);

#ifndef _WIN32
  struct Case {
    int errnoValue;
    Integer expected;
  };
  // Several system codes fold into one number: EINPROGRESS and EAGAIN both become 10035,
  // ECONNRESET and EPIPE both 10054. Zero stays zero, so no error is never turned into one.
  for (Case c : {Case{ECONNREFUSED, 10061}, Case{ETIMEDOUT, 10060}, Case{EINPROGRESS, 10035}, Case{EAGAIN, 10035},
                 Case{ECONNRESET, 10054}, Case{EPIPE, 10054}, Case{ECONNABORTED, 10053},
                 Case{EHOSTUNREACH, 10065}, Case{ENETUNREACH, 10051}, Case{EADDRINUSE, 10048}, Case{EBADF, 10038},
                 Case{0, 0}}) {
    SCOPED_TRACE(c.errnoValue);
    EXPECT_EQ(SocketErrorFromErrno(c.errnoValue), c.expected);
  }
#endif
}

}  // namespace
}  // namespace tervane
