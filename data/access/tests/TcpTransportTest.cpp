#include "data/access/transport/TcpTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "data/access/tests/TestPeer.h"
#include "platform/core/Exceptions.h"
#include "platform/values/Clock.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#include <tlhelp32.h>
#else
#include <filesystem>
#endif

namespace tervane {
namespace {

using testing::TTestPeer;
using Clock = std::chrono::steady_clock;

std::string ByteCycle(std::size_t length) {
  std::string text(length, '\0');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return text;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A port on 127.0.0.1 where nothing listens.
Word ClosedPort() {
  StartupSockets();
  TSocketHandle listener = ListenIPv4(TIPv4Address::Loopback(), 0, 1);
  return LocalPort(listener.Get());
}

int ThreadCount() {
#ifdef _WIN32
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  int count = 0;
  for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++count;
  ::CloseHandle(snapshot);
  return count;
#else
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
#endif
}

// Waits (a minute at most) for the process to be back to `expected` threads (an ending thread
// takes a moment to go).
int ThreadCountSettledAt(int expected) {
  int count = ThreadCount();
  for (int i = 0; i < 1200 && count > expected; ++i) {
    Sleep(50);
    count = ThreadCount();
  }
  return count;
}

// A listener that never accepts, whose queue is full: a further connect gets no answer.
class TFullListener {
 public:
  TFullListener() : listener_(ListenIPv4(TIPv4Address::Loopback(), 0, 1)), port_(LocalPort(listener_.Get())) {
    for (int i = 0; i < 64 && !full_; ++i) {
      TSocketHandle probe = CreateTcpSocket();
      if (ConnectIPv4(probe.Get(), TIPv4Address::Loopback(), port_, 500) == socket_error::TimedOut)
        full_ = true;
      else
        queued_.push_back(std::move(probe));
    }
  }
  bool Full() const { return full_; }
  Word Port() const { return port_; }

 private:
  TSocketHandle listener_;
  Word port_;
  std::vector<TSocketHandle> queued_;
  bool full_ = false;
};

class TcpTransport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartupSocket(); }
};

TEST_F(TcpTransport, StartsClosedWithTheDefaultTimeOuts) {
  TCRVioTcp vio("db.example", 5432);
  EXPECT_EQ(vio.Host(), "db.example");
  EXPECT_EQ(vio.Port(), 5432);
  EXPECT_EQ(vio.ConnectionTimeout(), 0);
  EXPECT_EQ(vio.SendTimeout(), 0);
  EXPECT_EQ(vio.ReceiveTimeout(), 30);
  EXPECT_EQ(vio.GetTimeout(), 30);
  EXPECT_FALSE(vio.GetConnected());
  EXPECT_EQ(vio.GetSocket(), InvalidSocket);

  // One value governs the connect wait, every receive and every write.
  vio.SetTimeout(15);
  EXPECT_EQ(vio.GetTimeout(), 15);
  EXPECT_EQ(vio.ReceiveTimeout(), 15);
  EXPECT_EQ(vio.SendTimeout(), 15);
  EXPECT_EQ(vio.ConnectionTimeout(), 15);
}

TEST_F(TcpTransport, MebibyteRoundTripWithReadsOfEverySize) {
  TTestPeer peer(TTestPeer::Echo);
  TCRVioTcp vio("127.0.0.1", peer.Port());
  vio.SetTimeout(10);
  vio.Connect();
  ASSERT_TRUE(vio.GetConnected());

  const std::string data = ByteCycle(1 << 20);
  std::string back(data.size(), '\0');
  const Integer sizes[] = {1, 7, 100, 2047, 2048, 5000, 16384, 65536};
  const Integer chunk = 65536;
  std::size_t next = 0;
  for (Integer start = 0; start < static_cast<Integer>(data.size()); start += chunk) {
    ASSERT_EQ(vio.Write(data.data(), start, chunk), chunk) << vio.LastError();
    for (Integer got = 0; got < chunk;) {
      Integer size = std::min(sizes[next++ % std::size(sizes)], chunk - got);
      ASSERT_EQ(vio.Read(back.data(), start + got, size), size) << vio.LastError();
      got += size;
    }
  }
  EXPECT_TRUE(back == data);
  vio.Close();
  EXPECT_FALSE(vio.GetConnected());
}

TEST_F(TcpTransport, ClosedTransportConnectsAgain) {
  TTestPeer peer(TTestPeer::Echo, 2);
  // An empty host means this machine, and stays "localhost".
  TCRVioTcp vio("", peer.Port());
  char buffer[3] = {};
  for (const char* word : {"one", "two"}) {
    vio.Connect();
    EXPECT_EQ(vio.Host(), "localhost");
    ASSERT_EQ(vio.Write(word, 0, 3), 3);
    ASSERT_EQ(vio.Read(buffer, 0, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), word);
    vio.Close();
  }
  EXPECT_NO_THROW(vio.Close());  // closing a closed transport is harmless
}

TEST_F(TcpTransport, HostAndPortAreFixedWhileConnected) {
  TTestPeer peer(TTestPeer::Silent);
  TCRVioTcp vio("127.0.0.1", peer.Port());
  vio.Connect();
  EXPECT_THROW(vio.Connect(), EAssertionFailed);
  try {
    vio.SetHost("other");
    FAIL();
  } catch (const SocketException& e) {
    EXPECT_EQ(e.ErrorCode(), 2007);
    EXPECT_EQ(e.Message(), "Cannot change Host for open socket.");
  }
  try {
    vio.SetPort(1);
    FAIL();
  } catch (const SocketException& e) {
    EXPECT_EQ(e.ErrorCode(), 2007);
    EXPECT_EQ(e.Message(), "Cannot change Port for open socket.");
  }
  EXPECT_EQ(vio.Host(), "127.0.0.1");
  vio.Close();
  vio.SetHost("other");
  vio.SetPort(1);
  EXPECT_EQ(vio.Host(), "other");
  EXPECT_EQ(vio.Port(), 1);
}

TEST_F(TcpTransport, RefusedConnectionGivesTheSocketErrorAndCanBeTriedAgain) {
  for (Integer timeout : {0, 5}) {
    SCOPED_TRACE(timeout);
    TCRVioTcp vio("127.0.0.1", ClosedPort());
    vio.SetConnectionTimeout(timeout);
    try {
      vio.Connect();
      FAIL() << "connected";
    } catch (const SocketException& e) {
      EXPECT_EQ(e.ErrorCode(), 2003);
      EXPECT_EQ(e.Message(), "Socket error 10061");
    }
    EXPECT_EQ(vio.LastError(), "Socket error on connect. WSAGetLastError return 10061($274D)");
    EXPECT_FALSE(vio.GetConnected());

    TTestPeer peer(TTestPeer::Echo);
    vio.SetPort(peer.Port());
    EXPECT_NO_THROW(vio.Connect());
    EXPECT_TRUE(vio.GetConnected());
    vio.Close();
  }
}

TEST_F(TcpTransport, PortOutsideSixteenBitsIsNotTruncated) {
  TCRVioTcp vio("127.0.0.1", 65536 + ClosedPort());
  try {
    vio.Connect();
    FAIL() << "connected";
  } catch (const SocketException& e) {
    EXPECT_EQ(e.ErrorCode(), 2003);
  }
  EXPECT_EQ(vio.LastError(), "Socket error on connect. WSAGetLastError return 10049($2741)");
}

TEST_F(TcpTransport, UnknownHostGivesTheLookupError) {
  for (Integer timeout : {0, 10}) {
    SCOPED_TRACE(timeout);
    TCRVioTcp vio("no-such-host.invalid", 5432);
    vio.SetConnectionTimeout(timeout);
    try {
      vio.Connect();
      FAIL() << "connected";
    } catch (const SocketException& e) {
      EXPECT_EQ(e.ErrorCode(), 2005);
      EXPECT_EQ(e.Message().rfind("Socket error 1100", 0), 0u) << e.Message();
    }
    // 11001 (no such host); without a name server the lookup may say 11002 (try again) instead.
    EXPECT_EQ(vio.LastError().rfind("Socket error on connect. WSAGetLastError return 1100", 0), 0u)
        << vio.LastError();
    EXPECT_FALSE(vio.GetConnected());
  }
}

TEST_F(TcpTransport, ConnectToAServerThatNeverAnswersTimesOutAndLeavesNoThread) {
  TFullListener listener;
  ASSERT_TRUE(listener.Full()) << "could not fill the listener's queue";
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    const int threadsBefore = ThreadCount();
    ASSERT_GT(threadsBefore, 0);
    TCRVioTcp vio(host, listener.Port());
    vio.SetTimeout(1);
    const auto start = Clock::now();
    try {
      vio.Connect();
      FAIL() << "connected";
    } catch (const SocketException& e) {
      EXPECT_EQ(e.ErrorCode(), 2005);
      EXPECT_EQ(e.Message(), "Socket error 10060");
    }
    EXPECT_LT(SecondsSince(start), 1 + 2.0);
    EXPECT_EQ(vio.LastError(), "Connection timed out");
    EXPECT_FALSE(vio.GetConnected());
    EXPECT_LE(ThreadCountSettledAt(threadsBefore), threadsBefore);
  }
}

TEST_F(TcpTransport, SilentServerMakesAReadWithAReceiveTimeOutReturnNothing) {
  TTestPeer peer(TTestPeer::Silent);
  TCRVioTcp vio("127.0.0.1", peer.Port());
  vio.SetTimeout(1);
  vio.Connect();
  char buffer[4096];
  for (Integer count : {10, 4096}) {
    SCOPED_TRACE(count);
    const auto start = Clock::now();
    EXPECT_EQ(vio.Read(buffer, 0, count), 0);
    EXPECT_LT(SecondsSince(start), 1 + 2.0);
    EXPECT_EQ(vio.LastError(), "Socket error on read. WSAGetLastError return 10060($274C)");
  }
}

// The socket has no time-out of its own, ever: one could end a receive or send half done, after
// which the socket may not be used again (Windows leaves its state undefined). The transport's
// time-outs govern all the same, a change on an open socket from the next read on.
TEST_F(TcpTransport, TimeOutsGovernReadsAndWritesWithoutReachingTheSocket) {
  TTestPeer peer(TTestPeer::Silent);
  TCRVioTcp vio("127.0.0.1", peer.Port());
  vio.SetTimeout(30);
  vio.Connect();
  auto expectNoSocketTimeOut = [&](const char* when) {
    SCOPED_TRACE(when);
    LongWord receiveMs = 1, sendMs = 1;
    ASSERT_TRUE(GetSocketTimeouts(vio.GetSocket(), receiveMs, sendMs));
    EXPECT_EQ(receiveMs, 0u);
    EXPECT_EQ(sendMs, 0u);
  };
  expectNoSocketTimeOut("connected");
  char buffer[16];
  for (Integer ms : {1000, 150, 1700}) {
    SCOPED_TRACE(ms);
    vio.SetReceiveTimeoutMs(ms);
    const auto start = Clock::now();
    EXPECT_EQ(vio.Read(buffer, 0, sizeof buffer), 0);
    EXPECT_LT(SecondsSince(start), ms / 1000.0 + 2.0);
    EXPECT_TRUE(vio.TimedOut());
    EXPECT_EQ(vio.LastError(), "Socket error on read. WSAGetLastError return 10060($274C)");
  }
  vio.SetSendTimeout(2);
  EXPECT_EQ(vio.Write("ping", 0, 4), 4);
  expectNoSocketTimeOut("after the reads and the write");
}

// A read that ran out of time leaves the stream whole: what the peer sends after it comes next,
// byte for byte, to a read under a time-out of its own.
TEST_F(TcpTransport, AReadThatTimedOutLeavesTheStreamWhole) {
  TTestPeer peer([](TSocketHandle& connection) {
    char go = 0;
    if (Receive(connection.Get(), &go, 1) != 1) return;
    const std::string data = ByteCycle(100000);
    for (Integer sent = 0, n = 0; sent < static_cast<Integer>(data.size()); sent += n)
      if ((n = Send(connection.Get(), data.data() + sent, static_cast<Integer>(data.size()) - sent)) <= 0) return;
    TTestPeer::Silent(connection);
  });
  TCRVioTcp vio("127.0.0.1", peer.Port());
  vio.SetTimeout(30);
  vio.Connect();
  std::string received(100000, '\0');
  vio.SetReceiveTimeoutMs(100);
  EXPECT_EQ(vio.ReadNoWait(received.data(), 0, 10), 0);
  EXPECT_TRUE(vio.TimedOut());
  ASSERT_EQ(vio.Write("g", 0, 1), 1);
  vio.SetReceiveTimeout(10);
  EXPECT_EQ(vio.Read(received.data(), 0, static_cast<Integer>(received.size())), 100000);
  EXPECT_EQ(vio.LastError(), "");
  EXPECT_TRUE(received == ByteCycle(100000));
}

// A socket that fails under the transport fails its read or write as a socket error does: answer
// 0 with the error in LastError, never an exception (the SQL monitor's sender thread writes
// through this and would die of one).
TEST_F(TcpTransport, ASocketThatFailsFailsTheReadOrWriteWithoutRaising) {
  TTestPeer peer(TTestPeer::Silent);
  TCRVioTcp vio("127.0.0.1", peer.Port());
  vio.SetTimeout(30);
  vio.Connect();
  // The socket goes under the transport: every call on it fails.
  const TSocket socket = vio.GetSocket();
  { TSocketHandle stolen(socket); }
  char buffer[16] = {};
  vio.SetReceiveTimeout(1);
  Integer received = -1;
  EXPECT_NO_THROW(received = vio.ReadNoWait(buffer, 0, sizeof buffer));
  EXPECT_EQ(received, 0);
  EXPECT_EQ(vio.LastError().rfind("Socket error on read. WSAGetLastError return ", 0), 0u) << vio.LastError();
  vio.SetSendTimeout(2);
  Integer sent = -1;
  EXPECT_NO_THROW(sent = vio.WriteNoWait(buffer, 0, sizeof buffer));
  EXPECT_EQ(sent, 0);
  EXPECT_NE(vio.LastError(), "");
  EXPECT_NO_THROW(sent = vio.Write(buffer, 0, sizeof buffer));
  EXPECT_EQ(sent, 0);
}

// A peer that takes nothing, a kilobyte every 300 ms, or 256 KB every 300 ms (so that send after
// send makes progress within a time-out of its own): a Write of more than the socket buffers hold
// ends within the transport's one time-out as a whole, as a time-out (TimedOut, the socket's
// time-out error), while the peer is still at it (it stops after a minute). Winsock's blocking
// send takes the whole buffer under one time-out; a Linux send answers what went so far, and the
// Write's deadline is what stops the next.
TEST_F(TcpTransport, AWriteToAPeerThatTakesNothingOrTricklesEndsWithinTheTimeOut) {
  const struct {
    const char* name;
    std::size_t take;  // bytes taken every 300 ms; 0: none
  } peers[] = {{"nothing taken", 0}, {"a kilobyte every 300 ms", 1024}, {"256 KB every 300 ms", 256 * 1024}};
  for (const auto& reader : peers) {
    SCOPED_TRACE(reader.name);
    std::atomic<bool> released{false};
    std::atomic<bool> gaveUp{false};
    TTestPeer peer([&](TSocketHandle& connection) {
      const auto end = Clock::now() + std::chrono::minutes(1);
      std::vector<char> buffer(reader.take);
      while (!released) {
        if (Clock::now() >= end) {
          gaveUp = true;
          return;
        }
        for (std::size_t taken = 0; taken < reader.take;) {
          const Integer got = Receive(connection.Get(), buffer.data(), static_cast<Integer>(reader.take - taken));
          if (got <= 0) return;
          taken += static_cast<std::size_t>(got);
        }
        for (int i = 0; i < 30 && !released; ++i) Sleep(10);
      }
    });
    TCRVioTcp vio("127.0.0.1", peer.Port());
    vio.SetTimeout(1);
    vio.Connect();
    const std::string data = ByteCycle(64 << 20);
    const Integer sent = vio.Write(data.data(), 0, static_cast<Integer>(data.size()));
    EXPECT_FALSE(gaveUp) << "the write lasted until the peer stopped";
    released = true;
    EXPECT_LT(sent, static_cast<Integer>(data.size()));
    EXPECT_TRUE(vio.TimedOut());
    EXPECT_EQ(vio.LastError(), "Socket error on write. WSAGetLastError return 10060($274C)");
    vio.Close();
  }
}

TEST_F(TcpTransport, PeerThatClosesGivesAShortReadWithoutError) {
  TTestPeer peer(TTestPeer::SendAndClose("hello"));
  TCRVioTcp vio("127.0.0.1", peer.Port());
  vio.SetTimeout(5);
  vio.Connect();
  char buffer[10] = {};
  EXPECT_EQ(vio.Read(buffer, 0, 10), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(vio.LastError(), "");
  EXPECT_EQ(vio.ReadNoWait(buffer, 0, 10), 0);
}

TEST_F(TcpTransport, WritingToAPeerThatHasGoneFailsWithoutSignal) {
  TTestPeer peer(TTestPeer::SendAndClose(""));
  TCRVioTcp vio("127.0.0.1", peer.Port());
  vio.Connect();
  peer.Join();
  // The first sends may still be taken by the system; a reset follows.
  const std::string data = ByteCycle(65536);
  Integer sent = 0;
  for (int i = 0; i < 6000 && (sent = vio.Write(data.data(), 0, 65536)) == 65536; ++i) Sleep(10);  // a minute at most
  EXPECT_LT(sent, 65536);
  EXPECT_EQ(vio.LastError().rfind("Socket error on write. WSAGetLastError return ", 0), 0u) << vio.LastError();
}

TEST_F(TcpTransport, WaitForDataPollsOrWaits) {
  // Answers each byte it gets with "x".
  TTestPeer peer([](TSocketHandle& connection) {
    char byte;
    while (Receive(connection.Get(), &byte, 1) == 1) Send(connection.Get(), "x", 1);
  });
  TCRVioTcp vio("127.0.0.1", peer.Port());
  vio.SetTimeout(5);
  vio.Connect();
  char buffer[1];
  EXPECT_FALSE(vio.WaitForData(0));
  for (Integer timeout : {5, -1}) {
    ASSERT_EQ(vio.Write("g", 0, 1), 1);
    EXPECT_TRUE(vio.WaitForData(timeout));
    EXPECT_EQ(vio.Read(buffer, 0, 1), 1);
  }
  EXPECT_FALSE(vio.WaitForData(0));
}

TEST_F(TcpTransport, ClosedTransportNeitherSendsNorWaits) {
  TCRVioTcp vio("127.0.0.1", 1);
  char buffer[4] = {};
  EXPECT_EQ(vio.Write(buffer, 0, 4), 0);
  EXPECT_EQ(vio.LastError(), "");
  EXPECT_EQ(vio.ReadNoWait(buffer, 0, 4), 0);
  EXPECT_EQ(vio.LastError(), "Socket error on read. WSAGetLastError return 10038($2736)");
  try {
    vio.WaitForData(0);
    FAIL() << "waited";
  } catch (const SocketException& e) {
    EXPECT_EQ(e.ErrorCode(), 2006);
    EXPECT_EQ(e.Message(), "");
  }
  EXPECT_EQ(vio.LastError(), "Socket error on select. WSAGetLastError return 10038($2736)");
}

}  // namespace
}  // namespace tervane
